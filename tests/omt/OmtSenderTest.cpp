/*
 * Checks OmtSender from the receiving end: test receivers connect over loopback, subscribe by
 * sending metadata texts and examine the frames that come back, while the sender's counters,
 * statistics and signals are read in the test process. Texts take effect some time after they are
 * sent, so the tests poll a counter with waitUntil() before they send a frame that depends on it.
 * Where a text changes no counter, a subscription sent after it serves as a marker, since texts
 * are read in order. RawReceiver reads only when called, on the calling thread, which lets a test
 * build up a backlog or drain a connection on a separate thread.
 */
#include "vamu/omt/OmtDiscovery.h"
#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtSender.h"

#include "tests/omt/QtPrinters.h"
#include "tests/omt/TestPictures.h"
#include "tests/common/OmtTestReceiver.h"
#include "tests/common/RawSocket.h"
#include "OrvaVersion.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTcpServer>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace vamu::omt;

namespace {

const QString kInfo = QStringLiteral(R"(<OMTInfo ProductName="ORVA Riradi Dezuro" Manufacturer="ORVA" Version="%1" />)")
                          .arg(QLatin1String(orva::kVersion));

OmtSenderConfig loopbackConfig()
{
    return loopbackSenderConfig(QStringLiteral("Test"));
}

// Collects warnings from any thread.
class WarningCapture
{
public:
    // The message handler belongs to the whole process and s_current holds one object, so only one
    // capture may exist at a time.
    WarningCapture()
    {
        // Set before the handler is installed; handle() drops messages while the pointer is null.
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningCapture::handle);
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList warnings() const
    {
        // Other threads may append while the test reads, so the list is copied under the lock.
        QMutexLocker lock(&m_lock);
        return m_warnings;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Nothing is handed on to the previous handler: while a capture exists, messages of other
        // types are dropped and warnings go only into the list.
        if (type != QtWarningMsg || !s_current)
            return;
        QMutexLocker lock(&s_current->m_lock);
        s_current->m_warnings.append(message);
    }

    static inline WarningCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_lock;
    QStringList m_warnings;
};

// A receiver on a plain socket that reads only when told; with a tiny receive window its
// backlog builds up on the sender's side as soon as it stops reading.
class RawReceiver
{
public:
    bool connectTo(quint16 port, int receiveWindow = 0) { return m_socket.connectToLoopback(port, receiveWindow); }
    // Returns void because the ASSERT macros need that. A short write records a failure and leaves
    // this function, but the calling test carries on.
    void send(const QString &text)
    {
        const QByteArray frame = buildMetadataFrame(text, 0);
        ASSERT_EQ(m_socket.send(frame.constData(), frame.size()), frame.size());
    }
    // Reads until `count` frames of `type` came, or nothing arrives for a while.
    std::vector<OmtFrame> readFrames(OmtFrameType type, qint64 count, QString *streamError)
    {
        std::vector<OmtFrame> frames;
        // Holds incomplete frames between reads. It lives for one call only, so bytes read past
        // the last whole frame are lost to a second call; each test calls readFrames() once per
        // receiver.
        OmtReceiveBuffer buffer;
        char chunk[65536];
        while (qint64(frames.size()) < count) {
            // Zero or less ends the reading without a failure of its own, so the caller has to
            // check how many frames it got.
            const qint64 got = m_socket.receive(chunk, sizeof chunk, 5000);
            if (got <= 0)
                break;
            buffer.append(chunk, got);
            OmtFrame frame;
            // One chunk can finish several frames or none. All finished ones are taken, so the
            // result may hold more than `count`; frames of other types, such as the greeting, are
            // skipped.
            while (buffer.nextFrame(frame)) {
                if (OmtFrameType(frame.type) == type)
                    frames.push_back(frame);
            }
        }
        *streamError = buffer.error();
        return frames;
    }

private:
    orva::testing::RawSocket m_socket;
};

// Holds `count` consecutive loopback ports found free, so tests never depend on which
// ports the machine happens to use.
std::vector<std::unique_ptr<QTcpServer>> holdConsecutivePorts(int count)
{
    // A neighbouring port may be in use by another program. A failed attempt closes its servers as
    // `held` goes out of scope, and the next one starts from a new port picked by the system.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<std::unique_ptr<QTcpServer>> held;
        held.push_back(std::make_unique<QTcpServer>());
        if (!held[0]->listen(QHostAddress::LocalHost, 0))
            continue;
        const int first = held[0]->serverPort();
        // Checked before the cast to quint16 below: with a first port of 65535 and a count of 3,
        // the last would be 65537, which wraps to 1.
        bool all = first + count - 1 <= 65535;
        for (int i = 1; all && i < count; ++i) {
            held.push_back(std::make_unique<QTcpServer>());
            all = held.back()->listen(QHostAddress::LocalHost, quint16(first + i));
        }
        if (all)
            return held;
    }
    // An empty list means that no attempt worked; the caller has to check the size before using
    // held[0].
    return {};
}

