#pragma once

#include "vamu/platform/dnssd/Backend.h"

#include <memory>

namespace vamu::platform::dnssd {

class AvahiBrowsing;
class AvahiConnection;
class AvahiRegistrations;

// DNS-SD through avahi-daemon (libavahi-client over the D-Bus system bus).
//
// All Avahi work runs on one thread of the backend's own (Avahi's threaded poll); the
// operations only hand requests to it, so a slow or missing daemon never blocks a caller
// beyond the bounded wait of unregisterService. Callbacks and handlers run on that thread.
//
// The daemon may be missing, stop or restart at any time. Registrations stay wanted until
// they are unregistered and are published again whenever a daemon becomes available. A
// browse likewise: startBrowse returns false with the reason when no daemon answers now,
// and the browse starts once one does; while the daemon is away every instance it had
// found is reported removed, and the error handler says why.
//
// Instance names longer than one DNS label (63 UTF-8 bytes) are cut to fit, between two
// characters; the TXT map is published as given. A name that is taken, on this daemon or by
// another host, is published under the daemon's alternative instead ("NAME #2", then
// "NAME #3", ...).
//
// A RegisterCallback first reports the outcome of the request: published (with an empty
// message, or with the alternative name it was published under), or why not. It may be
// called again, because an announcement lives in the daemon and not in this process: when
// the daemon stops or restarts every record it held is gone, and the backend publishes
// them again once a daemon answers. So each change is reported as it happens: the
// announcement was lost (the daemon went away, a rename conflict) or came back. A later
// success therefore supersedes an earlier failure of the same request. A request withdrawn
// by unregisterService reports nothing more.
class AvahiBackend final : public Backend
{
public:
    // Null, with the reason in *error, when the backend's thread cannot be set up. A
    // missing daemon or system bus is not such a reason.
    static std::unique_ptr<AvahiBackend> create(QString *error = nullptr);
    // The name of this DNS-SD facility as shown to the user.
    static QString displayName();
    // Whether a failure message of this backend means that no daemon answers (not running,
    // gone, or no system bus to reach it): then only starting avahi-daemon helps.
    static bool meansNoDaemon(const QString &message);

    // Withdraws every registration (waiting at most 1.5 s for all of them together),
    // cancels browse and resolves, and stops the thread. Must not run on the backend's
    // own thread, that is from inside one of its callbacks.
    ~AvahiBackend() override;

    AvahiBackend(const AvahiBackend &) = delete;
    AvahiBackend &operator=(const AvahiBackend &) = delete;

    bool startBrowse(const QString &serviceType, const BrowseHandlers &handlers, QString *error = nullptr) override;
    void stopBrowse() override;
    bool restartBrowse() override;
    void resolve(const QString &instanceName) override;
    int registerService(const QString &name, const QString &type, quint16 port, const QMap<QString, QString> &txt,
                        RegisterCallback callback, QString *error = nullptr) override;
    void unregisterService(int id) override;

private:
    AvahiBackend();

    // The connection outlives both parts: they keep what they made on its client.
    std::unique_ptr<AvahiConnection> m_connection;
    std::unique_ptr<AvahiRegistrations> m_registrations;
    std::unique_ptr<AvahiBrowsing> m_browsing;
};

} // namespace vamu::platform::dnssd
