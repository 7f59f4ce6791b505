/*
 * Runs a private Xorg on the dummy driver and changes its screen through xrandr. start() writes
 * the configuration into the object's temporary folder, spawns the server and learns its display
 * number through a pipe. xrandr() then reaches the server through that stored number, so it needs
 * a start() that succeeded. A failed start() leaves the display name empty and the reason in
 * *error.
 */
#include "tests/common/XorgDummyDisplay.h"

#include "tests/common/ChildProcess.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace orva::testing {

namespace {

constexpr int kServerStartMs = 20000;

// The dummy driver's own modes cover the usual sizes; these are added for the switches the
// tests make, and Virtual leaves room for the largest.
constexpr char kConfig[] = R"(Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
  Modeline "1280x720" 74.25 1280 1390 1430 1650 720 725 730 750 +hsync +vsync
  Modeline "2560x1440" 241.50 2560 2608 2640 2720 1440 1443 1448 1481 +hsync -vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2560 1440
    Modes "1920x1080" "1280x720" "2560x1440"
  EndSubSection
EndSection
)";

} // namespace

XorgDummyDisplay::~XorgDummyDisplay()
{
    // Members are destroyed after this body, so the server is ended before m_folder removes the
    // configuration and log it uses.
    stop();
}

// Checks run in order and the first one that fails gives the text, so a machine lacking several
// things names one at a time.
QString XorgDummyDisplay::unavailableReason()
{
    if (findProgram(QStringLiteral("Xorg")).isEmpty())
        return QStringLiteral("Xorg is not installed (package xserver-xorg-core)");
    if (!QFile::exists(QStringLiteral("/usr/lib/xorg/modules/drivers/dummy_drv.so")))
        return QStringLiteral("the dummy video driver is not installed (package xserver-xorg-video-dummy)");
    if (findProgram(QStringLiteral("xrandr")).isEmpty())
        return QStringLiteral("xrandr is not installed (package x11-xserver-utils)");
    if (::geteuid() != 0)
        return QStringLiteral("Xorg with the dummy driver needs root");
    return {};
}

bool XorgDummyDisplay::isRequired()
{
    // Being set is what counts: even an empty value makes the rig required.
    return qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB");
}

bool XorgDummyDisplay::start(QString *error)
{
    // Ends the server of an earlier start and clears m_display, so each early return below leaves
    // display() empty.
    stop();
    const QString config = m_folder.filePath(QStringLiteral("xorg.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(kConfig) < 0) {
        *error = QStringLiteral("cannot write %1").arg(config);
        return false;
    }
    // Closing flushes the buffered text to disk; Xorg reads the file as soon as it is spawned.
    file.close();
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe: %1").arg(errnoText());
        return false;
    }
    // The write end is handed to the server by number after -displayfd. This process then closes
    // its own copy, since the read end would otherwise never report the end of the pipe when the
    // server dies.
    const Spawned server = spawn({QStringLiteral("Xorg"), QStringLiteral("-config"), config, QStringLiteral("-noreset"),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-logfile"),
                                  m_folder.filePath(QStringLiteral("Xorg.log")), QStringLiteral("-displayfd"),
                                  QString::number(pipeFds[1])},
                                 -1, -1, {pipeFds[1]});
    ::close(pipeFds[1]);
    if (server.pid < 0) {
        ::close(pipeFds[0]);
        *error = server.error;
        return false;
    }
    m_serverPid = server.pid;
    // The server writes its display number and a newline once it accepts clients.
    QByteArray text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerStartMs);
    while (!text.contains('\n') && std::chrono::steady_clock::now() < deadline) {
        pollfd pfd{pipeFds[0], POLLIN, 0};
        // Short waits of 100 ms let the loop notice a server that has ended, instead of sitting
        // out the full 20 seconds.
        if (::poll(&pfd, 1, 100) <= 0) {
            if (waitForExit(m_serverPid, 0))
                break;
            continue;
        }
        char buffer[32];
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        // The number may come in pieces, so reading goes on until the newline: "1" and then "2\n"
        // give display ":12".
        text.append(buffer, n);
    }
    ::close(pipeFds[0]);
    if (!text.contains('\n')) {
        // The last 2000 bytes of the log go into the message, as the server's closing lines tell
        // why it gave up.
        QFile log(m_folder.filePath(QStringLiteral("Xorg.log")));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("Xorg did not start: %1").arg(QString::fromLocal8Bit(log.readAll().right(2000)));
        stop();
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(text.trimmed());
    return true;
}

void XorgDummyDisplay::stop()
{
    terminate(m_serverPid);
    m_display.clear();
}

bool XorgDummyDisplay::xrandr(const QStringList &arguments, QString *error) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DISPLAY is set for the child alone; this process keeps its own.
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(environment);
    // xrandr writes its complaints to stderr; merging the channels puts them into the readAll() of
    // the error text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("xrandr"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        *error = QStringLiteral("xrandr %1: %2")
                     .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

} // namespace orva::testing
