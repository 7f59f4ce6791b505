/*
 * Plays a login manager on the given bus: start claims the name, Inhibit hands each caller a
 * pipe's write end and keeps the read end, and locksHeld polls those read ends to count the locks
 * still open.
 */
#include "FakeLogind.h"

#include <QDBusError>
#include <QDBusMessage>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

const QString kName = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

FakeLogind::~FakeLogind()
{
    // False when start was never called or could not connect, so there is nothing to unregister.
    if (m_bus.isConnected()) {
        m_bus.unregisterService(kName);
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(m_bus.name());
    }
    for (int fd : m_lockEnds)
        ::close(fd);
}

bool FakeLogind::start(const QString &busAddress, QString *error)
{
    m_bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("fake-logind"));
    if (!m_bus.isConnected()) {
        *error = QStringLiteral("cannot reach the bus: %1").arg(m_bus.lastError().message());
        return false;
    }
    // The object goes first, so whoever sees the name appear can already call Inhibit.
    if (!m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) || !m_bus.registerService(kName)) {
        *error = QStringLiteral("cannot be logind there: %1").arg(m_bus.lastError().message());
        return false;
    }
    return true;
}

void FakeLogind::prepareForSleep(bool start)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("PrepareForSleep"));
    signal << start;
    m_bus.send(signal);
}

int FakeLogind::locksHeld()
{
    int held = 0;
    for (int fd : m_lockEnds) {
        pollfd entry{fd, POLLIN, 0};
        // The holder's end closed: the pipe reads as hung up.
        if (::poll(&entry, 1, 0) == 0)
            ++held;
    }
    return held;
}

QDBusUnixFileDescriptor FakeLogind::Inhibit(const QString &what, const QString &, const QString &, const QString &mode)
{
    int ends[2];
    if (what != QLatin1String("sleep") || mode != QLatin1String("delay") || ::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    m_lockEnds.append(ends[0]);
    // The reply carries a copy; this one goes at once, so that only the holder keeps it open.
    const QDBusUnixFileDescriptor lock(ends[1]);
    ::close(ends[1]);
    return lock;
}