// One tallyChanged signal. Events are kept in order, so a test can compare the whole sequence and
// notice a repeated or missing one.
struct TallyEvent
{
    bool preview;
    bool program;
    friend bool operator==(const TallyEvent &, const TallyEvent &) = default;
};

class OmtSenderTest : public ::testing::Test
{
protected:
    // On a running sender this is a restart, which drops its receivers; some tests rely on that. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void startSender(const OmtSenderConfig &config = loopbackConfig())
    {
        QString error;
        ASSERT_TRUE(sender.start(config, &error)) << error.toStdString();
        ASSERT_NE(sender.port(), 0);
    }

    // Connects and waits until the sender has seen every text sent.
    void connectReceiver(TestReceiver &receiver, const QStringList &texts, int expectedVideo, int expectedAudio)
    {
        ASSERT_TRUE(receiver.connectTo(sender.port()));
        for (const QString &text : texts)
            receiver.send(text);
        // The expected counts are totals over all connected receivers, so a second video
        // subscriber is awaited with 2. Without the wait, a frame sent right afterwards could come
        // before the subscription is read and miss this receiver.
        ASSERT_TRUE(waitUntil([&] {
            return sender.videoSubscriberCount() == expectedVideo && sender.audioSubscriberCount() == expectedAudio;
        }));
    }

    // Passes on the result of sendVideo(), which is false when nobody subscribes to video or the
    // sender is stopped.
    bool sendPicture(const QImage &picture, qint64 timestamp, int frameRateN = 60, int frameRateD = 1)
    {
        return sender.sendVideo(picture.constBits(), int(picture.bytesPerLine()), picture.width(), picture.height(),
                                false, frameRateN, frameRateD, timestamp);
    }

    OmtSender sender;
};

} // namespace

TEST_F(OmtSenderTest, GreetsEveryReceiverWithInfoThenTally)
{
    startSender();
    TestReceiver receiver;
    ASSERT_TRUE(receiver.connectTo(sender.port()));
    const std::optional<OmtFrame> info = receiver.nextFrame();
    const std::optional<OmtFrame> tally = receiver.nextFrame();
    ASSERT_TRUE(info && tally);
    EXPECT_EQ(metadataText(*info), kInfo);
    EXPECT_EQ(metadataText(*tally), tallyText({false, false}));
    EXPECT_TRUE(waitUntil([&] { return sender.connectionCount() == 1; }));

    // Metadata alone makes a connection but no subscriber: there is nothing to encode.
    receiver.send(QLatin1String(kSubscribeMetadataText));
    const QImage picture = testPicture(64, 48);
    // Reading a metadata subscription changes no counter that could be polled, so a fixed pause
    // gives the sender time to read it.
    QThread::msleep(50);
    EXPECT_EQ(sender.videoSubscriberCount(), 0);
    EXPECT_FALSE(sendPicture(picture, 1));
    EXPECT_FALSE(receiver.nextFrame(200).has_value());
}

