/*
 * Drives SenderCore with a scripted capture source, on loopback and on ports picked by the system.
 * A test applies settings, starts or stops sending, and then reads the recorded capture starts,
 * the signals and the status. The later tests go further out: a real client receives the encoded
 * pictures, and the discovery object shows what is registered. Sending and preview share the one
 * capture source, so the order and frame rate of its starts tell which of the two is using it.
 */
#include "ScriptedCapture.h"
#include "tests/common/OmtTestReceiver.h"

#include "sender/core/SenderCore.h"
#include "vamu/omt/OmtDiscovery.h"
#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtSender.h"
#include "vamu/omt/OmtSourceName.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

class SenderCoreTest : public testing::Test
{
protected:
    SenderCoreTest()
    {
        auto source = std::make_unique<ScriptedCapture>();
        // The core takes ownership of the source; this plain pointer is kept to steer it and is
        // valid as long as core lives.
        capture = source.get();
        core = std::make_unique<SenderCore>(std::move(source));
        // Port 0: the system picks a free port, so tests never collide with each other.
        core->setNetwork(QHostAddress::LocalHost, 0, 0, false);
    }

    ScriptedCapture *capture = nullptr;
    std::unique_ptr<SenderCore> core;
};

} // namespace

TEST_F(SenderCoreTest, StartRestartStopAndTheirSignals)
{
    // A spy records signals from its creation on, so both are set up before the first start.
    QSignalSpy sending(core.get(), &SenderCore::sendingChanged);
    QSignalSpy restarted(core.get(), &SenderCore::streamRestarted);
    EXPECT_EQ(core->omtPort(), 0);
    EXPECT_TRUE(core->sendingName().isEmpty());

    SenderSettings settings;
    settings.fps = 60;
    settings.audio = true;
    settings.target = targetFromString("display:1");
    core->applySettings(settings);
    EXPECT_TRUE(capture->starts.isEmpty()); // idle: only stored

    ASSERT_TRUE(core->startSending());
    EXPECT_TRUE(core->isSending());
    EXPECT_NE(core->omtPort(), 0);
    // The sending name is empty while idle and equals the OMT name once the stream runs.
    EXPECT_EQ(core->sendingName(), core->omtName());
    ASSERT_EQ(capture->starts.size(), 1);
    EXPECT_EQ(capture->starts[0].target, QStringLiteral("display:1"));
    EXPECT_EQ(capture->starts[0].fps, 60);
    EXPECT_TRUE(capture->starts[0].audio);
    ASSERT_EQ(sending.size(), 1);
    EXPECT_TRUE(sending[0][0].toBool());
    const SenderStatus status = core->status();
    EXPECT_TRUE(status.sending);
    EXPECT_EQ(status.receivers, 0);
    EXPECT_EQ(status.fps, 0.0);
    EXPECT_EQ(status.mbps, 0.0);

    // Starting while already sending is a restart: streamRestarted is emitted, and sendingChanged
    // stays at one because the state did not change.
    ASSERT_TRUE(core->startSending());
    EXPECT_EQ(restarted.size(), 1);
    EXPECT_EQ(sending.size(), 1);

    core->stopSending();
    EXPECT_FALSE(core->isSending());
    EXPECT_FALSE(capture->running);
    EXPECT_EQ(core->omtPort(), 0);
    ASSERT_EQ(sending.size(), 2);
    EXPECT_FALSE(sending[1][0].toBool());
    EXPECT_FALSE(core->status().sending);

    core->stopSending(); // nothing more happens
    EXPECT_EQ(sending.size(), 2);
}

TEST_F(SenderCoreTest, FailuresCarryTheirReasons)
{
    QSignalSpy sending(core.get(), &SenderCore::sendingChanged);
    // The capture's own error text has to reach the caller unchanged, and no signal is sent for a
    // start that never succeeded.
    capture->failNextStart = QStringLiteral("window not found: Editor");
    QString error;
    EXPECT_FALSE(core->startSending(&error));
    EXPECT_EQ(error, QStringLiteral("window not found: Editor"));
    EXPECT_FALSE(core->isSending());
    EXPECT_EQ(sending.size(), 0);

    QTcpServer taken;
    // The port range is narrowed to a single port that this server already holds, so no free one
    // can be found.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
    core->setNetwork(QHostAddress::LocalHost, taken.serverPort(), taken.serverPort(), false);
    EXPECT_FALSE(core->startSending(&error));
    // Both places of %1 take the same number, so port 40000 would read "no free port in
    // 40000-40000".
    EXPECT_EQ(error, QStringLiteral("no free port in %1-%1").arg(taken.serverPort()));

    // A failed restart ends the stream and says so.
    core->setNetwork(QHostAddress::LocalHost, 0, 0, false);
    ASSERT_TRUE(core->startSending());
    capture->failNextStart = QStringLiteral("display 3 not found");
    EXPECT_FALSE(core->startSending(&error));
    EXPECT_EQ(error, QStringLiteral("display 3 not found"));
    // The first signal is the successful start, the second one, false, comes from the failed
    // restart. The two earlier failures added none.
    ASSERT_EQ(sending.size(), 2);
    EXPECT_FALSE(sending.last()[0].toBool());
}

