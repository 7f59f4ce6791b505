#include "sender/system/ConnectivityWatch.h"

#include "sender/core/ApplicationIdentity.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QNetworkInterface>
#include <QSocketNotifier>
#include <QStringList>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace orva::sender {

namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

// Reads per wake-up: the socket is level-triggered, so what is left is read at the next turn
// of the event loop, and a flood of notices cannot hold the loop.
constexpr int kMaxReadsPerWakeUp = 64;

// Links and addresses always count; of the routes, only default ones: every address brings
// routes of its own, and a router's table changes all the time.
bool countsForNetwork(char *data, ssize_t length)
{
    int remaining = static_cast<int>(length);
    for (auto *header = reinterpret_cast<nlmsghdr *>(data); NLMSG_OK(header, remaining);
         header = NLMSG_NEXT(header, remaining)) {
        switch (header->nlmsg_type) {
        case RTM_NEWLINK:
        case RTM_DELLINK:
        case RTM_NEWADDR:
        case RTM_DELADDR:
            return true;
        case RTM_NEWROUTE:
        case RTM_DELROUTE: {
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg)))
                break;
            rtmsg route;
            std::memcpy(&route, NLMSG_DATA(header), sizeof route);
            if (route.rtm_dst_len == 0)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return false;
}

// The default routes of the main table, as "route IFACE GATEWAY METRIC" lines.
QStringList defaultRoutes()
{
    QStringList routes;
    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    QFile ipv4(QStringLiteral("/proc/net/route"));
    if (ipv4.open(QIODevice::ReadOnly)) {
        // Line by line to the end: /proc files have no size, so atEnd() cannot tell.
        for (QByteArray line = ipv4.readLine(); !line.isEmpty(); line = ipv4.readLine()) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 8 && fields[1] == "00000000" && fields[7] == "00000000")
                routes.append(QStringLiteral("route %1 %2 %3")
                                  .arg(QString::fromLatin1(fields[0]), QString::fromLatin1(fields[2]),
                                       QString::fromLatin1(fields[6])));
        }
    }
    // Destination PrefixLength Source SourcePrefixLength NextHop Metric RefCnt Use Flags Iface
    QFile ipv6(QStringLiteral("/proc/net/ipv6_route"));
    if (ipv6.open(QIODevice::ReadOnly)) {
        constexpr int kRouteUp = 0x0001;
        constexpr int kRouteReject = 0x0200; // the loopback's "unreachable" stand-in default
        for (QByteArray line = ipv6.readLine(); !line.isEmpty(); line = ipv6.readLine()) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 10 || fields[1] != "00" || fields[0] != QByteArray(32, '0'))
                continue;
            const int flags = fields[8].toInt(nullptr, 16);
            if ((flags & kRouteUp) && !(flags & kRouteReject))
                routes.append(QStringLiteral("route6 %1 %2 %3")
                                  .arg(QString::fromLatin1(fields[9]), QString::fromLatin1(fields[4]),
                                       QString::fromLatin1(fields[5])));
        }
    }
    return routes;
}

// What a connection to the world depends on: the default routes and the addresses of the
// interfaces that are up. Link-local IPv6 and temporary (privacy) addresses come and go
// without changing where connections lead.
QString networkFingerprint()
{
    QStringList parts = defaultRoutes();
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (entry.isTemporary() || ip.isLoopback()
                || (ip.protocol() == QAbstractSocket::IPv6Protocol && ip.isLinkLocal()))
                continue;
            parts.append(QStringLiteral("address %1 %2/%3")
                             .arg(interface.name(), ip.toString(), QString::number(entry.prefixLength())));
        }
    }
    parts.sort();
    return parts.join(QLatin1Char('\n'));
}

} // namespace

ConnectivityWatch::ConnectivityWatch(QObject *parent)
    : QObject(parent)
{
    m_coalesceTimer.setSingleShot(true);
    connect(&m_coalesceTimer, &QTimer::timeout, this, &ConnectivityWatch::checkNetwork);
    watchSleep();
    watchRoutes();
}

ConnectivityWatch::~ConnectivityWatch()
{
    delete m_routingNotifier;
    if (m_routingSocket >= 0)
        ::close(m_routingSocket);
}

void ConnectivityWatch::watchSleep()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qInfo("ORVA Riradi Dezuro: no system bus (%s); a wake from sleep is noticed only by the relay's keep-alive",
              qPrintable(bus.lastError().message()));
        return;
    }
    if (!bus.connect(kLogind, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
                     SLOT(onPrepareForSleep(bool)))) {
        qInfo("ORVA Riradi Dezuro: sleep and wake are not followed (%s)", qPrintable(bus.lastError().message()));
        return;
    }
    takeSleepDelay();
}

void ConnectivityWatch::takeSleepDelay()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QLatin1String(kProductName)
         << QStringLiteral("telling the ORVA relay that this PC goes away") << QStringLiteral("delay");
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        if (reply.isError()) {
            if (!std::exchange(m_sleepDelayRefused, true))
                qInfo("ORVA Riradi Dezuro: sleep does not wait for the relay's goodbye (%s)",
                      qPrintable(reply.error().message()));
            return;
        }
        // Taken too late for a sleep already under way: holding it would only delay that sleep.
        if (!m_sleeping)
            m_sleepDelay = reply.value();
    });
}

void ConnectivityWatch::onPrepareForSleep(bool start)
{
    if (start) {
        m_sleeping = true;
        emit goingToSleep();
        m_sleepDelay = QDBusUnixFileDescriptor(); // the last copy closes it: the sleep may go on
        return;
    }
    m_sleeping = false;
    emit resumed();
    takeSleepDelay();
}

void ConnectivityWatch::watchRoutes()
{
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        qWarning("ORVA Riradi Dezuro: network changes are not noticed (routing socket: %s)", std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_routingSocket = fd;
    m_routingNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_routingNotifier, &QSocketNotifier::activated, this, &ConnectivityWatch::readRoutingNotices);
    m_networkFingerprint = networkFingerprint();
}

void ConnectivityWatch::readRoutingNotices()
{
    alignas(nlmsghdr) char buffer[16384];
    bool relevant = false;
    for (int i = 0; i < kMaxReadsPerWakeUp; ++i) {
        sockaddr_nl from{};
        socklen_t fromLength = sizeof from;
        const ssize_t got = ::recvfrom(m_routingSocket, buffer, sizeof buffer, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOBUFS) {
                relevant = true; // notices were lost: look at the network anyway
                continue;
            }
            break; // nothing more for now
        }
        // Only the kernel speaks for the network; any other sender is ignored.
        if (from.nl_pid == 0 && countsForNetwork(buffer, got))
            relevant = true;
    }
    // Not restarted by later notices, so that a network that keeps changing is still looked at.
    if (relevant && !m_coalesceTimer.isActive())
        m_coalesceTimer.start(kCoalesceMs);
}

void ConnectivityWatch::checkNetwork()
{
    QString fingerprint = networkFingerprint();
    if (fingerprint == m_networkFingerprint)
        return;
    m_networkFingerprint = std::move(fingerprint);
    emit networkChanged();
}

} // namespace orva::sender
