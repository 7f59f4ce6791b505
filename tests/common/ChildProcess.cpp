/*
 * Starts child processes for tests and ends them again. spawn() forks and executes a program with
 * its output sent to given descriptors, waitForExit() polls until the child is reaped, and
 * terminate() builds on it to stop a child, by force if need be. A pid is good for one successful
 * wait: after that the child is reaped, and the number may belong to another process.
 */
#include "tests/common/ChildProcess.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

extern char **environ;

namespace orva::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kStopMs = 5000;

} // namespace

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Daemons live in /usr/sbin, which a non-login PATH may lack.
QString findProgram(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                     QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return path;
}

// fork + execve with everything the child needs prepared beforehand: between fork and
// exec only async-signal-safe calls are allowed in a threaded process.
Spawned spawn(const QStringList &command, int outFd, int errFd, const QList<int> &keepFds)
{
    Spawned result;
    const QString program = findProgram(command.value(0));
    if (program.isEmpty()) {
        result.error = QStringLiteral("%1 not found").arg(command.value(0));
        return result;
    }
    std::vector<QByteArray> args;
    args.push_back(program.toLocal8Bit());
    for (qsizetype i = 1; i < command.size(); ++i)
        args.push_back(command.at(i).toLocal8Bit());
    // argv only points into the byte arrays of args, so args is filled first and has to live until
    // execve.
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<int> kept(keepFds.begin(), keepFds.end());

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.error = QStringLiteral("fork: %1").arg(errnoText());
        return result;
    }
    if (pid == 0) {
        // A test that dies must not leave its daemons behind.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would come; a
        // changed parent pid shows that.
        if (::getppid() != parent)
            ::_exit(127);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(outFd >= 0 ? outFd : devNull, STDOUT_FILENO);
        ::dup2(errFd >= 0 ? errFd : devNull, STDERR_FILENO);
        // Clears close-on-exec in the child's own descriptor table; the parent's descriptors keep
        // the flag.
        for (int fd : kept)
            ::fcntl(fd, F_SETFD, 0);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    result.pid = pid;
    return result;
}

// Waits for a child; nullopt when it is still running after timeoutMs.
std::optional<int> waitForExit(pid_t pid, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // One WNOHANG check runs even with timeoutMs 0, which makes that a plain "has it ended"
        // test. A failed waitpid, as for a pid already reaped, is reported as -1, like death by a
        // signal.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0)
            return -1;
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void terminate(pid_t &pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // Worst case about ten seconds: 5000 ms after SIGTERM and 5000 ms after SIGKILL.
    if (!waitForExit(pid, kStopMs)) {
        ::kill(pid, SIGKILL);
        waitForExit(pid, kStopMs);
    }
    pid = -1;
}

int listenAsAnotherUser(const char *path, int backlog)
{
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0)
        return -1;
    return fd;
}

} // namespace orva::testing
