/*
 * Feeds hand-built interface lists to selectLanAddresses and compares the addresses and kind it
 * gives with one table of cases, so the result does not depend on the machine's own network. Two
 * helpers build the rows: adapter leaves the kernel's facts at their defaults, so names and
 * platform types decide, while linuxAdapter adds facts that take over from both. The expected
 * lists are ordered, since rank and the limit of four are part of the result. A new rule needs
 * only a new row.
 */
#include "sender/link/InterfaceScan.h"

#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// Both flags are needed for an adapter to count: the last case gives eth1 IsUp alone and expects
// its private address to be left out.
const QNetworkInterface::InterfaceFlags kUp = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;

// An empty humanName falls back to name, so a case gives a second one only where the two must
// differ, as for eth1 with its vEthernet label.
InterfaceDescription adapter(const QString &name, QNetworkInterface::InterfaceType type, const QStringList &addresses,
                             const QString &humanName = QString(), QNetworkInterface::InterfaceFlags flags = kUp)
{
    InterfaceDescription description{name, humanName.isEmpty() ? name : humanName, type, flags, {}, {}};
    for (const QString &address : addresses)
        description.addresses.append(QHostAddress(address));
    return description;
}

// An interface as a Linux PC shows it: the platform calls nearly all of them Ethernet, and
// the kernel's facts under /sys/class/net say what they are.
InterfaceDescription linuxAdapter(const QString &name, const KernelInterfaceFacts &facts, const QStringList &addresses)
{
    InterfaceDescription description = adapter(name, QNetworkInterface::Ethernet, addresses);
    description.kernel = facts;
    // Set after the copy, so the facts count as known whatever the argument said.
    description.kernel.known = true;
    return description;
}

// known, wireless, bridge, virtual, type
const KernelInterfaceFacts kWiredNic{true, false, false, false, 1};
const KernelInterfaceFacts kWifiNic{true, true, false, false, 1};
const KernelInterfaceFacts kBridge{true, false, true, true, 1};
const KernelInterfaceFacts kVeth{true, false, false, true, 1};
const KernelInterfaceFacts kTun{true, false, false, true, 65534};
// Not virtual, but its type is not the 1 of the wired card: the ib0 case expects it ahead of tun
// and veth, yet with the kind other, not ethernet.
const KernelInterfaceFacts kInfiniBand{true, false, false, false, 32};

} // namespace

TEST(InterfaceScanTest, OrderKindAndLimits)
{
    using T = QNetworkInterface;
    const struct
    {
        const char *what;
        QList<InterfaceDescription> interfaces;
        QStringList addresses;
        QString kind;
    } cases[] = {
        {"wired and wifi keep the platform's order",
         {adapter("wlan0", T::Wifi, {"10.0.0.5"}), adapter("eth0", T::Ethernet, {"192.168.1.20"})},
         {"10.0.0.5", "192.168.1.20"},
         "wifi"},
        {"a virtual switch comes after the physical adapter",
         {adapter("eth1", T::Ethernet, {"172.20.0.1"}, "vEthernet (Default Switch)"),
          adapter("eth0", T::Ethernet, {"192.168.0.10"})},
         {"192.168.0.10", "172.20.0.1"},
         "ethernet"},
        {"names that say virtual, whatever the type and case",
         {adapter("TAP-Windows", T::Ethernet, {"10.8.0.2"}), adapter("Docker0", T::Ethernet, {"172.17.0.1"}),
          adapter("ppp0", T::Ppp, {"10.64.0.1"}), adapter("vnet", T::Virtual, {"192.168.122.1"})},
         {"10.64.0.1", "10.8.0.2", "172.17.0.1", "192.168.122.1"},
         "other"},
        {"four at most, each once",
         {adapter("eth0", T::Ethernet, {"192.168.1.2", "192.168.1.3", "10.1.1.1"}),
          adapter("eth1", T::Ethernet, {"192.168.1.2", "10.2.2.2", "10.3.3.3"})},
         {"192.168.1.2", "192.168.1.3", "10.1.1.1", "10.2.2.2"},
         "ethernet"},
        {"link-local only",
         {adapter("eth0", T::Ethernet, {"169.254.10.20", "fe80::1"})},
         {"169.254.10.20"},
         "ethernet"},
        // Linux: the kernel's facts, not the names or the platform's type.
        {"VM and container bridges come after the wired adapter, whatever their order",
         {linuxAdapter("virbr0", kBridge, {"192.168.122.1"}), linuxAdapter("docker0", kBridge, {"172.17.0.1"}),
          linuxAdapter("br-5f2a9c", kBridge, {"172.18.0.1"}), linuxAdapter("lxcbr0", kBridge, {"10.0.3.1"}),
          linuxAdapter("enp3s0", kWiredNic, {"192.168.1.20"})},
         {"192.168.1.20", "192.168.122.1", "172.17.0.1", "172.18.0.1"},
         "ethernet"},
        {"Wi-Fi is told apart from Ethernet although both have the Ethernet type",
         {linuxAdapter("wlp2s0", kWifiNic, {"10.0.0.5"}), linuxAdapter("veth1a2b", kVeth, {"172.19.0.1"})},
         {"10.0.0.5", "172.19.0.1"},
         "wifi"},
        {"veth and tun are virtual, a physical adapter of another type ranks before them",
         {linuxAdapter("tun0", kTun, {"10.8.0.2"}), linuxAdapter("veth0", kVeth, {"10.9.0.1"}),
          linuxAdapter("ib0", kInfiniBand, {"10.10.0.1"})},
         {"10.10.0.1", "10.8.0.2", "10.9.0.1"},
         "other"},
        {"names do not count where the kernel's facts are known",
         {linuxAdapter("docker-uplink", kWiredNic, {"192.168.7.7"})},
         {"192.168.7.7"},
         "ethernet"},
        {"a bridge alone is still reported, as other",
         {linuxAdapter("br0", kBridge, {"192.168.1.30"})},
         {"192.168.1.30"},
         "other"},
        {"public, IPv6, loopback and down adapters give nothing",
         {adapter("eth0", T::Ethernet, {"8.8.4.4", "2001:db8::1", "172.32.0.1"}),
          adapter("lo", T::Loopback, {"127.0.0.1"}, QString(), kUp | T::IsLoopBack),
          adapter("eth1", T::Ethernet, {"192.168.5.5"}, QString(), T::IsUp)},
         {},
         "none"},
    };
    for (const auto &c : cases) {
        QString kind;
        // This call fills kind, so it has to come before the check of kind below.
        EXPECT_EQ(selectLanAddresses(c.interfaces, &kind), c.addresses) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
    }
}