TEST_F(OmtSenderTest, RecognisesOnlyExactSubscriptionTexts)
{
    startSender();
    TestReceiver exact;
    connectReceiver(exact, {QLatin1String(kSubscribeVideoText)}, 1, 0);

    // Zero bytes after the text are padding; anything else makes it a different text.
    TestReceiver padded;
    ASSERT_TRUE(padded.connectTo(sender.port()));
    padded.sendRaw(buildMetadataFrame(QByteArray(kSubscribeVideoText) + QByteArray(1, '\0'), 0));
    ASSERT_TRUE(waitUntil([&] { return sender.videoSubscriberCount() == 2; }));

    TestReceiver spaced;
    ASSERT_TRUE(spaced.connectTo(sender.port()));
    spaced.send(QLatin1String(kSubscribeVideoText) + QLatin1Char(' '));
    spaced.send(QStringLiteral(R"(<OMTSubscribe video="true" />)"));
    spaced.send(QLatin1String(kSubscribeAudioText)); // sent last: once it counts, the others were read
    ASSERT_TRUE(waitUntil([&] { return sender.audioSubscriberCount() == 1; }));
    // Two from the earlier receivers. The third one's near misses were read before its audio text
    // and added nothing.
    EXPECT_EQ(sender.videoSubscriberCount(), 2);
    EXPECT_EQ(sender.connectionCount(), 3);
}

TEST_F(OmtSenderTest, CombinesTallyAndTellsMetadataSubscribers)
{
    startSender();
    QObject context;
    std::vector<TallyEvent> events;
    // The queued connection runs the lambda in the test's thread while events are processed, so
    // `events` needs no lock.
    QObject::connect(
        &sender, &OmtSender::tallyChanged, &context,
        [&events](bool preview, bool program) {
            events.push_back({preview, program});
        },
        Qt::QueuedConnection);

    TestReceiver watcher;
    TestReceiver onAir;
    TestReceiver quiet; // never subscribes to metadata
    for (TestReceiver *r : {&watcher, &onAir, &quiet}) {
        ASSERT_TRUE(r->connectTo(sender.port()));
        // Taking the two greeting frames off first means the next frame on each connection can
        // only be a change of tally.
        ASSERT_TRUE(r->nextFrame() && r->nextFrame()); // greeting
    }
    watcher.send(QLatin1String(kSubscribeMetadataText));
    onAir.send(QLatin1String(kSubscribeMetadataText));
    // Not a tally (one equals sign): changes nothing.
    watcher.send(QStringLiteral(R"(<OMTTally Preview="false" Program="true" />)"));
    onAir.send(tallyText({false, true}));

    for (TestReceiver *r : {&watcher, &onAir}) {
        const std::optional<OmtFrame> frame = r->nextFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(metadataText(*frame), tallyText({false, true}));
    }
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
    EXPECT_EQ(sender.tally(), (OmtTally{false, true}));
    EXPECT_FALSE(quiet.nextFrame(200).has_value()) << "the tally goes only to metadata subscribers";

    // A receiver joining now is greeted with the combined tally as it stands.
    TestReceiver late;
    ASSERT_TRUE(late.connectTo(sender.port()));
    ASSERT_TRUE(late.nextFrame());
    const std::optional<OmtFrame> greeting = late.nextFrame();
    ASSERT_TRUE(greeting);
    EXPECT_EQ(metadataText(*greeting), tallyText({false, true}));

    onAir.socket().disconnectFromHost();
    // The watcher's malformed text also asked for program. Had it been accepted, the combined
    // tally would stay on after onAir leaves and this frame would not come.
    const std::optional<OmtFrame> cleared = watcher.nextFrame();
    ASSERT_TRUE(cleared);
    EXPECT_EQ(metadataText(*cleared), tallyText({false, false}));
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
    // One more round delivers a surplus signal if there is one, so the comparison below would show
    // it.
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (std::vector<TallyEvent>{{false, true}, {false, false}}));
    EXPECT_EQ(sender.tally(), (OmtTally{false, false}));
}