TEST_F(SenderCoreTest, PreviewCaptureFollowsTheStateTable)
{
    core->setPreviewWanted(true);
    EXPECT_TRUE(core->isPreviewRunning());
    ASSERT_EQ(capture->starts.size(), 1);
    // The preview captures at 2 frames per second and without sound, which sets it apart from a
    // sending start in the recorded list.
    EXPECT_EQ(capture->starts[0].fps, 2);
    EXPECT_FALSE(capture->starts[0].audio);

    // The preview moves with the target while not sending.
    SenderSettings settings = core->settings();
    settings.target = targetFromString("region:0:10,10,200,100");
    core->applySettings(settings);
    ASSERT_EQ(capture->starts.size(), 2);
    EXPECT_EQ(capture->starts[1].target, QStringLiteral("region:0:10,10,200,100"));
    EXPECT_EQ(capture->starts[1].fps, 2);

    // The picture must be larger than the region, which reaches to x = 210 and y = 110.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    capture->push(picture);
    const QImage preview = core->previewImage(QSize(100, 100));
    // Fitting 200x100 into 100x100 halves both sides, so the height becomes 50.
    EXPECT_EQ(preview.size(), QSize(100, 50)); // the 200x100 region, fitted
    EXPECT_EQ(preview.pixel(50, 25), qRgb(0, 0, 255));

    // Sending takes the capture over from the preview, now at the default 30 frames per second.
    ASSERT_TRUE(core->startSending());
    EXPECT_FALSE(core->isPreviewRunning());
    EXPECT_EQ(capture->starts.last().fps, 30);
    core->setPreviewWanted(false);
    core->setPreviewWanted(true); // while sending: no capture of its own
    EXPECT_FALSE(core->isPreviewRunning());
    // Two preview starts and one sending start; switching the preview off and on in between adds
    // none.
    EXPECT_EQ(capture->starts.size(), 3);

    // The preview is still wanted, so it resumes by itself when sending ends.
    core->stopSending();
    EXPECT_TRUE(core->isPreviewRunning());
    EXPECT_EQ(capture->starts.last().fps, 2);
    EXPECT_TRUE(core->previewImage(QSize(100, 100)).isNull()); // cleared with the stop

    core->setPreviewWanted(false);
    EXPECT_FALSE(core->isPreviewRunning());
    EXPECT_FALSE(capture->running);
}

TEST_F(SenderCoreTest, SettingsChangesRestartOnlyWhenTheStreamDiffers)
{
    ASSERT_TRUE(core->startSending());
    // The spies are created after the start, so its own signal is not counted below.
    QSignalSpy sending(core.get(), &SenderCore::sendingChanged);
    QSignalSpy restarted(core.get(), &SenderCore::streamRestarted);
    const qsizetype startsBefore = capture->starts.size();

    SenderSettings settings = core->settings();
    settings.fullHd = !settings.fullHd;
    settings.resume = true;
    settings.language = QStringLiteral("de");
    // The name was empty until now, so writing the default name out in full changes the setting
    // but not what receivers see. None of the four changes so far may restart the capture.
    settings.name = effectiveSourceName(settings); // same effective name
    core->applySettings(settings);
    EXPECT_EQ(capture->starts.size(), startsBefore);
    EXPECT_EQ(restarted.size(), 0);
    EXPECT_EQ(sending.size(), 0);

    settings.fps = 60;
    core->applySettings(settings);
    EXPECT_EQ(restarted.size(), 1);
    EXPECT_EQ(capture->starts.last().fps, 60);

    // The receiving computer is part of what is announced, so a change restarts the stream
    // although the picture stays the same.
    settings.orvaOnly = QStringLiteral("studio");
    core->applySettings(settings);
    EXPECT_EQ(restarted.size(), 2);
    EXPECT_EQ(sending.size(), 0);
    EXPECT_TRUE(core->isSending());
}

