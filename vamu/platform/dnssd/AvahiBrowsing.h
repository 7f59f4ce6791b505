#pragma once

#include "vamu/platform/dnssd/AvahiConnection.h"
#include "vamu/platform/dnssd/Backend.h"

#include <avahi-client/lookup.h>

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vamu::platform::dnssd {

// The Avahi backend's browse of one service type and its resolves of the instances found.
// A browse stays wanted across daemon outages: while the daemon is away every instance it
// had found is reported removed, and it starts again once a daemon answers. What the
// handlers are told is AvahiBackend's contract.
class AvahiBrowsing final : public AvahiConnection::User
{
public:
    explicit AvahiBrowsing(AvahiConnection &connection);
    // Frees what the client does not own; after the connection's thread stopped.
    ~AvahiBrowsing() override;

    AvahiBrowsing(const AvahiBrowsing &) = delete;
    AvahiBrowsing &operator=(const AvahiBrowsing &) = delete;

    // Any thread.
    void setBrowse(const QString &type, const BrowseHandlers &handlers);
    bool restartBrowse(QString *error);
    void stopBrowse();
    void resolve(const QString &instanceName);
    // Ends the browse and starts no more resolves; nothing is reported from now on.
    void shutDown();

    void clientLost(int error) override;
    void takeTurn(const AvahiConnection::Turn &turn) override;

private:
    struct Resolve
    {
        AvahiBrowsing *owner = nullptr;
        QString name;
        QByteArray type;
        bool started = false; // guarded by the lock
        // Backend thread only:
        AvahiServiceResolver *ipv4 = nullptr;
        AvahiServiceResolver *ipv6 = nullptr;
        AvahiTimeout *grace = nullptr;
        bool found = false;
        QString host;
        quint16 port = 0;
        QMap<QString, QString> txt;
        QHostAddress ipv4Address;
        QHostAddress ipv6Address;
    };

    // A handler call to run once the lock is released, unless the browse it belongs to
    // (0: none) was stopped or restarted in the meantime.
    struct Notice
    {
        quint64 browseGeneration = 0;
        std::function<void()> call;
    };

    static void onBrowse(AvahiServiceBrowser *browser, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiBrowserEvent event, const char *name, const char *type, const char *domain,
                         AvahiLookupResultFlags flags, void *userdata);
    static void onResolve(AvahiServiceResolver *resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                          AvahiResolverEvent event, const char *name, const char *type, const char *domain,
                          const char *hostName, const AvahiAddress *address, uint16_t port, AvahiStringList *txt,
                          AvahiLookupResultFlags flags, void *userdata);
    static void onResolveGrace(AvahiTimeout *timeout, void *userdata);

    // On the backend thread.
    void syncBrowse(bool running, std::vector<Notice> &notices);
    void syncResolves(bool running, std::vector<Notice> &notices);
    void finishResolve(Resolve *resolve, std::vector<Notice> &notices);
    void deliver(std::vector<Notice> &notices);

    AvahiConnection &m_connection;

    // Guarded by the lock.
    std::mutex m_lock;
    std::condition_variable m_completed;
    bool m_shuttingDown = false;
    QByteArray m_serviceType;
    BrowseHandlers m_handlers;
    bool m_browseWanted = false;
    quint64 m_browseGeneration = 0;
    quint64 m_browseApplied = 0;
    QString m_browseStartError;
    std::list<std::unique_ptr<Resolve>> m_resolves;

    // Backend thread only.
    AvahiServiceBrowser *m_browser = nullptr;
    quint64 m_browserGeneration = 0;
    std::map<QString, int> m_seen; // instance name -> interfaces/protocols it is seen on
    std::vector<Notice> m_notices; // what a lost client left to report, told with the next turn's
};

} // namespace vamu::platform::dnssd
