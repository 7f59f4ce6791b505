#include "FakeLogind.h"
#include "LinkTestSupport.h"
#include "tests/common/DevService.h"
#include "tests/common/PrivateSystemBus.h"
#include "tests/sender/ProgramRunner.h"
#include "tests/sender/ScriptedCapture.h"

#include "sender/core/SenderCore.h"
#include "sender/link/OrvaLink.h"
#include "vamu/platform/secrets/MasterKey.h"
#include "vamu/platform/secrets/SecretStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace orva::sender;

namespace {

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Everything under a folder, as text, but the sealed secrets and the key.
QString filesUnder(const QString &folder)
{
    QString all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".dpapi")) || path.endsWith(QLatin1String("/master-key")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            all += path + QLatin1Char('\n') + QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
    }
    return all;
}

// Pairs with the program's own folders and key, as its window would; the device id, or
// nothing when pairing failed.
QString pairAsTheProgram(DevService &service, const ProgramRunner &runner, QString *key, QString *pin)
{
    const QString dataDir = runner.environment().value(QStringLiteral("XDG_DATA_HOME"))
                            + QStringLiteral("/ORVA/RiradiDezuro");
    vamu::platform::KeySite site = vamu::platform::defaultKeySite();
    site.keyDirectory = dataDir + QStringLiteral("/keyring");
    vamu::platform::setKeySiteForTesting(site);
    SenderCore core(std::make_unique<ScriptedCapture>());
    OrvaLink::Config config;
    config.accountUrl = service.accountUrl();
    config.relayUrl = service.relayUrl();
    config.secretsDir = dataDir + QStringLiteral("/secrets");
    config.probeHighestPort = 0;
    config.probeLowestPort = 0;
    OrvaLink link(&core, config);
    *pin = service.issuePin(QStringLiteral("Loop account"));
    QSignalSpy finished(&link, &OrvaLink::pairFinished);
    link.pair(*pin);
    const bool paired = finished.wait(8000) && finished[0][0].toBool();
    *key = QJsonDocument::fromJson(vamu::platform::readSecret(config.secretsDir, QStringLiteral("orva-device")))
               .object()
               .value(QStringLiteral("device_key"))
               .toString();
    const QString id = paired ? link.deviceId() : QString();
    link.shutdown();
    vamu::platform::resetKeySiteForTesting();
    return id;
}

// Runs the paired program against the service, on loopback, for at most a minute.
void startProgram(QProcess &program, const ProgramRunner &runner, const DevService &service, quint16 port)
{
    program.setProcessEnvironment(runner.environment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(ProgramRunner::programPath(),
                  {QStringLiteral("--fake-capture"), QStringLiteral("--no-advertise"), QStringLiteral("--bind"),
                   QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port),
                   QStringLiteral("--account-url"), service.accountUrl().toString(), QStringLiteral("--relay-url"),
                   service.relayUrl().toString(), QStringLiteral("--quit-after"), QStringLiteral("60")});
}

// Milliseconds from SIGTERM to the program's end, or -1 when it did not end within 15 s.
qint64 terminate(QProcess &program)
{
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const QDeadlineTimer quitting(15000);
    while (program.state() != QProcess::NotRunning && !quitting.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        program.waitForFinished(5);
    }
    return program.state() == QProcess::NotRunning ? clock.elapsed() : -1;
}

// A development service and a device paired with the program's own folders and key.
class FullLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start()) << service.lastError().toStdString();
        id = pairAsTheProgram(service, runner, &key, &pin);
        ASSERT_FALSE(key.isEmpty());
        ASSERT_FALSE(id.isEmpty());
    }

    DevService service;
    ProgramRunner runner;
    QString key;
    QString pin;
    QString id;
};

} // namespace