TEST_F(SenderCoreTest, NamesBeforeAndWhileSending)
{
    SenderSettings settings;
    settings.name = QStringLiteral("  Slides ");
    settings.name = settings.name.trimmed();
    core->applySettings(settings);
    // The OMT name joins the short host name and the source name, and follows the settings even
    // before sending starts.
    EXPECT_EQ(core->omtName(), vamu::omt::omtSourceName(shortHostName(), QStringLiteral("Slides")));
    ASSERT_TRUE(core->startSending());
    EXPECT_EQ(core->sendingName(), core->omtName());
}

TEST_F(SenderCoreTest, PumpSendsTheLatestPictureOnlyToVideoSubscribers)
{
    SenderSettings settings;
    settings.fps = 60;
    core->applySettings(settings);
    ASSERT_TRUE(core->startSending());

    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // One picture is pushed in the whole test; later frames can come only from the pump repeating
    // it.
    capture->push(picture);

    TestReceiver client;
    ASSERT_TRUE(client.connectTo(core->omtPort()));
    // This first subscription asks for metadata only, so a wait of 300 ms must bring no video and
    // leave the frame counter at 0.
    client.send(QString::fromLatin1(vamu::omt::kSubscribeMetadataText));
    // Connected but not subscribed to video: nothing is encoded.
    EXPECT_FALSE(client.nextFrameOfType(vamu::omt::OmtFrameType::Video, 300));
    EXPECT_EQ(core->omtSender().stats().videoFrames, 0);

    client.send(QString::fromLatin1(vamu::omt::kSubscribeVideoText));
    // One picture from the capture, re-sent at the pump's rate while the capture stalls,
    // each stamped with the start of its own interval: whole 1/60 s steps of 100 ns ticks.
    qint64 lastStamp = -1;
    for (int i = 0; i < 10; ++i) {
        const auto video = client.nextFrameOfType(vamu::omt::OmtFrameType::Video);
        ASSERT_TRUE(video) << "picture " << i << " " << client.streamError().toStdString();
        EXPECT_EQ(video->video.width, 320);
        EXPECT_EQ(video->video.height, 180);
        if (lastStamp >= 0) {
            const qint64 step = video->timestamp - lastStamp;
            // Adding half a second's worth of ticks before dividing rounds to the nearest
            // interval. A step of 333333 gives (19999980 + 5000000) / 10000000 = 2 intervals.
            const qint64 intervals = (step * 60 + 5'000'000) / 10'000'000;
            EXPECT_GE(intervals, 1) << "picture " << i;
            // One interval is 166666.67 ticks, so integer stamps may be off by one. More than one
            // interval is accepted, because the pump may skip a turn on a busy machine.
            EXPECT_LE(std::abs(step - intervals * 10'000'000 / 60), 1) << "picture " << i << " step " << step;
        }
        lastStamp = video->timestamp;
    }
    // ... without encoding it again.
    EXPECT_EQ(core->omtSender().stats().videoEncodes, 1);

    // The receiver's tally shows in the status.
    client.send(vamu::omt::tallyText({false, true}));
    // The tally travels over the socket, so the status is polled until it arrives. The second
    // flag, true, shows as onProgram, the first as onPreview.
    ASSERT_TRUE(waitUntil([&] { return core->status().onProgram; }));
    const SenderStatus status = core->status();
    EXPECT_EQ(status.receivers, 1);
    EXPECT_EQ(status.frameSize, QSize(320, 180));
    EXPECT_FALSE(status.onPreview);
}

TEST_F(SenderCoreTest, ReceivingComputerGoesIntoTheRegistration)
{
    // Returns the first known source with a port, or nothing. The discovery object is shared by
    // the whole process.
    const auto findRegistration = [] {
        for (const vamu::omt::OmtSourceInfo &source : vamu::omt::OmtDiscovery::instance()->sources())
            if (source.port != 0)
                return std::optional(source);
        return std::optional<vamu::omt::OmtSourceInfo>();
    };
    // The last argument turns advertising on, which the fixture leaves off.
    core->setNetwork(QHostAddress::LocalHost, 0, 0, true);

    SenderSettings settings;
    settings.orvaOnly = QStringLiteral("studio");
    core->applySettings(settings);
    ASSERT_TRUE(core->startSending());
    auto registered = findRegistration();
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->port, core->omtPort());
    // The receiving computer's name is registered in upper case beside the source name under "n".
    EXPECT_EQ(registered->txt, (QMap<QString, QString>{{"orva", "STUDIO"}, {"n", core->omtName()}}));

    settings.orvaOnly.clear();
    core->applySettings(settings);
    registered = findRegistration();
    ASSERT_TRUE(registered);
    // With no receiving computer set, the "orva" key disappears altogether instead of staying with
    // an empty value.
    EXPECT_EQ(registered->txt, (QMap<QString, QString>{{"n", core->omtName()}}));

    core->stopSending();
    EXPECT_FALSE(findRegistration());
}
