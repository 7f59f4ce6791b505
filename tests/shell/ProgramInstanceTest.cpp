// The program on a private X display, started twice, minimised, with and without a tray.

#include "tests/common/ChildProcess.h"
#include "tests/common/XvfbDisplay.h"
#include "tests/sender/ProgramRunner.h"
#include "tests/sender/RunningProgram.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include <xcb/xcb.h>

namespace {

// Used between ^ and $ as a search pattern, so windows of the program with any other title do not
// count.
const QString kWindowTitle = QStringLiteral("ORVA Riradi Dezuro");

// The startup-notification messages sent to the root window of a display, as a launcher
// sees them.
class StartupMessages
{
public:
    // Construct it before the launch to be watched: the X server delivers events only to clients
    // that have already asked for them.
    explicit StartupMessages(const QString &display)
        : m_connection(xcb_connect(display.toLocal8Bit().constData(), nullptr))
    {
        // The atoms then stay XCB_ATOM_NONE and no event ever arrives, so waitFor() runs into its
        // timeout and returns false.
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Startup messages are sent to the root window under this mask, so selecting it is what
        // lets the client messages through, although no property is looked at here.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        m_begin = atom("_NET_STARTUP_INFO_BEGIN");
        m_more = atom("_NET_STARTUP_INFO");
        xcb_flush(m_connection);
    }
    ~StartupMessages() { xcb_disconnect(m_connection); }

    // Takes in whatever has arrived, then looks through all messages completed so far, so one that
    // came during an earlier call is found too. Only the pauses count towards timeoutMs.
    bool waitFor(const QByteArray &message, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 20) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                // The top bit marks events that another client sent, as these are; without the
                // mask the comparison would never match.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *client = reinterpret_cast<xcb_client_message_event_t *>(event);
                    // Drops the remains of a message that was never finished.
                    if (client->type == m_begin)
                        m_pending.clear();
                    if (client->type == m_begin || client->type == m_more) {
                        const char *bytes = reinterpret_cast<const char *>(client->data.data8);
                        // One client message holds 20 bytes of text, and the length stops at the
                        // terminating zero if that is among them.
                        const QByteArray piece(bytes, qsizetype(qstrnlen(bytes, 20)));
                        m_pending += piece;
                        // A short piece holds the terminating zero and so ends the message. The 42
                        // bytes of remove: ID="launcher-4711-host-orva_TIME0" come as 20, 20 and
                        // 2. A text of exactly 40 bytes would need a third, empty piece.
                        if (piece.size() < 20)
                            m_complete << m_pending;
                    }
                }
                // xcb hands over each event as malloc() memory that the caller has to free.
                std::free(event);
            }
            if (m_complete.contains(message))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    // For failure texts: shows what did arrive when the expected message did not.
    QList<QByteArray> seen() const { return m_complete; }

private:
    xcb_atom_t atom(const char *name)
    {
        // The 0 asks the server to create the atom if no client has used the name yet, so the
        // value is valid even before the first startup message is sent.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    xcb_connection_t *m_connection;
    xcb_atom_t m_begin = XCB_ATOM_NONE;
    xcb_atom_t m_more = XCB_ATOM_NONE;
    // Text gathered since the last begin message, possibly still incomplete.
    QByteArray m_pending;
    QList<QByteArray> m_complete;
};

class ProgramInstance : public testing::Test
{
protected:
    // Called from the test body and not from SetUp(), because each test chooses whether its
    // display has a tray.
    void startDisplay(bool withTray)
    {
        if (const QString reason = orva::testing::XvfbDisplay::unavailableReason(); !reason.isEmpty()) {
            // On a machine that is meant to have Xvfb, its absence is reported as a failure and
            // not as a skip.
            if (qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB"))
                FAIL() << reason.toStdString();
            GTEST_SKIP() << reason.toStdString();
        }
        QString error;
        ASSERT_TRUE(xvfb.start({QStringLiteral("1280x800x24")}, withTray, &error)) << error.toStdString();
    }

    // Call it after startDisplay(), since it takes over the name of the running display. The fixed
    // USER ends up in the socket name, so programs started with this environment find each other.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = runner.environment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("USER"), QStringLiteral("tester"));
        return env;
    }