TEST_F(OmtSenderTest, SearchesThePortRange)
{
    auto held = holdConsecutivePorts(3);
    ASSERT_EQ(held.size(), 3u);
    const int first = held[0]->serverPort();
    OmtSenderConfig config = loopbackConfig();

    // All taken: the message names the range as configured.
    config.portMin = first;
    // If the system gave 50000, the range is 50000-50002 and all three ports are held by this
    // test, so start() has nothing left to try.
    config.portMax = first + 2;
    QString error;
    EXPECT_FALSE(sender.start(config, &error));
    EXPECT_EQ(error, QStringLiteral("no free port in %1-%2").arg(first).arg(first + 2));

    // Taken ports are skipped.
    held[2]->close();
    startSender(config);
    EXPECT_EQ(sender.port(), first + 2);
    sender.stop();

    // Upside down: only the first port is tried, although the one below is free.
    held[0]->close();
    // With a first port of 50000 the range reads 50001-50000. Port 50001 is still held and 50000
    // is free, so a successful start would mean the bounds had been swapped.
    config.portMin = first + 1;
    config.portMax = first;
    EXPECT_FALSE(sender.start(config, &error));
    EXPECT_EQ(error, QStringLiteral("no free port in %1-%2").arg(first + 1).arg(first));

    // Port 0: the system chooses, and receivers reach it there.
    config.portMin = 0;
    startSender(config);
    TestReceiver receiver;
    ASSERT_TRUE(receiver.connectTo(sender.port()));
    EXPECT_TRUE(receiver.nextFrame().has_value());

    // Ports beyond 65535 do not exist; they must not wrap round to "any port".
    OmtSender beyond;
    // Cut to 16 bits, 65536 is 0, and start() would then succeed on a port chosen by the system.
    config.portMin = 65536;
    config.portMax = 65600;
    EXPECT_FALSE(beyond.start(config, &error));
    EXPECT_EQ(error, QStringLiteral("no free port in 65536-65600"));

    // Not a port-in-use failure: the system's reason comes back.
    OmtSender other;
    config.portMin = 0;
    // This address is from a block reserved for documentation, so the machine is not expected to
    // own it and binding fails whatever the port.
    config.bindAddress = QHostAddress(QStringLiteral("192.0.2.1"));
    EXPECT_FALSE(other.start(config, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.startsWith(QStringLiteral("no free port")));
}

TEST_F(OmtSenderTest, ProtocolErrorDropsOnlyThatReceiver)
{
    startSender();
    WarningCapture warnings;
    TestReceiver good;
    connectReceiver(good, {QLatin1String(kSubscribeVideoText)}, 1, 0);
    TestReceiver bad;
    ASSERT_TRUE(bad.connectTo(sender.port()));
    // Both connections must be counted first; otherwise the count of 1 awaited below could be seen
    // before the bad receiver had even been accepted.
    ASSERT_TRUE(waitUntil([&] { return sender.connectionCount() == 2; }));

    QByteArray broken = buildMetadataFrame(QStringLiteral("x"), 0);
    // The first byte of a frame is its version. The rest stays valid, so the version alone causes
    // the error.
    broken[0] = 2;
    bad.sendRaw(broken);
    EXPECT_TRUE(bad.waitClosed());
    ASSERT_TRUE(waitUntil([&] { return sender.connectionCount() == 1; }));
    EXPECT_TRUE(warnings.warnings().contains(QStringLiteral("OMT sender Test: unsupported OMT version 2")))
        << warnings.warnings().join(QLatin1Char('\n')).toStdString();

    // The video subscriber that was there before the error must still be served.
    ASSERT_TRUE(sendPicture(testPicture(64, 48), 5));
    const std::optional<OmtFrame> frame = good.nextFrameOfType(OmtFrameType::Video);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->timestamp, 5);
}

TEST_F(OmtSenderTest, PreviewReceiversGetThePrefixOfTheSameEncoding)
{
    startSender();
    TestReceiver full;
    connectReceiver(full, {QLatin1String(kSubscribeVideoText)}, 1, 0);
    TestReceiver preview;
    // Texts are read in order: once the subscription counts, the preview setting is in place.
    connectReceiver(preview, {QLatin1String(kPreviewOnText), QLatin1String(kSubscribeVideoText)}, 2, 0);

    // One call serves both receivers, so both frames carry timestamp 777 and their data can be
    // compared byte for byte.
    ASSERT_TRUE(sendPicture(testPicture(640, 360), 777, 30000, 1001));
    const std::optional<OmtFrame> whole = full.nextFrameOfType(OmtFrameType::Video);
    const std::optional<OmtFrame> part = preview.nextFrameOfType(OmtFrameType::Video);
    ASSERT_TRUE(whole && part);
    EXPECT_EQ(whole->timestamp, 777);
    EXPECT_EQ(part->timestamp, 777);
    EXPECT_EQ(whole->video.flags, 0);
    EXPECT_EQ(part->video.flags, OmtVideoFlagPreview);
    EXPECT_EQ(whole->video.codec, kCodecVmx1);
    EXPECT_EQ(whole->video.width, 640);
    EXPECT_EQ(whole->video.height, 360);
    EXPECT_EQ(whole->video.frameRateN, 30000);
    EXPECT_EQ(whole->video.frameRateD, 1001);
    EXPECT_FLOAT_EQ(whole->video.aspectRatio, 640.0f / 360.0f);
    EXPECT_EQ(whole->video.colorSpace, 0);
    // An empty part or a complete copy would also pass startsWith(), so the size must lie strictly
    // between 0 and the full size.
    EXPECT_GT(part->data.size(), 0);
    EXPECT_LT(part->data.size(), whole->data.size());
    EXPECT_TRUE(whole->data.startsWith(part->data));

    // Preview off again: full frames for both.
    preview.send(QLatin1String(kPreviewOffText));
    // Turning the preview off changes no counter. This subscription is sent after it, so once it
    // counts, the switch has been read too.
    preview.send(QLatin1String(kSubscribeAudioText));
    ASSERT_TRUE(waitUntil([&] { return sender.audioSubscriberCount() == 1; }));
    ASSERT_TRUE(sendPicture(testPicture(640, 360), 778));
    const std::optional<OmtFrame> again = preview.nextFrameOfType(OmtFrameType::Video);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->video.flags, 0);
    EXPECT_EQ(again->video.frameRateD, 1);
}

