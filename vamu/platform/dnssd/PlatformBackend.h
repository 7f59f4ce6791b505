#pragma once

#include "vamu/platform/dnssd/Backend.h"

#include <QString>

#include <memory>

namespace vamu::platform::dnssd {

// The DNS-SD facility of the platform the program is built for (avahi-daemon on Linux, the DNS
// service API on Windows).

// Null, with the reason in *error, when the backend cannot be set up.
std::unique_ptr<Backend> createPlatformBackend(QString *error = nullptr);
// The name of the facility as shown to the user; the status text when no backend can be made.
QString platformBackendName();
// Whether a failure message of the backend means that the system's DNS-SD service does not answer:
// then only starting that service helps.
bool platformBackendMeansNoDaemon(const QString &message);

} // namespace vamu::platform::dnssd
