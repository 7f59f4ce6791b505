#include "sender/core/SenderSettings.h"
#include "sender/link/InterfaceScan.h"
#include "sender/shell/SingleInstance.h"
#include "sender/system/Autostart.h"
#include "sender/system/ConnectivityWatch.h"
#include "vamu/platform/dnssd/PlatformBackend.h"
#include "vamu/platform/secrets/SecretProtectionWindows.h"
#include "vamu/platform/secrets/SecretStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

using namespace orva::sender;
using namespace vamu::platform;

namespace {

const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kRunValue = QStringLiteral("ORVA Riradi Dezuro");

QString uniqueName(const char *prefix)
{
    return QLatin1String(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Runs the event loop until `done` or the generous limit.
bool waitFor(const std::function<bool()> &done, int limitMs = 10000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(Dpapi, ProtectsForThisUserAndOpensOnlyWithTheSameDescriptionAndEntropy)
{
    const QByteArray secret = QByteArrayLiteral("{\"id\":\"d-1\",\"key\":\"k\xc3\xa9y\"}");
    QString why;
    const auto blob = protectWithDpapi(secret, QStringLiteral("ORVA"), QByteArrayLiteral("entropy-a"), &why);
    ASSERT_TRUE(blob) << qPrintable(why);
    EXPECT_FALSE(blob->contains(secret));
    const auto opened = unprotectWithDpapi(*blob, QStringLiteral("ORVA"), QByteArrayLiteral("entropy-a"), &why);
    ASSERT_TRUE(opened) << qPrintable(why);
    EXPECT_EQ(*opened, secret);
    EXPECT_FALSE(unprotectWithDpapi(*blob, QStringLiteral("ORVA"), QByteArrayLiteral("entropy-b")));
    EXPECT_FALSE(unprotectWithDpapi(*blob, QStringLiteral("other"), QByteArrayLiteral("entropy-a"), &why));
    EXPECT_EQ(why, QStringLiteral("it was protected for another purpose"));
    QByteArray altered = *blob;
    altered[altered.size() / 2] = char(altered[altered.size() / 2] ^ 0x01);
    EXPECT_FALSE(unprotectWithDpapi(altered, QStringLiteral("ORVA"), QByteArrayLiteral("entropy-a")));
}

TEST(Dpapi, SecretFilesRoundTripAndARenamedOrDamagedFileReadsEmpty)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("new/secrets"));
    QString error;
    ASSERT_TRUE(writeSecret(folder, QStringLiteral("orva-device"), "first", &error)) << qPrintable(error);
    ASSERT_TRUE(writeSecret(folder, QStringLiteral("orva-device"), "second", &error)) << qPrintable(error);
    const QString path = folder + QStringLiteral("/orva-device.dpapi");
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(readSecret(folder, QStringLiteral("orva-device")), QByteArray("second"));

    ASSERT_TRUE(QFile::copy(path, folder + QStringLiteral("/other.dpapi")));
    QString refusal;
    EXPECT_TRUE(readSecret(folder, QStringLiteral("other"), &refusal).isEmpty());
    EXPECT_FALSE(refusal.isEmpty());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes.chop(1);
    file.resize(0);
    file.write(bytes);
    file.close();
    EXPECT_TRUE(readSecret(folder, QStringLiteral("orva-device")).isEmpty());

    EXPECT_FALSE(writeSecret(folder, QStringLiteral("Orva"), "x", &error));
    EXPECT_EQ(error, QStringLiteral("invalid secret name"));
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(writeSecret(plain.fileName(), QStringLiteral("a"), "x", &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot create "))) << qPrintable(error);
    EXPECT_TRUE(removeSecret(folder, QStringLiteral("orva-device")));
    EXPECT_TRUE(removeSecret(folder, QStringLiteral("orva-device")));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Registry, SenderSettingsRoundTripThroughTheNativeStore)
{
    const QString key = QStringLiteral("HKEY_CURRENT_USER\\Software\\ORVA-test\\") + uniqueName("settings-");
    SenderSettings written;
    written.target = targetFromString(QStringLiteral("region:1:100,50,640,360"));
    written.name = QStringLiteral("스튜디오 화면");
    written.fps = 60;
    written.fullHd = false;
    written.audio = true;
    written.resume = true;
    written.orvaOnly = QStringLiteral("MIXER-PC");
    written.language = QStringLiteral("ja");
    {
        QSettings store(key, QSettings::NativeFormat);
        saveSenderSettings(written, store);
        store.sync();
        EXPECT_EQ(store.status(), QSettings::NoError);
    }
    QSettings store(key, QSettings::NativeFormat);
    const SenderSettings read = loadSenderSettings(store);
    EXPECT_EQ(targetToString(read.target), QStringLiteral("region:1:100,50,640,360"));
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.fps, 60);
    EXPECT_FALSE(read.fullHd);
    EXPECT_TRUE(read.audio);
    EXPECT_TRUE(read.resume);
    EXPECT_EQ(read.orvaOnly, written.orvaOnly);
    EXPECT_EQ(read.language, written.language);
    store.clear();
    store.sync();
}

// The real entry of this user: whatever was there before the test is put back.
TEST(RunKey, TheEntryIsWrittenAsTheQuotedPathWithAutostartAndRemoved)
{
    QSettings before(kRunKey, QSettings::NativeFormat);
    const QVariant previous = before.value(kRunValue);

    QString error;
    ASSERT_TRUE(setAutostartEnabled(true, &error)) << qPrintable(error);
    EXPECT_TRUE(isAutostartEnabled());
    const QString expected = autostartRunCommand(QCoreApplication::applicationFilePath());
    EXPECT_TRUE(expected.startsWith(QLatin1Char('"')) && expected.endsWith(QStringLiteral("\" --autostart")));
    EXPECT_FALSE(expected.contains(QLatin1Char('/')));
    QSettings runKey(kRunKey, QSettings::NativeFormat);
    EXPECT_EQ(runKey.value(kRunValue).toString(), expected);
    if (qEnvironmentVariableIsSet("ORVA_KEEP_RUN_ENTRY"))
        return; // left for a look with `reg query`
    ASSERT_TRUE(setAutostartEnabled(false, &error)) << qPrintable(error);
    EXPECT_FALSE(isAutostartEnabled());
    EXPECT_TRUE(setAutostartEnabled(false, &error)) << "removing a missing entry succeeds";
    EXPECT_EQ(autostartRunCommand(QStringLiteral("C:/Program Files/ORVA/orva.exe")),
              QStringLiteral("\"C:\\Program Files\\ORVA\\orva.exe\" --autostart"));
    if (previous.isValid()) {
        runKey.setValue(kRunValue, previous);
        runKey.sync();
    }
}

// The second start runs on another thread, so the session mutex is really held elsewhere.
TEST(SingleInstance, ASecondStartHandsOverToTheFirst)
{
    const QString name = uniqueName("orva.test-");
    SingleInstance first(name);
    ASSERT_FALSE(first.handOverOrListen());
    ASSERT_TRUE(first.isListening());
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    bool handedOver = false;
    std::atomic<bool> finished = false;
    std::thread second([&] {
        SingleInstance other(name);
        handedOver = other.handOverOrListen();
        finished = true;
    });
    EXPECT_TRUE(waitFor([&] { return finished && shown.count() == 1; }));
    second.join();
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(shown.count(), 1);
}

// Another process of the same user: the pipe's client is looked up by its process id and
// its token's user compared with ours. The child is this test program, asked to run only
// the case below.
TEST(SingleInstance, ASecondProcessHandsOverAndEnds)
{
    const QString name = uniqueName("orva.test-");
    SingleInstance first(name);
    ASSERT_FALSE(first.handOverOrListen());
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVA_TEST_SECOND_START"), name);
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=SingleInstanceChild.HandsOverWhenAsked")});
    ASSERT_TRUE(second.waitForStarted(30000));
    EXPECT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning && shown.count() == 1; }, 60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << "the second start did not hand over";
    EXPECT_EQ(shown.count(), 1);
}

TEST(SingleInstanceChild, HandsOverWhenAsked)
{
    const QString name = qEnvironmentVariable("ORVA_TEST_SECOND_START");
    if (name.isEmpty())
        GTEST_SKIP() << "runs only as the second process of SingleInstance.ASecondProcessHandsOverAndEnds";
    SingleInstance second(name);
    EXPECT_TRUE(second.handOverOrListen());
    EXPECT_FALSE(second.isListening());
}

TEST(AdapterReport, TheSystemsAdaptersAreListedAndRanked)
{
    const QList<InterfaceDescription> interfaces = systemInterfaces();
    ASSERT_FALSE(interfaces.isEmpty());
    bool loopbackSeen = false;
    for (const InterfaceDescription &adapter : interfaces) {
        QStringList addresses;
        for (const QHostAddress &address : adapter.addresses)
            addresses.append(address.toString());
        std::printf("adapter \"%s\" (%s): type %d, up %d, loopback %d, %s\n", qPrintable(adapter.humanName),
                    qPrintable(adapter.name), int(adapter.type), int(adapter.flags.testFlag(QNetworkInterface::IsUp)),
                    int(adapter.flags.testFlag(QNetworkInterface::IsLoopBack)), qPrintable(addresses.join(", ")));
        if (adapter.flags.testFlag(QNetworkInterface::IsLoopBack))
            loopbackSeen = loopbackSeen || adapter.addresses.contains(QHostAddress(QHostAddress::LocalHost));
    }
    EXPECT_TRUE(loopbackSeen);
    QString kind;
    const QStringList lan = selectLanAddresses(interfaces, &kind);
    std::printf("report: net \"%s\", addresses %s\n", qPrintable(kind), qPrintable(lan.join(", ")));
    EXPECT_LE(lan.size(), 4);
    EXPECT_FALSE(lan.contains(QStringLiteral("127.0.0.1")));
}

TEST(ConnectivityWatch, PowerBroadcastsBecomeSleepAndWake)
{
    ConnectivityWatch watch;
    QSignalSpy sleeping(&watch, &ConnectivityWatch::goingToSleep);
    QSignalSpy resumed(&watch, &ConnectivityWatch::resumed);
    HWND window = FindWindowW(L"OrvaRiradiDezuroPowerNotices", nullptr);
    // Wine makes top-level windows only with a display (Xvfb); Windows always can.
    if (!window && !qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB"))
        GTEST_SKIP() << "no window for the power notices: Wine without a display";
    ASSERT_NE(window, nullptr);
    SendMessageW(window, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    SendMessageW(window, WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC, 0);
    SendMessageW(window, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0);
    EXPECT_EQ(sleeping.count(), 1);
    EXPECT_EQ(resumed.count(), 1);
}

// Where the system has the DNS service API the source is published and withdrawn; where it has
// none (before Windows 10, Wine) no backend is made, and the reason says so.
TEST(DnsServiceApi, PublishesOrSaysWhyThereIsNoBackend)
{
    using namespace vamu::platform::dnssd;
    EXPECT_EQ(platformBackendName(), QStringLiteral("Windows DNS-SD (dnsapi)"));
    QString error;
    std::unique_ptr<Backend> backend = createPlatformBackend(&error);
    if (!backend) {
        std::printf("no DNS-SD backend: %s\n", qPrintable(error));
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    std::atomic<int> outcomes = 0;
    std::atomic<bool> published = false;
    const int id = backend->registerService(
        uniqueName("ORVA test."), QStringLiteral("_omt._tcp"), 6960, {{QStringLiteral("n"), QStringLiteral("t")}},
        [&](bool ok, const QString &) {
            published = ok;
            ++outcomes;
        },
        &error);
    ASSERT_GT(id, 0) << qPrintable(error);
    EXPECT_TRUE(waitFor([&] { return outcomes > 0; }));
    EXPECT_TRUE(published);
    backend->unregisterService(id);
    backend->unregisterService(id);
    EXPECT_EQ(outcomes, 1);
}