TEST_F(OmtSenderTest, HighestQualityRequestChoosesTheProfile)
{
    // Below 720 rows the high profile writes the short frame header (first byte 1) and the
    // others the extended one (first byte 3), which shows on the wire which profile ran.
    startSender();
    TestReceiver low;
    // Low subscribes first and High second, so the result below does not come from the first
    // request simply staying in force.
    connectReceiver(low, {qualitySettingsText(OmtQualityLow), QLatin1String(kSubscribeVideoText)}, 1, 0);
    TestReceiver high;
    connectReceiver(high, {qualitySettingsText(OmtQualityHigh), QLatin1String(kSubscribeVideoText)}, 2, 0);
    const QImage picture = testPicture(64, 48);

    ASSERT_TRUE(sendPicture(picture, 1));
    std::optional<OmtFrame> frame = low.nextFrameOfType(OmtFrameType::Video);
    ASSERT_TRUE(frame && !frame->data.isEmpty());
    EXPECT_EQ(frame->data.at(0), 1) << "High wins over Low";

    high.socket().disconnectFromHost();
    // The request for High goes away with its connection. Waiting for the count to fall makes sure
    // the next picture is encoded without it.
    ASSERT_TRUE(waitUntil([&] { return sender.videoSubscriberCount() == 1; }));
    ASSERT_TRUE(sendPicture(picture, 2));
    frame = low.nextFrameOfType(OmtFrameType::Video);
    ASSERT_TRUE(frame && !frame->data.isEmpty());
    EXPECT_EQ(frame->data.at(0), 3);

    // A configured quality overrides what receivers ask for.
    OmtSenderConfig config = loopbackConfig();
    config.quality = OmtQualityHigh;
    // The restart drops the receiver called low, so a new one is needed. It asks for no quality,
    // which leaves the configured one as the only source of High.
    startSender(config);
    TestReceiver plain;
    connectReceiver(plain, {QLatin1String(kSubscribeVideoText)}, 1, 0);
    ASSERT_TRUE(sendPicture(picture, 3));
    frame = plain.nextFrameOfType(OmtFrameType::Video);
    ASSERT_TRUE(frame && !frame->data.isEmpty());
    EXPECT_EQ(frame->data.at(0), 1);
}

