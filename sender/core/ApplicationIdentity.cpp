#include "sender/core/ApplicationIdentity.h"

#include <QGuiApplication>

namespace orva::sender {

void applyApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QLatin1String(kOrganizationName));
    QCoreApplication::setOrganizationDomain(QLatin1String(kOrganizationDomain));
    QCoreApplication::setApplicationName(QLatin1String(kApplicationName));
    QCoreApplication::setApplicationVersion(QLatin1String(kApplicationVersion));
    // What the tray, the notifications and the task switcher show; the application name
    // stays as it is because it names the settings file.
    QGuiApplication::setApplicationDisplayName(QLatin1String(kProductName));
    QGuiApplication::setDesktopFileName(QLatin1String(kApplicationId));
}

} // namespace orva::sender
