#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace orva::testing {

// A D-Bus "system" bus of the test's own: a dbus-daemon whose configuration listens on a
// socket in a private folder and lets every client own any name and call anything, so that a
// test can play a system service (logind, say) to the program. start() points the process's
// DBUS_SYSTEM_BUS_ADDRESS at it, which children inherit; libdbus reads the variable once, at
// the first system-bus connection, so one bus serves a process for its whole life.
class PrivateSystemBus
{
public:
    PrivateSystemBus() = default;
    ~PrivateSystemBus() { stop(); }
    PrivateSystemBus(const PrivateSystemBus &) = delete;
    PrivateSystemBus &operator=(const PrivateSystemBus &) = delete;

    // Empty when this machine can run one, else why not.
    static QString unavailableReason();
    // The configuration of such a bus listening on `socketPath`.
    static QByteArray configFor(const QString &socketPath);

    bool start(QString *error);
    void stop();
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QString m_address;
    pid_t m_pid = -1;
};

} // namespace orva::testing
