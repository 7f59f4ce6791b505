/*
 * Lists the interfaces Qt knows and adds to each the kernel's facts from sysfs, looked up by the
 * system name.
 */
#include "sender/link/InterfaceScan.h"

namespace orva::sender {

QList<InterfaceDescription> systemInterfaces()
{
    static const QString classFolder = QStringLiteral("/sys/class/net");
    QList<InterfaceDescription> result;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        InterfaceDescription description{interface.name(),
                                         interface.humanReadableName(),
                                         interface.type(),
                                         interface.flags(),
                                         {},
                                         readKernelFacts(classFolder, interface.name())};
        // IPv6 and public addresses are kept as well; selectLanAddresses does the filtering.
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            description.addresses.append(entry.ip());
        result.append(description);
    }
    return result;
}

} // namespace orva::sender
