#pragma once

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace vamu::platform::dnssd {

// Outcome of a registration request: ok with an empty message when the service is
// published under the name asked for, ok with the name it was published under when that one
// was taken, or not ok with the reason. Runs on the backend's own thread, never under a
// backend lock, so it may call back into the backend.
using RegisterCallback = std::function<void(bool ok, const QString &message)>;

// What a browse reports. Every member is optional; all of them run on the backend's own
// thread without a backend lock held.
struct BrowseHandlers
{
    // A service instance came up (removed false) or went away (removed true).
    std::function<void(const QString &instanceName, bool removed)> found;
    // A resolve finished: IPv4 addresses come first, link-local IPv6 ones are left out.
    std::function<void(const QString &instanceName, const QString &hostName, quint16 port,
                       const QList<QHostAddress> &addresses, const QMap<QString, QString> &txt)>
        resolved;
    // Browsing failed or stopped for a reason the caller should know.
    std::function<void(const QString &message)> error;
};

// Publishing and finding DNS-SD services. Every operation may be called from any thread.
class Backend
{
public:
    virtual ~Backend();

    // Starts (or restarts) browsing for serviceType. False, with a reason in *error, when
    // the browse cannot run right now.
    virtual bool startBrowse(const QString &serviceType, const BrowseHandlers &handlers, QString *error = nullptr) = 0;
    virtual void stopBrowse() = 0;
    virtual bool restartBrowse() = 0;
    // Looks up the host, port, addresses and TXT of one instance of the browsed type; the
    // answer goes to BrowseHandlers::resolved. A failed lookup reports nothing.
    virtual void resolve(const QString &instanceName) = 0;

    // Publishes name (every "." removed) as an instance of type. Returns the registration
    // id (above 0), or 0 when the request is refused at once; *error then says why and
    // the callback is never called.
    virtual int registerService(const QString &name, const QString &type, quint16 port,
                                const QMap<QString, QString> &txt, RegisterCallback callback,
                                QString *error = nullptr) = 0;
    // Withdraws a registration. Unknown ids are ignored. Waits at most 1.5 s.
    virtual void unregisterService(int id) = 0;
};

} // namespace vamu::platform::dnssd
