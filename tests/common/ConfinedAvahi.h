#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <utility>

namespace orva::testing {

// A private D-Bus system bus and an avahi-daemon that lives in a network namespace of
// its own whose only interface is loopback: multicast DNS from a test never reaches a
// real network. Clients in the test process (and programs it runs) reach the daemon
// through DBUS_SYSTEM_BUS_ADDRESS, which the constructor sets for the whole process.
//
// One instance at a time per process. Everything it started is stopped, waited for and
// removed by stop() or the destructor; leftovers of a test process that died are removed
// by the next start().
class ConfinedAvahi
{
public:
    ConfinedAvahi();
    ~ConfinedAvahi();

    ConfinedAvahi(const ConfinedAvahi &) = delete;
    ConfinedAvahi &operator=(const ConfinedAvahi &) = delete;

    // Empty when this machine can host it, else why not (root and `ip netns` are needed).
    static QString unavailableReason();
    // The bus address clients must use. Fixed for the process: libdbus reads it once.
    static QString busAddress();
    // The daemon's host name (without ".local").
    static QString hostName();

    // Bus, namespace and daemon, ready to answer.
    bool start(QString *error);
    void stop();

    // The parts on their own, to take the daemon or the bus away under a running test.
    bool startBus(QString *error);
    void stopBus();
    bool startDaemon(QString *error);
    void stopDaemon();
    bool isDaemonRunning() const { return m_daemonPid > 0; }

    QString namespaceName() const { return m_namespace; }
    // Prefix that runs a command inside the namespace.
    QStringList namespaceCommand() const;

    struct Result
    {
        int exitCode = -1; // -1: did not run, was killed, or ran out of time
        QByteArray output; // standard output
        QByteArray errors; // standard error
    };
    // Runs a command with the bus address set, in the test's own namespace (where the
    // daemon's services resolve to 127.0.0.1) or inside the daemon's.
    Result run(const QStringList &command, int timeoutMs = 10000, bool insideNamespace = false) const;

    // A command left running in the background (with the bus address set) until the
    // handle goes; for publishers or programs a test talks to while they run.
    class Background
    {
    public:
        Background() = default;
        explicit Background(pid_t pid)
            : m_pid(pid)
        {
        }
        Background(Background &&other) noexcept
            : m_pid(std::exchange(other.m_pid, -1))
        {
        }
        Background &operator=(Background &&other) noexcept;
        ~Background() { stop(); }
        bool isRunning(); // reaps it when it has ended
        void stop();

    private:
        pid_t m_pid = -1;
    };
    Background runInBackground(const QStringList &command, bool insideNamespace = false) const;

    // A socket made inside the daemon's namespace, to speak multicast DNS to it on its
    // loopback. -1 on failure. The caller closes it.
    int socketInNamespace(int domain, int type) const;

private:
    bool createNamespace(QString *error);
    void deleteNamespace();
    QString directory() const;

    QString m_namespace;
    pid_t m_busPid = -1;
    pid_t m_daemonPid = -1;
    bool m_namespaceCreated = false;
    bool m_ownsDirectory = false;
};

// Test fixture: a running confined daemon for every test, skipped with a clear message
// where the machine cannot host it, unless ORVA_REQUIRE_CONFINED_AVAHI is set (as it
// should be where the tests must run, like CI): then that is a failure.
class ConfinedAvahiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ConfinedAvahi avahi;
};

} // namespace orva::testing
