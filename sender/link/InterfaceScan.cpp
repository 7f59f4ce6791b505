#include "sender/link/InterfaceScan.h"

#include <QRegularExpression>

#include <algorithm>

namespace orva::sender {

namespace {

constexpr int kMaxAddresses = 4;

struct Candidate
{
    QString address;
    int preference = 0; // 0 best
    QString kind;
};

bool isVirtual(const InterfaceDescription &interface)
{
    if (interface.type == QNetworkInterface::Virtual)
        return true;
    static const QRegularExpression names(
        QStringLiteral("virtual|vmware|vbox|hyper-v|vethernet|wsl|docker|loopback|tap-|tun|utun|bridge|vnic"),
        QRegularExpression::CaseInsensitiveOption);
    return names.match(interface.humanName).hasMatch() || names.match(interface.name).hasMatch();
}

bool isPrivateIpv4(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    static const QList<QPair<QHostAddress, int>> ranges = {
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16")),
    };
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto &range) { return address.isInSubnet(range); });
}

} // namespace

QList<InterfaceDescription> systemInterfaces()
{
    QList<InterfaceDescription> result;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        InterfaceDescription description{
            interface.name(), interface.humanReadableName(), interface.type(), interface.flags(), {}};
        for (const QNetworkAddressEntry &entry : interface.addressEntries())
            description.addresses.append(entry.ip());
        result.append(description);
    }
    return result;
}

QStringList selectLanAddresses(const QList<InterfaceDescription> &interfaces, QString *kind)
{
    QList<Candidate> candidates;
    for (const InterfaceDescription &interface : interfaces) {
        const auto flags = interface.flags;
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        Candidate label;
        if (isVirtual(interface)) {
            label = {QString(), 2, QStringLiteral("other")};
        } else if (interface.type == QNetworkInterface::Ethernet) {
            label = {QString(), 0, QStringLiteral("ethernet")};
        } else if (interface.type == QNetworkInterface::Wifi) {
            label = {QString(), 0, QStringLiteral("wifi")};
        } else {
            label = {QString(), 1, QStringLiteral("other")};
        }
        for (const QHostAddress &address : interface.addresses) {
            if (isPrivateIpv4(address))
                candidates.append({address.toString(), label.preference, label.kind});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.preference < b.preference; });
    QStringList addresses;
    for (const Candidate &candidate : candidates) {
        if (addresses.size() >= kMaxAddresses)
            break;
        if (!addresses.contains(candidate.address))
            addresses.append(candidate.address);
    }
    if (kind)
        *kind = candidates.isEmpty() ? QStringLiteral("none") : candidates.first().kind;
    return addresses;
}

} // namespace orva::sender
