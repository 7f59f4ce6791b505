#pragma once

#include "vamu/platform/dnssd/Backend.h"

#include <memory>

namespace vamu::platform::dnssd {

struct DnsServiceApi;

// DNS-SD through the DNS service API of Windows (dnsapi: DnsServiceRegister, DnsServiceBrowse,
// DnsServiceResolve). The system runs the requests and calls their completions on threads of
// its own; callbacks and handlers run there, without a backend lock held.
//
// A RegisterCallback is called once per accepted request: (true, "") when the system reports
// the service published, (false, "DnsServiceRegister error N") when it reports a failure, and
// never for a request withdrawn before the system answered. A request the system does not
// accept, or whose instance it cannot build (an invalid name), gives id 0 and no callback.
//
// Completions may come after unregisterService gave up waiting (1.5 s) or after the backend is
// gone: what they touch is shared with the backend and outlives it.
class WinBackend final : public Backend
{
public:
    // Null, with the reason in *error, when the system has no DNS service API (before
    // Windows 10, and under Wine).
    static std::unique_ptr<WinBackend> create(QString *error = nullptr);
    // On the given functions, which outlive every request made through them (the system's, or
    // a test's stand-ins).
    explicit WinBackend(const DnsServiceApi &api);
    // Withdraws every registration (each waiting at most 1.5 s), cancels the browse and the
    // resolves and waits at most 2 s for those. Must not run inside one of its callbacks.
    ~WinBackend() override;

    WinBackend(const WinBackend &) = delete;
    WinBackend &operator=(const WinBackend &) = delete;

    // "Windows DNS-SD (dnsapi)".
    static QString displayName();

    bool startBrowse(const QString &serviceType, const BrowseHandlers &handlers, QString *error = nullptr) override;
    void stopBrowse() override;
    bool restartBrowse() override;
    void resolve(const QString &instanceName) override;
    int registerService(const QString &name, const QString &type, quint16 port, const QMap<QString, QString> &txt,
                        RegisterCallback callback, QString *error = nullptr) override;
    void unregisterService(int id) override;

    // The state completions share with the backend; its own business.
    struct Shared;
    static void startResolveOn(const std::shared_ptr<Shared> &shared, const QString &fullName);

private:
    bool restart(QString *error);

    std::shared_ptr<Shared> m_shared;
};

} // namespace vamu::platform::dnssd