// Development service and the real program on the test card: paired, the mixer picks it,
// a receiver decodes the stream the state report announces, and the mixer's stop ends it.
TEST_F(FullLoopTest, PairPickReceiveAndRelease)
{
    const quint16 port = freeLoopbackPort();
    QProcess program;
    startProgram(program, runner, service, port);
    ASSERT_TRUE(program.waitForStarted(5000));
    QString log;
    QObject::connect(&program, &QProcess::readyRead, [&] { log += QString::fromUtf8(program.readAll()); });

    // The stored pairing brings the program online.
    EXPECT_EQ(service.waitForOnlineDevice(15000), id) << log.toStdString();

    ASSERT_TRUE(
        service.commandAndWait(QStringLiteral("pick %1 start mixer-input-1").arg(id)).startsWith(QLatin1String("ok")));
    const QJsonObject live = messageOf(
        service
            .waitForLine(QRegularExpression(QStringLiteral("^relay in c\\d+ %1 .*\"sending\":\"live\".*").arg(id)),
                         15000)
            .captured(0));
    ASSERT_FALSE(live.isEmpty()) << service.lines().join(QLatin1Char('\n')).toStdString();
    const QJsonObject omt = live.value(QStringLiteral("omt")).toObject();
    EXPECT_EQ(omt.value(QStringLiteral("port")).toInt(), port);
    EXPECT_TRUE(omt.value(QStringLiteral("name")).toString().endsWith(QLatin1Char(')')));

    QProcess receiver;
    receiver.start(QStringLiteral(ORVA_BIN_DIR "/omt-receive"),
                   {QStringLiteral("127.0.0.1:%1").arg(omt.value(QStringLiteral("port")).toInt()),
                    QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--json")});
    ASSERT_TRUE(receiver.waitForStarted(5000));
    const QDeadlineTimer receiving(20000);
    while (receiver.state() != QProcess::NotRunning && !receiving.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        receiver.waitForFinished(20);
    }
    ASSERT_EQ(receiver.state(), QProcess::NotRunning);
    EXPECT_EQ(receiver.exitCode(), 0) << receiver.readAllStandardError().toStdString();
    const QJsonObject summary =
        QJsonDocument::fromJson(receiver.readAllStandardOutput().trimmed().split('\n').last()).object();
    EXPECT_GT(summary.value(QStringLiteral("videoFrames")).toInt(), 10);
    EXPECT_EQ(summary.value(QStringLiteral("info")).toString().contains(QStringLiteral("ORVA Riradi Dezuro")), true);

    // The mixer lets go: the program stops and says so.
    ASSERT_TRUE(
        service.commandAndWait(QStringLiteral("pick %1 stop mixer-input-1").arg(id)).startsWith(QLatin1String("ok")));
    EXPECT_TRUE(
        service.waitForLine(QRegularExpression(QStringLiteral("^relay in c\\d+ %1 .*\"sending\":\"\"").arg(id)), 10000)
            .hasMatch());

    EXPECT_GE(terminate(program), 0);
    log += QString::fromUtf8(program.readAll());
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("link Online"))) << log.toStdString();
    EXPECT_TRUE(
        service.waitForLine(QRegularExpression(QStringLiteral("^relay in c\\d+ %1 \\{\"t\":\"bye\"\\}").arg(id)), 5000)
            .hasMatch());
    // A mixer's pick is not the user's sending to resume at the next launch.
    EXPECT_FALSE(QSettings(runner.settingsFile(), QSettings::IniFormat).value(QStringLiteral("resume")).toBool());

    // Neither the key nor the PIN reached the program's output or any file it wrote in the clear.
    const QString written = log + filesUnder(runner.environment().value(QStringLiteral("HOME")));
    EXPECT_FALSE(written.contains(key));
    EXPECT_FALSE(written.contains(pin));
    EXPECT_FALSE(written.contains(QStringLiteral("tk_")));
}

