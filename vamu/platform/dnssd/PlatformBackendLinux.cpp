/*
 * Forwards the platform's entry points straight to AvahiBackend and keeps no state of its own, so
 * callers need only the platform-neutral header.
 */
#include "vamu/platform/dnssd/PlatformBackend.h"

#include "vamu/platform/dnssd/AvahiBackend.h"

namespace vamu::platform::dnssd {

std::unique_ptr<Backend> createPlatformBackend(QString *error)
{
    return AvahiBackend::create(error);
}

QString platformBackendName()
{
    return AvahiBackend::displayName();
}

bool platformBackendMeansNoDaemon(const QString &message)
{
    return AvahiBackend::meansNoDaemon(message);
}

} // namespace vamu::platform::dnssd
