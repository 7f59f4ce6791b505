#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

namespace orva::sender {

// What the Linux kernel says of an interface under /sys/class/net/<name>. Names say little
// there (virbr0, br-1a2b, enp3s0, wlp2s0 are all just names) and every one of them has the
// Ethernet type, Wi-Fi included, so these facts decide instead.
struct KernelInterfaceFacts
{
    bool known = false;         // read from sysfs; false elsewhere
    bool wireless = false;      // a wireless/ or phy80211 entry
    bool bridge = false;        // a bridge/ entry: a bridge of VMs or containers, or a host bridge
    bool virtualDevice = false; // no hardware: under /sys/devices/virtual/net (veth, tun, tap, dummy, ...)
    int arpType = 0;            // the type file: 1 Ethernet, 772 loopback, 65534 none (tun), ...
};

// What the scan needs to know of one network interface; a plain record so that the
// ordering rules can be checked with made-up adapters.
struct InterfaceDescription
{
    QString name;      // system name (eth0, wlan0, docker0); on Windows the adapter's description
                       // ("Hyper-V Virtual Ethernet Adapter"), which says what the adapter is
    QString humanName; // human-readable name
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    QNetworkInterface::InterfaceFlags flags;
    QList<QHostAddress> addresses;
    KernelInterfaceFacts kernel;
};

// The facts of one interface from a sysfs network class folder (normally /sys/class/net).
KernelInterfaceFacts readKernelFacts(const QString &classFolder, const QString &name);

// The machine's interfaces in the platform's order: Qt's list with the kernel's facts on
// Linux, the adapter list of GetAdaptersAddresses on Windows.
QList<InterfaceDescription> systemInterfaces();

// Up to four private IPv4 addresses, physical adapters first, and the kind of the best
// one ("ethernet", "wifi", "other", or "none" when there is none).
QStringList selectLanAddresses(const QList<InterfaceDescription> &interfaces, QString *kind);

} // namespace orva::sender
