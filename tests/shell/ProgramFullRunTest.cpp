// The program as a user runs it on a desktop: paired by typing the device PIN into its
// window, picked and released by the mixer, received, and quit from the tray menu.

#include "tests/common/DevService.h"
#include "tests/common/XvfbDisplay.h"
#include "tests/sender/ProgramRunner.h"
#include "tests/sender/RunningProgram.h"
#include "tests/sender/ScriptedCapture.h"

#include "sender/core/SenderCore.h"
#include "sender/link/OrvaLink.h"
#include "sender/ui/SenderWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// How many Tab presses lead from the widget that has the focus when the window opens to the
// PIN field of an unpaired window. Found on an identical window in this process, so the
// test follows the window's layout instead of hard-coding it.
int tabsToPinField()
{
    SenderCore core(std::make_unique<ScriptedCapture>());
    OrvaLink::Config config;
    config.accountUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    config.relayUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    config.secretsDir = QDir::temp().filePath(QStringLiteral("orva-tabs-unused"));
    OrvaLink link(&core, config);
    SenderWindow window(&core);
    window.setLink(&link);
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    if (!QApplication::focusWidget())
        return -1;
    if (QApplication::focusWidget()->objectName() == QLatin1String("devicePin"))
        return 0;
    for (int presses = 1; presses < 40; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String("devicePin"))
            return presses;
    }
    return -1;
}

class ProgramFullRun : public testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString reason = orva::testing::XvfbDisplay::unavailableReason(); !reason.isEmpty()) {
            if (qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB"))
                FAIL() << reason.toStdString();
            GTEST_SKIP() << reason.toStdString();
        }
        QString error;
        ASSERT_TRUE(xvfb.start({QStringLiteral("1280x800x24")}, true, &error)) << error.toStdString();
        ASSERT_TRUE(service.start()) << service.lastError().toStdString();
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = runner.environment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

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

    // The tray icon is the program's small window docked in jwm's tray (the balloon that
    // announced the pick is another one of its windows).
    QString trayIconWindow(const QString &mainWindow) const
    {
        static const QRegularExpression size(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
        for (const QString &id : xdo({"search", "--onlyvisible", "--class", "RiradiDezuro"}).split(QLatin1Char('\n'))) {
            if (id.isEmpty() || id == mainWindow)
                continue;
            const QRegularExpressionMatch match = size.match(xdo({"getwindowgeometry", id}));
            const int width = match.captured(1).toInt();
            const int height = match.captured(2).toInt();
            if (width >= 16 && width <= 64 && height >= 16 && height <= 64)
                return id;
        }
        return {};
    }

    QString savedPicture(const QString &name) const
    {
        QDir().mkpath(QStringLiteral(ORVA_TEST_OUTPUT_DIR));
        const QString path = QStringLiteral(ORVA_TEST_OUTPUT_DIR "/") + name;
        QProcess shot;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        shot.setProcessEnvironment(env);
        shot.start(QStringLiteral("import"), {"-window", "root", path});
        shot.waitForFinished(10000);
        return path;
    }

    static QString filesUnder(const QString &folder)
    {
        QString text;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromLatin1(file.read(1 << 20));
        }
        return text;
    }

    orva::testing::XvfbDisplay xvfb;
    DevService service;
    ProgramRunner runner;
};

} // namespace

TEST_F(ProgramFullRun, PairByTypingThePinSendOnThePickAndQuitFromTheTray)
{
    const int tabs = tabsToPinField();
    ASSERT_GE(tabs, 0) << "the PIN field is reachable by Tab";
    const quint16 port = freeLoopbackPort();
    RunningProgram program(environment(),
                           {"--fake-capture", "--no-advertise", "--lang", "en", "--bind", "127.0.0.1", "--port",
                            QString::number(port), "--account-url", service.accountUrl().toString(), "--relay-url",
                            service.relayUrl().toString(), "--quit-after", "90"});
    ASSERT_TRUE(program.waitForLog("sending the test card as asked")) << program.log().toStdString();
    const QString window =
        xdo({"search", "--sync", "--onlyvisible", "--name", "^ORVA Riradi Dezuro$"}).section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(window.isEmpty());
    xdo({"windowactivate", "--sync", window});

    // The user types the PIN shown in ORVA's settings and presses Return.
    const QString pin = service.issuePin(QStringLiteral("Full run"));
    for (int i = 0; i < tabs; ++i)
        xdo({"key", "--window", window, "Tab"});
    xdo({"type", "--window", window, pin});
    xdo({"key", "--window", window, "Return"});
    const QString device = service.waitForOnlineDevice(20000);
    ASSERT_FALSE(device.isEmpty()) << program.log().toStdString() << service.lines().join('\n').toStdString()
                                   << savedPicture(QStringLiteral("fullrun-not-paired.png")).toStdString();
    QThread::msleep(500);
    savedPicture(QStringLiteral("fullrun-paired.png"));

    // The mixer picks this PC: the program sends, and a receiver decodes the stream.
    ASSERT_TRUE(
        service.commandAndWait(QStringLiteral("pick %1 start input-1").arg(device)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(program.waitForLog("picked by the mixer")) << program.log().toStdString();
    QProcess receiver;
    receiver.start(receiverPath(), {QStringLiteral("127.0.0.1:%1").arg(port), "--seconds", "2", "--json"});
    ASSERT_TRUE(receiver.waitForFinished(20000));
    EXPECT_EQ(receiver.exitCode(), 0) << receiver.readAllStandardError().toStdString();
    const QJsonObject summary =
        QJsonDocument::fromJson(receiver.readAllStandardOutput().trimmed().split('\n').last()).object();
    EXPECT_GT(summary.value(QStringLiteral("videoFrames")).toInt(), 10);
    savedPicture(QStringLiteral("fullrun-picked.png"));

    // The mixer lets go: sending ends.
    ASSERT_TRUE(
        service.commandAndWait(QStringLiteral("pick %1 stop input-1").arg(device)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(program.waitForLog("not sending")) << program.log().toStdString();

    // Quit from the tray icon's menu: its last entry. The pick's balloon sits over the tray
    // for four seconds; a click on it would only close it.
    const QString tray = trayIconWindow(window);
    ASSERT_FALSE(tray.isEmpty()) << "no tray icon docked";
    const QDeadlineTimer balloonGone(8000);
    while (xdo({"search", "--onlyvisible", "--class", "RiradiDezuro"}).split(QLatin1Char('\n')).size() > 2
           && !balloonGone.hasExpired())
        QThread::msleep(200);
    xdo({"mousemove", "--window", tray, "8", "8", "click", "3"});
    QThread::msleep(700);
    savedPicture(QStringLiteral("fullrun-tray-menu.png"));
    xdo({"key", "Up", "Return"});
    EXPECT_EQ(program.waitForExit(15000), 0) << program.log().toStdString();

    // The stream was the mixer's, so it does not resume at the next start; the choices stay.
    QSettings stored(runner.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("resume")).toString(), QStringLiteral("false"));
    EXPECT_EQ(stored.value(QStringLiteral("target")).toString(), QStringLiteral("display:0"));
    EXPECT_EQ(stored.value(QStringLiteral("fps")).toInt(), 30);
    // Neither the PIN nor a ticket reached the log or any file the program wrote in the clear.
    const QString written = program.log() + filesUnder(runner.environment().value(QStringLiteral("HOME")));
    EXPECT_FALSE(written.contains(pin));
    EXPECT_FALSE(written.contains(QStringLiteral("tk_")));
}