TEST_F(OmtSenderTest, SoundBlocksAreCheckedAndPacked)
{
    startSender();
    // Room for one sample per channel more than is allowed: 2 x 131072 samples of 4 bytes are
    // exactly 1 MiB, and 131073 make 8 bytes too many.
    std::vector<float> block(2 * 131073, 0.0f);
    EXPECT_FALSE(sender.sendAudio(block.data(), 2, 480, 48000, -1)) << "no audio subscriber yet";

    TestReceiver receiver;
    connectReceiver(receiver, {QLatin1String(kSubscribeAudioText)}, 0, 1);
    struct Refused
    {
        const char *what;
        const float *planes;
        int channels;
        int samples;
        int rate;
    };
    // A subscriber is connected by now and each row breaks a single condition, so a false result
    // comes from that check alone. The row with 33 channels covers 15840 samples, which the block
    // does hold.
    const Refused refused[] = {
        {"no planes", nullptr, 2, 480, 48000},         {"no channels", block.data(), 0, 480, 48000},
        {"33 channels", block.data(), 33, 480, 48000}, {"no samples", block.data(), 2, 0, 48000},
        {"no rate", block.data(), 2, 480, 0},          {"over 1 MiB", block.data(), 2, 131073, 48000},
    };
    for (const Refused &r : refused)
        EXPECT_FALSE(sender.sendAudio(r.planes, r.channels, r.samples, r.rate, -1)) << r.what;

    EXPECT_TRUE(sender.sendAudio(block.data(), 2, 480, 48000, 11)); // silence
    // The planes follow each other at the sample count given in the call, not at half of the
    // buffer: with 480 samples the second channel starts at index 480.
    for (int i = 0; i < 480; ++i)
        block[480 + i] = float(i) / 480.0f; // second channel only
    EXPECT_TRUE(sender.sendAudio(block.data(), 2, 480, 44100, 12));
    // With 131072 samples per channel the ramp written above falls into the first channel, because
    // the second now starts at index 131072.
    EXPECT_TRUE(sender.sendAudio(block.data(), 2, 131072, 48000, 13)) << "exactly 1 MiB";

    std::optional<OmtFrame> frame = receiver.nextFrameOfType(OmtFrameType::Audio);
    ASSERT_TRUE(frame);
    // The first audio frame to arrive is the first accepted block, so the refused calls sent
    // nothing.
    EXPECT_EQ(frame->timestamp, 11);
    // activeChannels has one bit per channel, and a channel of nothing but zeros is left out of
    // the data. Here both are silent, so the mask is 0 and the frame still arrives, without data.
    EXPECT_EQ(frame->audio.activeChannels, 0u);
    EXPECT_TRUE(frame->data.isEmpty());

    frame = receiver.nextFrameOfType(OmtFrameType::Audio);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->audio.codec, kCodecFpa1);
    EXPECT_EQ(frame->audio.sampleRate, 44100);
    EXPECT_EQ(frame->audio.channels, 2);
    EXPECT_EQ(frame->audio.samplesPerChannel, 480);
    // Bit 1 stands for the second channel. Only its plane travels: 1920 bytes instead of 3840 for
    // both.
    EXPECT_EQ(frame->audio.activeChannels, 2u);
    EXPECT_EQ(frame->data, QByteArray(reinterpret_cast<const char *>(block.data() + 480), 480 * 4));

    frame = receiver.nextFrameOfType(OmtFrameType::Audio);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->timestamp, 13);
    EXPECT_EQ(frame->audio.samplesPerChannel, 131072);
}

// Runs the same backlog test once for pictures and once for sound; the parameter selects the
// subscription, the send call and the counter.
class SenderBacklogTest : public OmtSenderTest, public ::testing::WithParamInterface<OmtFrameType>
{};

