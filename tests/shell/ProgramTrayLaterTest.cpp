// A sign-in where the program starts before the panel: no tray at first, one a few
// seconds later, and later none again.

#include "tests/common/XvfbDisplay.h"
#include "tests/sender/ProgramRunner.h"
#include "tests/sender/RunningProgram.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Runs the program on a private X display that starts out without a tray, then starts and stops
// the window manager under it. At each stage the test waits for a line in the program's log first
// and looks at the windows after, so a check never runs ahead of the program. Windows are looked
// up by running xdotool against that display, while the close request goes over a raw xcb
// connection. The helpers read the display's name from xvfb, so SetUp must have started the server
// before they are used.
class ProgramTrayLater : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString reason = orva::testing::XvfbDisplay::unavailableReason(); !reason.isEmpty()) {
            // With this variable set, a missing X server is a failure, so a machine that is meant
            // to run the test cannot pass by skipping it.
            if (qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB"))
                FAIL() << reason.toStdString();
            GTEST_SKIP() << reason.toStdString();
        }
        QString error;
        // No window manager is asked for here: the test has to see the program start without a
        // tray and brings in jwm itself later.
        ASSERT_TRUE(xvfb.start({QStringLiteral("1280x800x24")}, false, &error)) << error.toStdString();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = runner.environment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("USER"), QStringLiteral("tester"));
        // Without a session bus the toolkit's tray is the XEmbed one that jwm hosts.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }

    // The tool's exit code is not looked at: no match, a failed start and a timeout without output
    // all give an empty string, which the callers take as "no such window".
    QString xdo(const QStringList &arguments) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // The pattern is anchored, so a longer title around the same words does not match. A hidden
    // window gives an empty string because of --onlyvisible, and the checks for hiding rest on
    // that.
    QString mainWindow() const
    {
        return xdo({"search", "--onlyvisible", "--name", "^ORVA Riradi Dezuro$"}).section(QLatin1Char('\n'), 0, 0);
    }

    bool waitForMainWindow(bool visible) const
    {
        for (int waited = 0; waited < 10000; waited += 100) {
            // True once the state is the wanted one: with visible true a found id ends the wait,
            // with visible false an empty answer does.
            if (mainWindow().isEmpty() != visible)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // The icon: a small window of the program, docked into the tray.
    QString trayIconWindow() const
    {
        static const QRegularExpression size(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
        const QString window = mainWindow();
        for (const QString &id : xdo({"search", "--onlyvisible", "--class", "RiradiDezuro"}).split(QLatin1Char('\n'))) {
            // Splitting empty output still gives one empty entry, which is passed over here
            // together with the main window.
            if (id.isEmpty() || id == window)
                continue;
            const QRegularExpressionMatch match = size.match(xdo({"getwindowgeometry", id}));
            // A window that vanished since the search has no geometry, so both numbers become 0
            // and the size test below rejects it. A 24x24 icon passes, a 640x480 dialog does not.
            const int width = match.captured(1).toInt();
            const int height = match.captured(2).toInt();
            if (width >= 16 && width <= 64 && height >= 16 && height <= 64)
                return id;
        }
        return {};
    }

    // What the window manager's close button does: the window is asked to close.
    void askToClose(const QString &window) const
    {
        xcb_connection_t *connection = xcb_connect(xvfb.display().toLatin1().constData(), nullptr);
        // xcb_connect does not return null on failure; the error state of the connection has to be
        // asked for.
        ASSERT_EQ(xcb_connection_has_error(connection), 0);
        const auto atom = [connection](const char *name) {
            // The 0 asks the server to create the atom if nobody has used the name yet. The reply
            // belongs to the caller and is freed below.
            xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
            return value;
        };
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        // xdotool prints window ids in decimal, so the text converts directly.
        event.window = window.toUInt();
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        // Checked, so the server has taken it before this connection ends.
        xcb_generic_error_t *error = xcb_request_check(connection,
                                                       xcb_send_event_checked(connection, 0, event.window,
                                                                              XCB_EVENT_MASK_NO_EVENT,
                                                                              reinterpret_cast<const char *>(&event)));
        EXPECT_EQ(error, nullptr);
        std::free(error);
        xcb_disconnect(connection);
    }

    orva::testing::XvfbDisplay xvfb;
    ProgramRunner runner;
};

} // namespace

TEST_F(ProgramTrayLater, TrayAfterStartTakesTheIconAndClosingHidesUntilItGoes)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    RunningProgram program(environment(), {"--autostart", "--start", "--fake-capture", "--no-link", "--no-advertise",
                                           "--lang", "en", "--bind", "127.0.0.1", "--port", "0", "--quit-after", "90"});
    ASSERT_TRUE(program.waitForLog("no system tray")) << program.log().toStdString();
    // Nowhere to hide into: the window shows although the start was a sign-in's.
    ASSERT_TRUE(waitForMainWindow(true)) << program.log().toStdString();

    // Sleeps only for what is left of four seconds since the start: 2500 ms if the steps above
    // took 1500 ms, none if they took 5000 ms. The lower bound keeps a negative rest from turning
    // into a huge unsigned sleep.
    QThread::msleep(std::max<qint64>(0, 4000 - sinceStart.elapsed()));
    QString error;
    ASSERT_TRUE(xvfb.startWindowManager(&error)) << error.toStdString();
    ASSERT_TRUE(program.waitForLog("a system tray appeared")) << program.log().toStdString();
    QString icon;
    for (int waited = 0; waited < 10000 && icon.isEmpty(); waited += 200) {
        icon = trayIconWindow();
        if (icon.isEmpty())
            QThread::msleep(200);
    }
    EXPECT_FALSE(icon.isEmpty()) << "the icon is docked in the tray";

    askToClose(mainWindow());
    EXPECT_TRUE(waitForMainWindow(false));
    // A window also disappears when its program quits, so a program that is ending gets half a
    // second to be gone before the next check.
    QThread::msleep(500);
    // -1 means that it is still running.
    EXPECT_EQ(program.waitForExit(0), -1) << "closing hides, it does not quit: " << program.log().toStdString();
    EXPECT_FALSE(program.log().contains("not sending")) << program.log().toStdString();

    // The panel ends: the hidden window comes back, since no icon could bring it back.
    xvfb.stopWindowManager();
    ASSERT_TRUE(program.waitForLog("the system tray went away")) << program.log().toStdString();
    ASSERT_TRUE(waitForMainWindow(true)) << program.log().toStdString();
    // The same request that only hid the window while there was a tray must now end the program.
    askToClose(mainWindow());
    EXPECT_EQ(program.waitForExit(10000), 0) << program.log().toStdString();
}
