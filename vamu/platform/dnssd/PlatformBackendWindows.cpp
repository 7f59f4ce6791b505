#include "vamu/platform/dnssd/PlatformBackend.h"

namespace vamu::platform::dnssd {

// The DNS service API backend is built beside this file; until then the build has no backend
// and the source registry shows the facility's name as its status.
std::unique_ptr<Backend> createPlatformBackend(QString *error)
{
    if (error)
        *error = QStringLiteral("no DNS-SD backend in this build");
    return nullptr;
}

QString platformBackendName()
{
    return QStringLiteral("Windows DNS-SD (dnsapi)");
}

// The DNS service is part of the system and always answers; its failures are the request's own.
bool platformBackendMeansNoDaemon(const QString &)
{
    return false;
}

} // namespace vamu::platform::dnssd
