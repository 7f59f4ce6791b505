/*
 * Writes a bus configuration into a temporary folder, starts dbus-daemon on it and returns once
 * its socket accepts connections. start() takes the text from configFor(), spawns the daemon,
 * polls it with canConnect() and only then publishes the address in m_address and
 * DBUS_SYSTEM_BUS_ADDRESS, so a failed start leaves the variable untouched. stop() ends the
 * process but does not reset the variable.
 */
#include "tests/common/PrivateSystemBus.h"
#include "tests/common/ChildProcess.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace orva::testing {

namespace {

constexpr int kStartMs = 5000;

bool canConnect(const QString &socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketPath.toLocal8Bit();
    // The zeroed struct and the size less one keep sun_path terminated whatever the length of the
    // path.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString PrivateSystemBus::unavailableReason()
{
    return findProgram(QStringLiteral("dbus-daemon")).isEmpty() ? QStringLiteral("dbus-daemon is not installed")
                                                                : QString();
}

QByteArray PrivateSystemBus::configFor(const QString &socketPath)
{
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>system</type>\n"
           "  <listen>unix:path="
           + socketPath.toLocal8Bit()
           + "</listen>\n"
             "  <auth>EXTERNAL</auth>\n"
             "  <policy context=\"default\">\n"
             "    <allow user=\"*\"/>\n"
             "    <allow own=\"*\"/>\n"
             "    <allow send_destination=\"*\"/>\n"
             "    <allow receive_sender=\"*\"/>\n"
             "  </policy>\n"
             "</busconfig>\n";
}

bool PrivateSystemBus::start(QString *error)
{
    // A repeated call keeps the daemon it has, and with it the address that clients may already be
    // connected to.
    if (m_pid > 0)
        return true;
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder for the bus: %1").arg(m_dir.errorString());
        return false;
    }
    const QString socketPath = m_dir.filePath(QStringLiteral("system_bus_socket"));
    const QByteArray config = PrivateSystemBus::configFor(socketPath);
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config) != config.size()) {
        *error = QStringLiteral("%1: %2").arg(configPath, file.errorString());
        return false;
    }
    // QFile buffers what it writes, so the file is closed before the daemon is started; otherwise
    // the daemon could read an incomplete configuration.
    file.close();
    // With --nofork the daemon stays the very process that was spawned, so bus.pid is the one to
    // watch and to end.
    Spawned bus = spawn({QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=") + configPath,
                         QStringLiteral("--nofork"), QStringLiteral("--nopidfile")},
                        -1, -1);
    if (bus.pid < 0) {
        *error = bus.error;
        return false;
    }
    m_pid = bus.pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    // A connection that succeeds, not the mere presence of the socket file, counts as up. It is
    // tried every 10 ms for about 5 s, and a daemon that has already exited ends the wait early.
    while (!canConnect(socketPath)) {
        if (std::chrono::steady_clock::now() >= deadline || waitForExit(m_pid, 0)) {
            *error = QStringLiteral("the private system bus did not come up");
            stop();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_address = QStringLiteral("unix:path=") + socketPath;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toLocal8Bit());
    return true;
}

void PrivateSystemBus::stop()
{
    terminate(m_pid);
}

} // namespace orva::testing