    static QStringList quietArguments()
    {
        // Port 0 lets the system pick a free port, so two programs running side by side do not
        // collide.
        return {"--fake-capture", "--no-link", "--no-advertise", "--lang", "en", "--bind", "127.0.0.1",
                "--port",         "0",         "--quit-after",   "30"};
    }

    // Whether a window of the program is mapped on the display.
    bool windowVisible() const
    {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + kWindowTitle + "$"});
        search.waitForFinished(5000);
        // xdotool prints one id for each match. If it fails to run it prints nothing either, which
        // reads as no window.
        return !search.readAllStandardOutput().trimmed().isEmpty();
    }

    // A property of the program's visible window, as xprop prints it.
    QString windowProperty(const char *name) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        QProcess search;
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^" + kWindowTitle + "$"});
        search.waitForFinished(5000);
        // Several windows may match; the first id is taken, and it is empty if there is none.
        const QString id = QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n')).value(0);
        QProcess property;
        property.setProcessEnvironment(env);
        property.start(QStringLiteral("xprop"), {"-id", id, QString::fromLatin1(name)});
        property.waitForFinished(5000);
        return QString::fromUtf8(property.readAllStandardOutput()).trimmed();
    }

    // Each look starts an xdotool process and only the pauses are counted, so the real wait can
    // last longer than timeoutMs.
    bool waitForWindowVisible(bool visible, int timeoutMs = 10000) const
    {
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            if (windowVisible() == visible)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    orva::testing::XvfbDisplay xvfb;
    ProgramRunner runner;
};

} // namespace

TEST_F(ProgramInstance, SecondStartHandsOverAndTheFirstWindowComesForward)
{
    startDisplay(true);
    RunningProgram first(environment(), quietArguments() << "--minimized");
    ASSERT_TRUE(first.waitForLog("sending the test card as asked")) << first.log().toStdString();
    // A tray is there (jwm's), so --minimized leaves only the tray icon.
    QThread::msleep(500);
    // The first program is already sending, so the window is missing because it is hidden and not
    // because the program is still starting.
    EXPECT_FALSE(windowVisible());

    // Launched as a desktop launcher does: the launch feedback runs until the window says
    // it belongs to this launch.
    StartupMessages launcher(xvfb.display());
    QProcessEnvironment launched = environment();
    // Has to travel from the second program's environment to the first, which shows it in two
    // places checked below: the message that ends the launch feedback, and a property of its
    // window.
    const QByteArray startupId = "launcher-4711-host-orva_TIME0";
    launched.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QString::fromLatin1(startupId));
    // With --start the second program would begin to send if it got past the hand-over, which
    // gives the check for "sending to" its meaning.
    RunningProgram second(launched, quietArguments() << "--start");
    // Handing over counts as success, so a launcher sees exit code 0.
    EXPECT_EQ(second.waitForExit(10000), 0) << second.log().toStdString();
    EXPECT_TRUE(second.log().contains("already running")) << second.log().toStdString();
    EXPECT_FALSE(second.log().contains("sending to")) << "the second start never sends";
    EXPECT_TRUE(first.waitForLog("another start asked for the window")) << first.log().toStdString();
    EXPECT_TRUE(waitForWindowVisible(true));
    EXPECT_TRUE(launcher.waitFor("remove: ID=\"" + startupId + '"', 5000))
        << "seen: " << launcher.seen().join(" | ").toStdString();
    // Compares the whole line as xprop prints it, including the type, so a property stored as
    // another text type fails too.
    EXPECT_EQ(windowProperty("_NET_STARTUP_ID"),
              QStringLiteral("_NET_STARTUP_ID(UTF8_STRING) = \"%1\"").arg(QString::fromLatin1(startupId)));
}

