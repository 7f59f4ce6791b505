/*
 * Turns descriptions of network interfaces into a short, ordered list of private IPv4 addresses.
 * selectLanAddresses drops interfaces that are down or loopback, gives each remaining one a rank
 * and a kind, collects its private addresses and sorts them by rank. On Linux the ranks rest on
 * what readKernelFacts reads from sysfs; where those facts are not known, the interface type and
 * the adapter names decide.
 */
#include "sender/link/InterfaceScan.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace orva::sender {

namespace {

constexpr int kMaxAddresses = 4;
// Wi-Fi interfaces report this type as well, so the wireless fact has to be tested before this
// value.
constexpr int kArpEthernet = 1;

// One private address with the rank and kind of the interface it came from: 0 for Ethernet and
// Wi-Fi, 1 for an interface of another kind, 2 for a virtual one.
struct Candidate
{
    QString address;
    int preference = 0; // 0 best
    QString kind;
};

// Where the kernel's facts are known (Linux), they decide, and the names are not looked at:
//   bridge/ present (virbr0, docker0, br-…, lxcbr0, a host's br0)      -> virtual, "other", last
//   under /sys/devices/virtual/net (veth…, tun/tap, dummy, wg, vnet…)  -> virtual, "other", last
//   wireless/ or phy80211 present                                       -> "wifi"
//   type 1 on hardware                                                  -> "ethernet"
//   any other type on hardware (InfiniBand, CAN, …)                      -> "other", after the above
// Elsewhere the adapter names below mark virtual adapters (Hyper-V, VMware, VirtualBox, WSL,
// Docker, TAP drivers), and the platform's interface type gives Ethernet or Wi-Fi.
bool isVirtual(const InterfaceDescription &interface)
{
    if (interface.kernel.known)
        return interface.kernel.bridge || interface.kernel.virtualDevice;
    if (interface.type == QNetworkInterface::Virtual)
        return true;
    // Matches anywhere in either name, so "vEthernet (WSL)" counts as virtual even when the
    // platform reports its type as Ethernet.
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

KernelInterfaceFacts readKernelFacts(const QString &classFolder, const QString &name)
{
    KernelInterfaceFacts facts;
    // The name becomes one path component, so a slash or a dot name would read from another
    // folder. The facts then stay unknown and isVirtual falls back to type and names.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return facts;
    const QString entry = classFolder + QLatin1Char('/') + name;
    const QFileInfo info(entry);
    if (!info.exists())
        return facts;
    facts.known = true;
    // Entries of the class folder are symbolic links; only the resolved path shows whether the
    // device sits under /devices/virtual/.
    facts.virtualDevice = info.canonicalFilePath().contains(QLatin1String("/devices/virtual/"));
    facts.wireless = QFileInfo::exists(entry + QLatin1String("/wireless"))
                     || QFileInfo::exists(entry + QLatin1String("/phy80211"));
    facts.bridge = QFileInfo::exists(entry + QLatin1String("/bridge"));
    QFile type(entry + QLatin1String("/type"));
    // An unreadable or non-numeric type file leaves 0, which ranks hardware without a wireless
    // entry as "other".
    if (type.open(QIODevice::ReadOnly))
        facts.arpType = type.read(16).trimmed().toInt();
    return facts;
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
            // Virtual adapters are ranked last, not dropped, so a machine that has nothing else
            // still offers an address.
            label = {QString(), 2, QStringLiteral("other")};
        } else if (interface.kernel.known) {
            if (interface.kernel.wireless)
                label = {QString(), 0, QStringLiteral("wifi")};
            else if (interface.kernel.arpType == kArpEthernet)
                label = {QString(), 0, QStringLiteral("ethernet")};
            else
                label = {QString(), 1, QStringLiteral("other")};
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
    // The sort must be stable to keep the platform's order within a rank: docker0, eth0, wlan0
    // with ranks 2, 0, 0 become eth0, wlan0, docker0, and the kind is "ethernet".
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.preference < b.preference; });
    QStringList addresses;
    for (const Candidate &candidate : candidates) {
        if (addresses.size() >= kMaxAddresses)
            break;
        // A repeated address keeps its best-ranked place and does not use up one of the four.
        if (!addresses.contains(candidate.address))
            addresses.append(candidate.address);
    }
    // The kind belongs to the first address returned; a caller that does not need it may pass
    // null.
    if (kind)
        *kind = candidates.isEmpty() ? QStringLiteral("none") : candidates.first().kind;
    return addresses;
}

} // namespace orva::sender