TEST_P(SenderBacklogTest, SlowReceiverLosesWholeFramesOthersGetAll)
{
    const bool video = GetParam() == OmtFrameType::Video;
    const QString subscription = QLatin1String(video ? kSubscribeVideoText : kSubscribeAudioText);
    startSender();
    TestReceiver fast;
    connectReceiver(fast, {subscription}, video ? 1 : 0, video ? 0 : 1);
    RawReceiver slow;
    // The tiny receive window and the fact that nothing is read until the end make the data pile
    // up on the sender's side.
    ASSERT_TRUE(slow.connectTo(sender.port(), 4096));
    slow.send(subscription);
    // Adding the two counters gives 2 for either parameter, as both receivers subscribe to the
    // same type.
    ASSERT_TRUE(waitUntil([&] { return sender.videoSubscriberCount() + sender.audioSubscriberCount() == 2; }));

    // Noise compresses badly, so every picture is large and the backlog fills within the frames
    // sent here.
    const QImage picture = noisePicture(640, 360);
    std::vector<float> sound(2 * 65536);
    // The ramp leaves neither channel silent, so each block carries both planes: 512 KiB, or 40
    // MiB over 80 blocks.
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = float(i % 100) / 100.0f;

    // Enough data to fill the kernel's socket buffers on both ends and then the backlog.
    const int frames = video ? 160 : 80;
    for (int i = 0; i < frames; ++i) {
        const bool sent = video ? sendPicture(picture, i) : sender.sendAudio(sound.data(), 2, 65536, 48000, i);
        ASSERT_TRUE(sent) << i;
        // The fast receiver reads every frame before the next is sent, so it never backs up.
        const std::optional<OmtFrame> frame = fast.nextFrameOfType(GetParam());
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame->timestamp, i);
    }
    // The counter may lag behind the last send. It counts each frame once, not once per receiver,
    // so it ends at `frames` although two receivers are connected.
    ASSERT_TRUE(waitUntil([&] {
        const OmtSenderStats s = sender.stats();
        return (video ? s.videoFrames : s.audioFrames) == frames;
    }));
    const OmtSenderStats stats = sender.stats();
    // Some frames must be lost, or the backlog was never full, and some must get through, or there
    // is nothing to check below.
    EXPECT_GT(stats.droppedFrames, 0);
    EXPECT_LT(stats.droppedFrames, frames);

    // What the slow receiver did get is a sound stream of whole frames, in order, with
    // exactly the frames that were not counted as dropped.
    QString streamError;
    // If 30 of 160 pictures were dropped, exactly 130 must be waiting here. A frame cut short
    // would show up as a stream error or a wrong count.
    const std::vector<OmtFrame> got = slow.readFrames(GetParam(), frames - stats.droppedFrames, &streamError);
    EXPECT_TRUE(streamError.isEmpty()) << streamError.toStdString();
    ASSERT_EQ(qint64(got.size()), frames - stats.droppedFrames);
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_LT(got[i - 1].timestamp, got[i].timestamp);
    // The first frame met an empty backlog, so it cannot be among the dropped ones.
    EXPECT_EQ(got.front().timestamp, 0);
}

// The returned word becomes part of the test's name, in place of the default index.
INSTANTIATE_TEST_SUITE_P(VideoAndAudio, SenderBacklogTest, ::testing::Values(OmtFrameType::Video, OmtFrameType::Audio),
                         [](const auto &param) { return param.param == OmtFrameType::Video ? "Video" : "Audio"; });

TEST_F(OmtSenderTest, StopUnderLoadEndsEverySend)
{
    startSender();
    // A reader on its own thread keeps the connection drained until the sender drops it.
    RawReceiver reader;
    ASSERT_TRUE(reader.connectTo(sender.port()));
    reader.send(QLatin1String(kSubscribeVideoText));
    reader.send(QLatin1String(kSubscribeAudioText));
    ASSERT_TRUE(waitUntil([&] { return sender.videoSubscriberCount() == 1; }));
    std::atomic<qint64> videoFramesRead{0};
    std::thread readerThread([&] {
        QString ignored;
        // The count is far out of reach, so the reading ends when the connection closes or stays
        // quiet for five seconds. The result is used only after the thread has been joined.
        videoFramesRead = qint64(reader.readFrames(OmtFrameType::Video, 1 << 30, &ignored).size());
    });

    std::atomic<bool> stopReturned{false};
    std::atomic<bool> quit{false};
    std::atomic<int> sentAfterStop{0};
    std::atomic<int> videoSent{0};
    std::atomic<int> audioSent{0};
    const QImage picture = testPicture(64, 48);
    std::thread pump([&] {
        for (qint64 i = 0; !quit; ++i) {
            // Read before the send: a call already under way when stop() returns may still report
            // success, but one that starts afterwards must not.
            const bool after = stopReturned;
            if (sendPicture(picture, i)) {
                ++videoSent;
                sentAfterStop += after ? 1 : 0;
            }
            QThread::usleep(500);
        }
    });
    std::thread audio([&] {
        std::vector<float> block(2 * 480, 0.25f);
        while (!quit) {
            const bool after = stopReturned;
            if (sender.sendAudio(block.data(), 2, 480, 48000, -1)) {
                ++audioSent;
                sentAfterStop += after ? 1 : 0;
            }
            QThread::usleep(500);
        }
    });

    // EXPECT and not ASSERT: leaving the test here would destroy running std::thread objects,
    // which ends the whole program. The wait makes sure both loops are sending when stop() is
    // called.
    EXPECT_TRUE(waitUntil([&] { return videoSent > 50 && audioSent > 50; }));
    sender.stop();
    stopReturned = true;
    // stop() keeps the statistics, so this snapshot can be compared with a later one.
    const OmtSenderStats atStop = sender.stats();
    // Both loops go on calling the stopped sender for a while, which gives a late frame the chance
    // to show up in the counters.
    QThread::msleep(100);
    quit = true;
    pump.join();
    audio.join();
    readerThread.join();

    EXPECT_EQ(sentAfterStop, 0);
    const OmtSenderStats later = sender.stats();
    EXPECT_EQ(later.videoFrames, atStop.videoFrames);
    EXPECT_EQ(later.audioFrames, atStop.audioFrames);
    EXPECT_EQ(later.bytesSent, atStop.bytesSent);
    // At most, not equal: frames already counted may still be lost when the connection is dropped.
    EXPECT_LE(videoFramesRead, atStop.videoFrames);
    EXPECT_GT(videoFramesRead, 0);
    EXPECT_EQ(sender.connectionCount(), 0);
}