// Two starts at the same instant (a double click, autostart and a click): one runs, the
// other hands over and ends. Without a display, so that many rounds take little time.
TEST(ProgramInstanceHeadless, DoubleStartsAtTheSameInstantLeaveOneProgram)
{
    // Unset, zero, negative or not a number all lead to 15 rounds.
    const int rounds = qEnvironmentVariableIntValue("ORVA_DOUBLE_START_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("ORVA_DOUBLE_START_ROUNDS")
                           : 15;
    int bothRan = 0;
    for (int round = 0; round < rounds; ++round) {
        ProgramRunner runner;
        QProcessEnvironment env = runner.environment();
        env.insert(QStringLiteral("USER"), QStringLiteral("tester"));
        const QStringList arguments{"--fake-capture", "--no-link", "--no-advertise", "--bind", "127.0.0.1",
                                    "--port",         "0",         "--quit-after",   "30"};
        RunningProgram a(env, arguments);
        // Started directly after the first with the same environment, so both compete for the same
        // socket name.
        RunningProgram b(env, arguments);
        // The one that hands over ends within moments; the other keeps running.
        int aEnd = -1;
        // -1 stands for still running, which is also what waitForExit() gives when its time is up.
        int bEnd = -1;
        // Stops as soon as either has ended. One pass waits up to 25 ms for each program, hence
        // steps of 50 and at most 160 passes.
        for (int waited = 0; waited < 8000 && aEnd == -1 && bEnd == -1; waited += 50) {
            aEnd = a.waitForExit(25);
            bEnd = b.waitForExit(25);
        }
        // The loop may stop with one end still unknown. The extra time makes a round in which both
        // programs end count as none running, instead of passing as one.
        if (aEnd == -1)
            aEnd = a.waitForExit(1500);
        if (bEnd == -1)
            bEnd = b.waitForExit(1500);
        const int running = (aEnd == -1 ? 1 : 0) + (bEnd == -1 ? 1 : 0);
        if (running == 2)
            ++bothRan;
        EXPECT_EQ(running, 1) << "round " << round << "\n" << a.log().toStdString() << "\n" << b.log().toStdString();
        // Names the right program only when exactly one has ended, so it is used for the checks
        // under the condition below.
        RunningProgram &ended = aEnd == -1 ? b : a;
        if (running == 1) {
            EXPECT_EQ(aEnd == -1 ? bEnd : aEnd, 0) << ended.log().toStdString();
            EXPECT_TRUE(ended.log().contains(QStringLiteral("already running"))) << ended.log().toStdString();
        }
    }
    std::cout << "double starts: " << bothRan << " of " << rounds << " rounds left two programs running\n";
}

TEST_F(ProgramInstance, MinimisedWithoutATrayStillShowsTheWindow)
{
    startDisplay(false);
    RunningProgram program(environment(), quietArguments() << "--minimized");
    // Waiting for this line first shows that the program noticed the missing tray, so the window
    // appears for that reason.
    ASSERT_TRUE(program.waitForLog("no system tray")) << program.log().toStdString();
    EXPECT_TRUE(waitForWindowVisible(true));
}

TEST_F(ProgramInstance, SocketLeftByACrashedRunDoesNotBlockTheNextStart)
{
    startDisplay(true);
    // A bound socket nobody listens on, as a killed sender leaves it.
    const QString runtime = environment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    // Must be the very path the program works out for itself: its runtime folder, the fixed prefix
    // and the USER set in environment().
    const QByteArray path = QDir(runtime).filePath(QStringLiteral("orva.RiradiDezuro-tester")).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);

    RunningProgram program(environment(), quietArguments());
    // Reaching this point means the program neither took the dead socket for a running instance
    // nor gave up on it.
    ASSERT_TRUE(program.waitForLog("sending the test card as asked")) << program.log().toStdString();
    EXPECT_FALSE(program.log().contains("already running"));
    EXPECT_TRUE(waitForWindowVisible(true));
}

