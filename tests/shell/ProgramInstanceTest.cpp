// The program on a private X display, started twice, minimised, with and without a tray.

#include "tests/common/XvfbDisplay.h"
#include "tests/sender/ProgramRunner.h"
#include "tests/sender/RunningProgram.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

const QString kWindowTitle = QStringLiteral("ORVA Riradi Dezuro");

class ProgramInstance : public testing::Test
{
protected:
    void startDisplay(bool withTray)
    {
        if (const QString reason = orva::testing::XvfbDisplay::unavailableReason(); !reason.isEmpty()) {
            if (qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB"))
                FAIL() << reason.toStdString();
            GTEST_SKIP() << reason.toStdString();
        }
        QString error;
        ASSERT_TRUE(xvfb.start({QStringLiteral("1280x800x24")}, withTray, &error)) << error.toStdString();
    }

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
        return !search.readAllStandardOutput().trimmed().isEmpty();
    }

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
    EXPECT_FALSE(windowVisible());

    RunningProgram second(environment(), quietArguments() << "--start");
    EXPECT_EQ(second.waitForExit(10000), 0) << second.log().toStdString();
    EXPECT_TRUE(second.log().contains("already running")) << second.log().toStdString();
    EXPECT_FALSE(second.log().contains("sending to")) << "the second start never sends";
    EXPECT_TRUE(first.waitForLog("another start asked for the window")) << first.log().toStdString();
    EXPECT_TRUE(waitForWindowVisible(true));
}

TEST_F(ProgramInstance, MinimisedWithoutATrayStillShowsTheWindow)
{
    startDisplay(false);
    RunningProgram program(environment(), quietArguments() << "--minimized");
    ASSERT_TRUE(program.waitForLog("no system tray")) << program.log().toStdString();
    EXPECT_TRUE(waitForWindowVisible(true));
}

TEST_F(ProgramInstance, SocketLeftByACrashedRunDoesNotBlockTheNextStart)
{
    startDisplay(true);
    // A bound socket nobody listens on, as a killed sender leaves it.
    const QString runtime = environment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    const QByteArray path = QDir(runtime).filePath(QStringLiteral("orva.RiradiDezuro-tester")).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);

    RunningProgram program(environment(), quietArguments());
    ASSERT_TRUE(program.waitForLog("sending the test card as asked")) << program.log().toStdString();
    EXPECT_FALSE(program.log().contains("already running"));
    EXPECT_TRUE(waitForWindowVisible(true));
}
