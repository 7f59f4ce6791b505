#include "LinkTestSupport.h"
#include "tests/common/DevService.h"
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

} // namespace

// Development service and the real program on the test card: paired, the mixer picks it,
// a receiver decodes the stream the state report announces, and the mixer's stop ends it.
TEST(FullLoopTest, PairPickReceiveAndRelease)
{
    DevService service;
    ASSERT_TRUE(service.start()) << service.lastError().toStdString();
    ProgramRunner runner;
    const QString dataDir = runner.environment().value(QStringLiteral("XDG_DATA_HOME"))
                            + QStringLiteral("/ORVA/RiradiDezuro");

    // Pair with the program's own folders and key, as its window would.
    QString key;
    QString pin;
    QString id;
    {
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
        pin = service.issuePin(QStringLiteral("Loop account"));
        QSignalSpy finished(&link, &OrvaLink::pairFinished);
        link.pair(pin);
        ASSERT_TRUE(finished.wait(8000));
        ASSERT_TRUE(finished[0][0].toBool()) << finished[0][1].toString().toStdString();
        key = QJsonDocument::fromJson(vamu::platform::readSecret(config.secretsDir, QStringLiteral("orva-device")))
                  .object()
                  .value(QStringLiteral("device_key"))
                  .toString();
        id = link.deviceId();
        link.shutdown();
        vamu::platform::resetKeySiteForTesting();
    }
    ASSERT_FALSE(key.isEmpty());
    ASSERT_FALSE(id.isEmpty());

    const quint16 port = freeLoopbackPort();
    QProcess program;
    program.setProcessEnvironment(runner.environment());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(ProgramRunner::programPath(),
                  {QStringLiteral("--fake-capture"), QStringLiteral("--no-advertise"), QStringLiteral("--bind"),
                   QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(port),
                   QStringLiteral("--account-url"), service.accountUrl().toString(), QStringLiteral("--relay-url"),
                   service.relayUrl().toString(), QStringLiteral("--quit-after"), QStringLiteral("60")});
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

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const QDeadlineTimer quitting(15000);
    while (program.state() != QProcess::NotRunning && !quitting.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        program.waitForFinished(20);
    }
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