TEST(ProgramInstanceHeadless, ListenerOfAnotherUserInTheTemporaryFolderNeverTakesTheStart)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    // No runtime folder: the hand-over lives in the temporary folder, where another user
    // made the program's folder first, open to all, and listens in it.
    ProgramRunner runner;
    QProcessEnvironment env = runner.environment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("USER"), QStringLiteral("tester"));
    const QString temporary = QDir(env.value(QStringLiteral("HOME"))).filePath(QStringLiteral("tmp"));
    env.insert(QStringLiteral("TMPDIR"), temporary);
    // The number is the effective user id, which the check at the top has fixed to 0.
    const QString folder = temporary + QStringLiteral("/orva-0");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Like /tmp: everyone may reach it and make things in it.
    ASSERT_EQ(::chmod(QFile::encodeName(env.value(QStringLiteral("HOME"))).constData(), 0711), 0);
    // The leading 1 is the sticky bit: everyone may create entries, but may remove or rename only
    // their own. The 0711 on the folder above lets others pass through without listing it.
    ASSERT_EQ(::chmod(QFile::encodeName(temporary).constData(), 01777), 0);
    // Open to all, which is what keeps the program from using the folder.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/orva.RiradiDezuro-tester"));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // System calls only: a child of a threaded process.
        if (orva::testing::listenAsAnotherUser(path.constData(), 16) < 0)
            ::_exit(2);
        (void)!::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // Waits until the stranger listens, so the program cannot start too early and miss it. If the
    // child exits instead, the pipe ends, read() gives 0 and the test stops here.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    RunningProgram program(env, {"--fake-capture", "--no-link", "--no-advertise", "--start", "--bind", "127.0.0.1",
                                 "--port", "0", "--quit-after", "30"});
    EXPECT_TRUE(program.waitForLog(QStringLiteral("listening on"))) << program.log().toStdString();
    // Looked for without waiting, so the notice has to be in the log by the time the program
    // listens for receivers.
    EXPECT_TRUE(program.log().contains(QStringLiteral("no single-instance hand-over"))) << program.log().toStdString();
    EXPECT_FALSE(program.log().contains(QStringLiteral("already running")));
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST(ProgramInstanceHeadless, ShowRequestsInAFloodAreCounted)
{
    ProgramRunner runner;
    QProcessEnvironment env = runner.environment();
    env.insert(QStringLiteral("USER"), QStringLiteral("tester"));
    RunningProgram program(env, {"--fake-capture", "--no-link", "--no-advertise", "--quit-after", "30"});
    // No display is set up here, so requests are judged by the log and not by a window.
    ASSERT_TRUE(program.waitForLog(QStringLiteral("no display"))) << program.log().toStdString();
    QThread::msleep(300);
    const QString path =
        QDir(env.value(QStringLiteral("XDG_RUNTIME_DIR"))).filePath(QStringLiteral("orva.RiradiDezuro-tester"));
    // One connection after another, each waiting for the program to close it, so the 300 requests
    // do not pile up in the socket's queue.
    for (int i = 0; i < 300; ++i) {
        QLocalSocket client;
        client.connectToServer(path);
        ASSERT_TRUE(client.waitForConnected(2000)) << i;
        client.write("show\n");
        // This test runs no event loop, so these blocking calls are what sends the bytes and
        // notices the close.
        client.waitForBytesWritten(1000);
        client.waitForDisconnected(1000);
    }
    ::kill(pid_t(program.processId()), SIGTERM);
    // SIGTERM has to lead to an orderly end with code 0, after which the log is complete and can
    // be counted.
    EXPECT_EQ(program.waitForExit(5000), 0);
    // The line break in the pattern picks out the plain lines. One that goes on with " … " after
    // the same words is not counted, so at most 20 of the 300 requests may have a line to
    // themselves.
    EXPECT_LE(program.log().count(QStringLiteral("another start asked for the window\n")), 20)
        << program.log().right(2000).toStdString();
    // The requests without a line of their own must still leave a trace, in at least one line of
    // this longer form.
    EXPECT_TRUE(program.log().contains(QStringLiteral("another start asked for the window … ")))
        << program.log().right(2000).toStdString();
}