TEST_F(OmtSenderTest, StopReportsAndRestartDropsReceivers)
{
    QObject context;
    std::vector<int> counts;
    QObject::connect(
        &sender, &OmtSender::connectionsChanged, &context, [&counts](int n) { counts.push_back(n); },
        Qt::QueuedConnection);
    sender.stop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(counts.empty()) << "stopping a stopped sender says nothing";

    startSender();
    sender.stop();
    QCoreApplication::processEvents();
    // Stopping a running sender reports 0 exactly once, even if no receiver had ever connected.
    EXPECT_EQ(counts, std::vector<int>{0});
    EXPECT_FALSE(sendPicture(testPicture(64, 48), 0));

    startSender();
    TestReceiver receiver;
    connectReceiver(receiver, {QLatin1String(kSubscribeVideoText)}, 1, 0);
    ASSERT_TRUE(sendPicture(testPicture(64, 48), 0));
    ASSERT_TRUE(waitUntil([&] { return sender.stats().videoFrames == 1; }));
    // Starting again without stop() has to close the old connections and forget their
    // subscriptions.
    startSender();
    EXPECT_TRUE(receiver.waitClosed());
    EXPECT_EQ(sender.videoSubscriberCount(), 0);
    EXPECT_EQ(sender.stats().videoFrames, 0) << "statistics start again with every start";
}

TEST_F(OmtSenderTest, AdvertisesUnderTheFullName)
{
    // No reachable bus: the registry keeps its records but nothing is published anywhere.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orva-test-bus");
    OmtSenderConfig config = loopbackConfig();
    config.advertise = true;
    config.txt.insert(QStringLiteral("orva"), QStringLiteral("STUDIO"));
    startSender(config);
    EXPECT_EQ(sender.fullName(), QStringLiteral("HOST (Test)"));

    // Searches by port because the registry is shared by the whole process. The port is read on
    // each call, so the same lambda finds the source again after the restart.
    auto findSource = [this] {
        for (const OmtSourceInfo &source : OmtDiscovery::instance()->sources()) {
            if (source.port == sender.port())
                return std::optional<OmtSourceInfo>(source);
        }
        return std::optional<OmtSourceInfo>();
    };
    std::optional<OmtSourceInfo> source = findSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->fullName, QStringLiteral("HOST (Test)"));
    // Without an entry of its own in the configuration, "n" is filled with the full name.
    EXPECT_EQ(source->txt.value(QStringLiteral("n")), QStringLiteral("HOST (Test)"));
    EXPECT_EQ(source->txt.value(QStringLiteral("orva")), QStringLiteral("STUDIO"));

    config.txt.insert(QStringLiteral("n"), QStringLiteral("Given"));
    config.name.clear();
    startSender(config);
    // An empty name falls back to ORVA inside the brackets, while the host part stays the same.
    EXPECT_EQ(sender.fullName(), QStringLiteral("HOST (ORVA)"));
    source = findSource();
    ASSERT_TRUE(source);
    // An "n" given in the configuration wins over the full name.
    EXPECT_EQ(source->txt.value(QStringLiteral("n")), QStringLiteral("Given"));

    // Saved first, as the sender is not asked for its port again once it has stopped.
    const quint16 port = sender.port();
    sender.stop();
    for (const OmtSourceInfo &s : OmtDiscovery::instance()->sources())
        EXPECT_NE(s.port, port) << "stopping withdraws the source";
}
