#include "vamu/platform/dnssd/PlatformBackend.h"

#include "vamu/platform/dnssd/windows/WinBackend.h"

namespace vamu::platform::dnssd {

std::unique_ptr<Backend> createPlatformBackend(QString *error)
{
    return WinBackend::create(error);
}

QString platformBackendName()
{
    return WinBackend::displayName();
}

// The DNS service is part of the system and always answers; its failures are the request's own.
bool platformBackendMeansNoDaemon(const QString &)
{
    return false;
}

} // namespace vamu::platform::dnssd
