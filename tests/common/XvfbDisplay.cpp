/*
 * Starts a private Xvfb and, on request, jwm on it. start() reads the display number the server
 * picked from a pipe, and the window manager step needs that number, so the server always comes
 * first. Both waits watch for a child that ends early as well as for a deadline. When start()
 * fails it stops whatever it had started, so an empty display() also tells a caller that there is
 * no server.
 */
#include "tests/common/XvfbDisplay.h"

#include "tests/common/ChildProcess.h"

#include <QProcess>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace orva::testing {

namespace {

constexpr int kServerStartMs = 10000;
constexpr int kWindowManagerStartMs = 10000;

// The server writes its display number and a newline once it accepts clients.
QString readDisplayNumber(int fd, pid_t server, QString *error)
{
    QByteArray text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerStartMs);
    while (!text.contains('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                                - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            *error = QStringLiteral("Xvfb did not report its display in time");
            return {};
        }
        pollfd pfd{fd, POLLIN, 0};
        // The wait is the smaller of the time left and 100 ms: 40 ms left waits 40, 9000 left
        // waits 100. The check above keeps it above zero; a negative value would make poll wait
        // forever.
        if (::poll(&pfd, 1, int(qMin<qint64>(left.count(), 100))) <= 0) {
            if (waitForExit(server, 0)) {
                *error = QStringLiteral("Xvfb ended at start");
                return {};
            }
            continue;
        }
        char buffer[32];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Zero means each write end is closed: the server went away before finishing its line.
        if (n <= 0) {
            *error = QStringLiteral("Xvfb ended at start");
            return {};
        }
        text.append(buffer, n);
    }
    return QStringLiteral(":") + QString::fromLatin1(text.trimmed());
}

} // namespace

XvfbDisplay::~XvfbDisplay()
{
    stop();
}

QString XvfbDisplay::unavailableReason()
{
    if (findProgram(QStringLiteral("Xvfb")).isEmpty())
        return QStringLiteral("Xvfb is not installed (package xvfb)");
    if (findProgram(QStringLiteral("jwm")).isEmpty())
        return QStringLiteral("jwm is not installed (package jwm)");
    return {};
}

bool XvfbDisplay::start(const QStringList &screens, bool withWindowManager, QString *error)
{
    stop();
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe: %1").arg(errnoText());
        return false;
    }
    QStringList command{QStringLiteral("Xvfb"),      QStringLiteral("-displayfd"), QString::number(pipeFds[1]),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"),        QStringLiteral("-noreset")};
    // Screens are numbered by their place in the list: "1920x1080x24", "1280x720x24" become
    // -screen 0 1920x1080x24 -screen 1 1280x720x24.
    for (int i = 0; i < screens.size(); ++i)
        command << QStringLiteral("-screen") << QString::number(i) << screens.at(i);
    // stop() does not clear these, so they apply to each later start until they are set again.
    command << m_extraArguments;
    Spawned server = spawn(command, -1, -1, {pipeFds[1]});
    ::close(pipeFds[1]);
    if (server.pid < 0) {
        ::close(pipeFds[0]);
        *error = server.error;
        return false;
    }
    m_serverPid = server.pid;
    // Stored before the window manager starts, because startWindowManager() takes DISPLAY from it.
    m_display = readDisplayNumber(pipeFds[0], m_serverPid, error);
    ::close(pipeFds[0]);
    if (m_display.isEmpty()) {
        stop();
        return false;
    }
    // A server without the requested window manager counts as a failure and is ended too. Called
    // directly, startWindowManager() leaves the server running when it fails.
    if (withWindowManager && !startWindowManager(error)) {
        stop();
        return false;
    }
    return true;
}

// jwm is ready once it has claimed the root window as an EWMH manager.
bool XvfbDisplay::startWindowManager(QString *error)
{
    const QByteArray previous = qgetenv("DISPLAY");
    // The probes below inherit this process's environment, so DISPLAY is changed for the whole
    // process until the end of the wait and then put back.
    qputenv("DISPLAY", m_display.toLocal8Bit());
    Spawned manager = spawn({QStringLiteral("jwm")}, -1, -1);
    m_windowManagerPid = manager.pid;
    bool ready = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowManagerStartMs);
    while (manager.pid > 0 && std::chrono::steady_clock::now() < deadline) {
        if (waitForExit(m_windowManagerPid, 0)) {
            // Forgetting the ended process keeps hasWindowManager() false and keeps a later stop
            // from signalling a pid that is no longer jwm's.
            m_windowManagerPid = -1;
            break;
        }
        QProcess probe;
        probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        probe.waitForFinished(2000);
        // xprop prints "window id" only when the property exists on the root window; otherwise it
        // reports that it was not found, and the loop tries again after 50 ms.
        if (probe.readAllStandardOutput().contains("window id")) {
            ready = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A null value means DISPLAY was not set at all, which differs from being set to nothing, so
    // it is removed again.
    if (previous.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", previous);
    if (!ready)
        *error = manager.pid < 0 ? manager.error : QStringLiteral("jwm did not start");
    return ready;
}

void XvfbDisplay::stopWindowManager()
{
    terminate(m_windowManagerPid);
}

void XvfbDisplay::stop()
{
    // The window manager is a client of the server, so it goes first, while its display still
    // exists.
    stopWindowManager();
    terminate(m_serverPid);
    m_display.clear();
}

} // namespace orva::testing
