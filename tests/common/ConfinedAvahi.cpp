/*
 * Runs a private D-Bus daemon, and an avahi-daemon in its own network namespace, for tests to talk
 * to. start() clears what dead test processes left, makes a folder, then brings up bus, namespace
 * and daemon in that order; stop() takes them down in reverse. Folder, bus address and namespace
 * name all come from this process's pid, so they are known before start() and can later be matched
 * to a living process. Short commands go through runCommand(), while daemons and background
 * programs are spawned and tracked by pid.
 */
#include "tests/common/ConfinedAvahi.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/PrivateSystemBus.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

extern char **environ;

namespace orva::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBusStartMs = 5000;
constexpr int kDaemonStartMs = 10000;
constexpr int kStopMs = 5000;
// Followed by a pid in namespace and folder names, as in orva-avahi-4711. removeLeftovers() reads
// that pid back, so both must keep this form.
const QString kPrefix = QStringLiteral("orva-avahi-");

// True while an instance owns this process's folder. A second instance would get the same folder,
// namespace name and bus address, so start() refuses it.
bool s_active = false;

bool writeFile(const QString &path, const QByteArray &contents, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) < 0) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// A successful connect shows that the bus is listening, which the mere existence of the socket
// file does not.
bool canConnect(const QString &socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socketPath.toLocal8Bit();
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Collects both output streams through pipes that are polled together, so the child cannot block
// on one full pipe while the other is being read. exitCode stays at its default of -1 on the early
// returns.
ConfinedAvahi::Result runCommand(const QStringList &command, int timeoutMs)
{
    ConfinedAvahi::Result result;
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    // The parent closes its copies of the write ends right after the spawn; with them open, the
    // reads below would not see end of file.
    Spawned child = spawn(command, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    if (child.pid < 0) {
        result.errors = child.error.toLocal8Bit();
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    QByteArray *sinks[2] = {&result.output, &result.errors};
    int open = 2;
    bool timedOut = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        if (::poll(fds, 2, int(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP leads to a read too, since a pipe can still hold data after its writer has
            // gone. The end is the read that returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, n);
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd &fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    if (timedOut)
        ::kill(child.pid, SIGKILL);
    // Output can end before the process does, for example when it closes its own streams. It gets
    // kStopMs to exit, then is killed, and the second wait reaps it.
    std::optional<int> code = waitForExit(child.pid, kStopMs);
    if (!code) {
        ::kill(child.pid, SIGKILL);
        waitForExit(child.pid, kStopMs);
    }
    result.exitCode = (timedOut || !code) ? -1 : *code;
    return result;
}

QString directoryFor(pid_t pid)
{
    return QStringLiteral("/tmp/") + kPrefix + QString::number(pid);
}

// Namespaces and folders of test processes that died without cleaning up.
void removeLeftovers()
{
    const QString ip = findProgram(QStringLiteral("ip"));
    const QString list = QString::fromLocal8Bit(
        runCommand({ip, QStringLiteral("netns"), QStringLiteral("list")}, kStopMs).output);
    for (const QString &line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // ip may add an id after the name: "orva-avahi-4711 (id: 0)" gives "orva-avahi-4711", from
        // which the pid 4711 is read.
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        if (!name.startsWith(kPrefix))
            continue;
        bool numeric = false;
        // A probe namespace of unavailableReason() has "probe-" after the prefix, so its number
        // does not parse and it is left alone.
        const int pid = name.mid(kPrefix.size()).toInt(&numeric);
        // A live pid may be another test run on this machine, whose namespace must stay.
        if (!numeric || QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
            continue;
        // Deleting the name does not end the processes inside, and the namespace lives as long as
        // they do, so they are killed first.
        const QString pids = QString::fromLocal8Bit(
            runCommand({ip, QStringLiteral("netns"), QStringLiteral("pids"), name}, kStopMs).output);
        for (const QString &orphan : pids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            ::kill(orphan.toInt(), SIGKILL);
        runCommand({ip, QStringLiteral("netns"), QStringLiteral("delete"), name}, kStopMs);
    }
    const QStringList folders = QDir(QStringLiteral("/tmp")).entryList({kPrefix + QLatin1Char('*')}, QDir::Dirs);
    for (const QString &folder : folders) {
        bool numeric = false;
        const int pid = folder.mid(kPrefix.size()).toInt(&numeric);
        if (numeric && !QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
            QDir(QStringLiteral("/tmp/") + folder).removeRecursively();
    }
}

} // namespace

ConfinedAvahi::ConfinedAvahi()
    : m_namespace(kPrefix + QString::number(::getpid()))
{
    // Before any D-Bus connection of this process: libdbus reads the address once.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress().toLocal8Bit());
}

ConfinedAvahi::~ConfinedAvahi()
{
    stop();
}

// startBus() puts its socket at this same path; the two must change together, or clients would
// look where no bus listens.
QString ConfinedAvahi::busAddress()
{
    return QStringLiteral("unix:path=") + directoryFor(::getpid()) + QStringLiteral("/system_bus_socket");
}

QString ConfinedAvahi::hostName()
{
    return QStringLiteral("orva-test");
}

QString ConfinedAvahi::directory() const
{
    return directoryFor(::getpid());
}

QString ConfinedAvahi::unavailableReason()
{
    // Worked out on the first call and kept for the process, so the probe namespace is made once
    // however many tests ask.
    static const QString reason = [] {
        if (::geteuid() != 0)
            return QStringLiteral("needs root to make a network namespace for avahi-daemon");
        for (const char *program : {"ip", "dbus-daemon", "avahi-daemon", "avahi-browse"}) {
            if (findProgram(QString::fromLatin1(program)).isEmpty())
                return QStringLiteral("%1 is not installed").arg(QLatin1String(program));
        }
        // Root alone is not enough inside some containers: try it.
        const QString probe = kPrefix + QStringLiteral("probe-") + QString::number(::getpid());
        const Result made = runCommand({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), probe},
                                       kStopMs);
        if (made.exitCode != 0)
            return QStringLiteral("ip netns is unavailable here: %1")
                .arg(QString::fromLocal8Bit(made.errors).trimmed());
        runCommand({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("delete"), probe}, kStopMs);
        return QString();
    }();
    return reason;
}

bool ConfinedAvahi::start(QString *error)
{
    if (s_active) {
        *error = QStringLiteral("a confined avahi-daemon already runs in this process");
        return false;
    }
    removeLeftovers();
    // A folder of ours may only be left from an earlier process with the same pid.
    QDir(directory()).removeRecursively();
    if (!QDir().mkpath(directory())) {
        *error = QStringLiteral("cannot create %1").arg(directory());
        return false;
    }
    // Open to all: the bus socket lives here and must be reachable by any client.
    ::chmod(directory().toLocal8Bit().constData(), 0755);
    // Set before the parts start, so that the stop() after a failure removes the folder and lets
    // another instance start.
    s_active = true;
    m_ownsDirectory = true;
    if (startBus(error) && createNamespace(error) && startDaemon(error))
        return true;
    stop();
    return false;
}

// The daemon goes first because it runs in the namespace and is a client of the bus. The folder
// goes last, as it holds the bus socket, both configurations and the log.
void ConfinedAvahi::stop()
{
    stopDaemon();
    deleteNamespace();
    stopBus();
    // An instance whose start() was refused does not own the folder, so its stop() leaves the
    // running instance's folder and s_active alone.
    if (m_ownsDirectory) {
        QDir(directory()).removeRecursively();
        m_ownsDirectory = false;
        s_active = false;
    }
}

bool ConfinedAvahi::startBus(QString *error)
{
    if (m_busPid > 0)
        return true;
    const QString socketPath = directory() + QStringLiteral("/system_bus_socket");
    QFile::remove(socketPath);
    const QByteArray config = PrivateSystemBus::configFor(socketPath);
    const QString configPath = directory() + QStringLiteral("/bus.conf");
    if (!writeFile(configPath, config, error))
        return false;
    // --nofork keeps the daemon in the spawned process, so m_busPid is the pid to watch and to
    // end.
    Spawned bus = spawn({QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=") + configPath,
                         QStringLiteral("--nofork"), QStringLiteral("--nopidfile")},
                        -1, -1);
    if (bus.pid < 0) {
        *error = bus.error;
        return false;
    }
    m_busPid = bus.pid;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kBusStartMs);
    while (!canConnect(socketPath)) {
        if (Clock::now() >= deadline || waitForExit(m_busPid, 0)) {
            *error = QStringLiteral("the private D-Bus did not come up");
            stopBus();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ConfinedAvahi::stopBus()
{
    terminate(m_busPid);
}

bool ConfinedAvahi::createNamespace(QString *error)
{
    const QString ip = QStringLiteral("ip");
    // A new network namespace has just a loopback interface, down and without the multicast flag.
    // Both are switched on because the daemon is configured to use lo alone.
    const QList<QStringList> steps = {
        {ip, QStringLiteral("netns"), QStringLiteral("add"), m_namespace},
        {ip, QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
         QStringLiteral("multicast"), QStringLiteral("on")},
        {ip, QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
         QStringLiteral("up")},
    };
    for (const QStringList &step : steps) {
        const Result result = runCommand(step, kStopMs);
        if (result.exitCode != 0) {
            *error = QStringLiteral("%1: %2").arg(step.join(QLatin1Char(' ')),
                                                  QString::fromLocal8Bit(result.errors).trimmed());
            return false;
        }
        // Set once the first step has made the namespace, so that stop() still deletes it when one
        // of the link steps fails.
        m_namespaceCreated = true;
    }
    return true;
}

void ConfinedAvahi::deleteNamespace()
{
    if (!m_namespaceCreated)
        return;
    runCommand({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("delete"), m_namespace}, kStopMs);
    m_namespaceCreated = false;
}

bool ConfinedAvahi::startDaemon(QString *error)
{
    if (m_daemonPid > 0)
        return true;
    if (!m_namespaceCreated) {
        *error = QStringLiteral("no network namespace for the daemon");
        return false;
    }
    const QString configPath = directory() + QStringLiteral("/avahi-daemon.conf");
    // The daemon serves IPv4 on loopback. An interval of 0 turns off its packet rate limit, which
    // a burst of test traffic could hit, and the last two lines keep its own host information and
    // workstation service from being published.
    const QByteArray config = "[server]\n"
                              "host-name="
                              + hostName().toLatin1()
                              + "\n"
                                "use-ipv4=yes\n"
                                "use-ipv6=no\n"
                                "allow-interfaces=lo\n"
                                "ratelimit-interval-usec=0\n"
                                "[wide-area]\n"
                                "enable-wide-area=no\n"
                                "[publish]\n"
                                "publish-hinfo=no\n"
                                "publish-workstation=no\n";
    if (!writeFile(configPath, config, error))
        return false;
    const QString daemon = findProgram(QStringLiteral("avahi-daemon"));
    const QString logPath = directory() + QStringLiteral("/avahi-daemon.log");
    // O_TRUNC matters when the daemon is restarted in the same folder: a startup message left from
    // the earlier run would make the loop below report success at once.
    const int log = ::open(logPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) {
        *error = QStringLiteral("%1: %2").arg(logPath, errnoText());
        return false;
    }
    // Its pid file and socket go to /run/avahi-daemon, which belongs to the machine: a
    // tmpfs over /run, seen only in this mount namespace, keeps them apart.
    QStringList command = namespaceCommand();
    // Both ip netns exec and the shell's exec replace their own process, so the spawned pid
    // becomes that of avahi-daemon and signals reach it directly. The bus socket lies under /tmp,
    // so the mount over /run does not hide it.
    command << QStringLiteral("sh") << QStringLiteral("-c")
            << QStringLiteral("mount -t tmpfs tmpfs /run && exec '%1' -f '%2' --no-rlimits "
                              "--no-drop-root --no-chroot --no-proc-title")
                   .arg(daemon, configPath);
    Spawned started = spawn(command, log, log);
    ::close(log);
    if (started.pid < 0) {
        *error = started.error;
        return false;
    }
    m_daemonPid = started.pid;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kDaemonStartMs);
    for (;;) {
        QFile file(logPath);
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (text.contains("Server startup complete"))
            return true;
        // A daemon found ended has been reaped, so its pid is forgotten; otherwise stopDaemon()
        // could signal a number that already belongs to another process.
        const bool exited = waitForExit(m_daemonPid, 0).has_value();
        if (exited)
            m_daemonPid = -1;
        if (exited || Clock::now() >= deadline) {
            *error = QStringLiteral("avahi-daemon did not start: %1").arg(QString::fromLocal8Bit(text).trimmed());
            stopDaemon();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void ConfinedAvahi::stopDaemon()
{
    terminate(m_daemonPid);
}

QStringList ConfinedAvahi::namespaceCommand() const
{
    return {QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_namespace};
}

ConfinedAvahi::Result ConfinedAvahi::run(const QStringList &command, int timeoutMs, bool insideNamespace) const
{
    // The bus address is already in this process's environment, which children inherit.
    return runCommand(insideNamespace ? namespaceCommand() + command : command, timeoutMs);
}

// The command already held is stopped first, or this handle would lose track of it. The other
// handle is left with -1, so its destructor does not stop the command that moved here.
ConfinedAvahi::Background &ConfinedAvahi::Background::operator=(Background &&other) noexcept
{
    if (this != &other) {
        stop();
        m_pid = std::exchange(other.m_pid, -1);
    }
    return *this;
}

bool ConfinedAvahi::Background::isRunning()
{
    if (m_pid > 0 && waitForExit(m_pid, 0))
        m_pid = -1;
    return m_pid > 0;
}

void ConfinedAvahi::Background::stop()
{
    terminate(m_pid);
}

// A failed spawn shows just as a handle whose isRunning() is false, since the pid is then -1.
ConfinedAvahi::Background ConfinedAvahi::runInBackground(const QStringList &command, bool insideNamespace) const
{
    const Spawned started = spawn(insideNamespace ? namespaceCommand() + command : command, -1, -1);
    return Background(started.pid);
}

int ConfinedAvahi::socketInNamespace(int domain, int type) const
{
    const QByteArray path = QStringLiteral("/run/netns/%1").arg(m_namespace).toLocal8Bit();
    const int nsFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0)
        return -1;
    int fd = -1;
    // Entering a network namespace changes only the calling thread; a socket keeps the
    // namespace it was made in.
    std::thread maker([&] {
        if (::setns(nsFd, CLONE_NEWNET) == 0)
            fd = ::socket(domain, type | SOCK_CLOEXEC, 0);
    });
    // The other thread writes fd, so it is read after the join. It stays -1 when setns() or
    // socket() fails.
    maker.join();
    ::close(nsFd);
    return fd;
}

void ConfinedAvahiTest::SetUp()
{
    const QString reason = ConfinedAvahi::unavailableReason();
    if (!reason.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("ORVA_REQUIRE_CONFINED_AVAHI"))
            FAIL() << "confined avahi-daemon required but unavailable: " << reason.toStdString();
        GTEST_SKIP() << "confined avahi-daemon: " << reason.toStdString();
    }
    QString error;
    ASSERT_TRUE(avahi.start(&error)) << error.toStdString();
}

// GoogleTest calls this after a failed or skipped SetUp() too, so stop() also runs on an instance
// that was not started.
void ConfinedAvahiTest::TearDown()
{
    avahi.stop();
}

} // namespace orva::testing