// A mixer that picks and lets go as fast as the relay can send: the program ends in the last
// state asked for, and SIGTERM in the middle of such a burst ends it within a second.
TEST_F(FullLoopTest, APickBurstEndsInTheLastWishAndSigtermIsAnsweredAtOnce)
{
    QProcess program;
    startProgram(program, runner, service, freeLoopbackPort());
    ASSERT_TRUE(program.waitForStarted(5000));
    QString log;
    QObject::connect(&program, &QProcess::readyRead, [&] { log += QString::fromUtf8(program.readAll()); });
    ASSERT_EQ(service.waitForOnlineDevice(15000), id) << log.toStdString();

    const QString burst = QStringLiteral("repeat 5000 pick %1 start in-1 ; pick %1 stop in-1").arg(id);
    ASSERT_TRUE(service.commandAndWait(burst, 30000).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("pick %1 start in-1").arg(id)).startsWith(QLatin1String("ok")));
    // Settled (two seconds without a state report), the relay's last word from the device
    // is that it sends.
    const QRegularExpression report(QStringLiteral("^relay in c\\d+ %1 .*\"t\":\"state\"").arg(id));
    while (service.waitForLine(report, 2000).hasMatch()) {}
    const QString listed =
        service.commandAndWait(QStringLiteral("devices")).isEmpty()
            ? QString()
            : service.lines().filter(QRegularExpression(QStringLiteral("^device %1 ").arg(id))).last();
    const QJsonObject state =
        QJsonDocument::fromJson(listed.mid(listed.indexOf(QLatin1String(" state=")) + 7).toUtf8()).object();
    EXPECT_EQ(state.value(QStringLiteral("sending")).toString(), QStringLiteral("live")) << listed.toStdString();

    ASSERT_TRUE(service.command(burst));
    service.waitForLine(QRegularExpression(QStringLiteral("^relay out c\\d+ %1 .*\"t\":\"stop\"").arg(id)), 5000);
    const qint64 quitMs = terminate(program);
    log += QString::fromUtf8(program.readAll());
    EXPECT_GE(quitMs, 0) << log.toStdString();
    EXPECT_LT(quitMs, 1000) << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
}

// The program follows logind on the system bus it is given: it says goodbye before a sleep
// and is back on the relay as soon as it wakes, not after a minute of unanswered pings.
TEST_F(FullLoopTest, WakingFromSleepBringsTheProgramBackAtOnce)
{
    const QString unavailable = orva::testing::PrivateSystemBus::unavailableReason();
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.toStdString();
    orva::testing::PrivateSystemBus bus;
    QString error;
    ASSERT_TRUE(bus.start(&error)) << error.toStdString();
    FakeLogind logind;
    ASSERT_TRUE(logind.start(bus.address(), &error)) << error.toStdString();

    QProcess program;
    startProgram(program, runner, service, freeLoopbackPort());
    ASSERT_TRUE(program.waitForStarted(5000));
    QString log;
    QObject::connect(&program, &QProcess::readyRead, [&] { log += QString::fromUtf8(program.readAll()); });
    ASSERT_EQ(service.waitForOnlineDevice(15000), id) << log.toStdString();
    ASSERT_TRUE(waitUntil([&] { return logind.locksHeld() == 1; }, 10000)) << log.toStdString();

    logind.prepareForSleep(true);
    EXPECT_TRUE(
        service.waitForLine(QRegularExpression(QStringLiteral("^relay in c\\d+ %1 \\{\"t\":\"bye\"\\}").arg(id)), 5000)
            .hasMatch());
    EXPECT_TRUE(waitUntil([&] { return logind.locksHeld() == 0; }));
    QElapsedTimer clock;
    clock.start();
    logind.prepareForSleep(false);
    EXPECT_EQ(service.waitForOnlineDevice(2000), id) << log.toStdString();
    RecordProperty("wake_to_online_ms", int(clock.elapsed()));

    EXPECT_GE(terminate(program), 0);
    log += QString::fromUtf8(program.readAll());
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("woke from sleep"))) << log.toStdString();
}
