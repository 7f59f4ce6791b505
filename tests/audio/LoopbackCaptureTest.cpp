/*
 * Plays tones of known pitch and level into a PulseAudio server started for each test and judges
 * the loopback capture by the samples its callback delivers. The callback stores them in a Heard
 * while the test polls the same object, so a mutex guards them. The capture has to follow a new
 * default output and to come back after the server was stopped, telling the loss in its note. The
 * last two tests need no server: one looks for it where none is, the other checks the
 * deinterleaver alone.
 */
#include "sender/capture/AudioDeinterleaver.h"
#include "tests/common/PulseAudioServer.h"
#include "vamu/platform/audio/LoopbackCapture.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vamu::platform;
using orva::testing::PulseAudioServer;

namespace {

// What a capture heard: the left channel, and whether right ever differed from it.
class Heard
{
public:
    LoopbackCallback callback()
    {
        // The returned function keeps a pointer to this object, which has to outlive the last
        // call. Samples come interleaved, left before right.
        return [this](const float *samples, int frames) {
            QMutexLocker lock(&m_lock);
            for (int i = 0; i < frames; ++i) {
                m_left.push_back(samples[2 * i]);
                m_channelsDiffer |= std::fabs(samples[2 * i] - samples[2 * i + 1]) > 0.01f; // above the player's dither
            }
        };
    }
    // Forgets the samples only: once the channels differed, channelsDiffer stays true.
    void clear()
    {
        QMutexLocker lock(&m_lock);
        m_left.clear();
    }
    // Frequency (rising zero crossings a second) and peak of the loud part heard so far.
    bool waitForTone(double *hertz, float *peak, int timeoutMs = 8000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            QThread::msleep(100);
            // Locked after the sleep and released at the end of each turn, so the capture can
            // append between two looks.
            QMutexLocker lock(&m_lock);
            // Half a second of sound above a whisper.
            std::vector<float> loud;
            // Quiet samples are skipped only until the first one above 0.05. After that all are
            // kept, since a wave without its samples near zero would give a wrong count of
            // crossings.
            for (float sample : m_left)
                if (!loud.empty() || std::fabs(sample) > 0.05f)
                    loud.push_back(sample);
            if (loud.size() < 24000)
                continue;
            // Cut to exactly half a second at 48 kHz, so that twice the rises is the number per
            // second: 440 Hz gives about 220 rises. One rise more or less moves the result by 2
            // Hz.
            loud.resize(24000);
            int rises = 0;
            *peak = 0.0f;
            for (size_t i = 1; i < loud.size(); ++i) {
                rises += loud[i - 1] < 0.0f && loud[i] >= 0.0f;
                *peak = std::max(*peak, std::fabs(loud[i]));
            }
            *hertz = rises * 2.0;
            return true;
        }
        return false;
    }
    bool channelsDiffer()
    {
        QMutexLocker lock(&m_lock);
        return m_channelsDiffer;
    }

private:
    QMutex m_lock;
    std::vector<float> m_left;
    bool m_channelsDiffer = false;
};

class LoopbackWithServer : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString reason = PulseAudioServer::unavailableReason();
        if (!reason.isEmpty()) {
            // Where the server is required its absence is a failure, elsewhere a skip. Either way
            // the test body does not run.
            if (PulseAudioServer::isRequired())
                FAIL() << reason.toStdString();
            GTEST_SKIP() << reason.toStdString();
        }
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
    }

    PulseAudioServer server;
};

} // namespace

TEST_F(LoopbackWithServer, ToneInTheDefaultOutputIsHeardAndFollowsANewDefault)
{
    auto capture = createLoopbackCapture();
    ASSERT_TRUE(capture);
    Heard heard;
    QString error;
    ASSERT_TRUE(capture->start(LoopbackMode::ExcludeProcessTree, 1, heard.callback(), &error)) << error.toStdString();

    ASSERT_TRUE(server.playTone(440, 0.5, 3, &error)) << error.toStdString();
    double hertz = 0;
    float peak = 0;
    ASSERT_TRUE(heard.waitForTone(&hertz, &peak));
    EXPECT_NEAR(hertz, 440, 6);
    EXPECT_NEAR(peak, 0.5, 0.05);
    EXPECT_FALSE(heard.channelsDiffer());

    // The user picks another output: the capture moves to it.
    ASSERT_TRUE(server.switchDefaultSink(QStringLiteral("second"), &error)) << error.toStdString();
    QThread::msleep(300);
    // Drops the first tone, which waitForTone would otherwise find and measure again.
    heard.clear();
    ASSERT_TRUE(server.playTone(1000, 0.25, 3, &error)) << error.toStdString();
    ASSERT_TRUE(heard.waitForTone(&hertz, &peak));
    EXPECT_NEAR(hertz, 1000, 10);
    EXPECT_NEAR(peak, 0.25, 0.04);
    EXPECT_EQ(capture->note(), "");

    capture->stop();
    capture->stop();
}

TEST_F(LoopbackWithServer, SoundServerRestartedUnderTheCaptureIsRejoinedAndSaidMeanwhile)
{
    auto capture = createLoopbackCapture();
    ASSERT_TRUE(capture);
    Heard heard;
    QString error;
    ASSERT_TRUE(capture->start(LoopbackMode::ExcludeProcessTree, 1, heard.callback(), &error)) << error.toStdString();
    ASSERT_TRUE(server.playTone(440, 0.5, 2, &error)) << error.toStdString();
    double hertz = 0;
    float peak = 0;
    ASSERT_TRUE(heard.waitForTone(&hertz, &peak));

    // The second round shows that a capture which has rejoined once can do it again.
    for (int round = 0; round < 2; ++round) {
        server.stopDaemon();
        const QString lost = QString::fromUtf8(
            "사운드 서버와의 연결이 끊어졌습니다 (사운드 서버가 멈췄습니다). 다시 연결하는 중…");
        QElapsedTimer told;
        told.start();
        while (capture->note() != lost && told.elapsed() < 5000)
            QThread::msleep(20);
        EXPECT_EQ(capture->note(), lost) << "round " << round;
        // Long enough for tries against the absent server to fail and back off.
        QThread::msleep(1500);
        EXPECT_EQ(capture->note(), lost) << "a refused try keeps the cause";

        ASSERT_TRUE(server.startDaemonAgain(&error)) << error.toStdString();
        // Both rounds play 660 Hz, so without this the second could pass on samples left from the
        // first.
        heard.clear();
        ASSERT_TRUE(server.playTone(660, 0.5, 6, &error)) << error.toStdString();
        ASSERT_TRUE(heard.waitForTone(&hertz, &peak)) << "round " << round;
        EXPECT_NEAR(hertz, 660, 8);
        EXPECT_EQ(capture->note(), "");
    }
    capture->stop();
}

TEST(LoopbackWithoutServer, NoCaptureAndTheReasonInstead)
{
    QTemporaryDir nowhere;
    const QByteArray previous = qgetenv("PULSE_SERVER");
    // The path lies in a new, empty directory, so no server listens there.
    qputenv("PULSE_SERVER", QByteArray("unix:") + nowhere.path().toLocal8Bit() + "/none");
    EXPECT_EQ(createLoopbackCapture(), nullptr);
    EXPECT_EQ(loopbackDescription(), QString::fromUtf8("시스템 소리를 보내려면 PulseAudio 또는 PipeWire가 필요합니다"));
    // The environment belongs to the whole process, so later tests need it as it was. A null value
    // means the variable was not set at all.
    if (previous.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", previous);
}

TEST(AudioDeinterleaver, PlanarChannelsWithoutAllocatingOnceGrown)
{
    std::vector<float> planar;
    const float *seen = nullptr;
    orva::sender::AudioDeinterleaver deinterleave([&](const float *samples, int channels, int frames, int rate) {
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(rate, 48000);
        planar.assign(samples, samples + channels * frames);
        seen = samples;
    });
    const float block[] = {1, -1, 2, -2, 3, -3};
    deinterleave(block, 3);
    EXPECT_EQ(planar, (std::vector<float>{1, 2, 3, -1, -2, -3}));
    const float *grown = seen;
    deinterleave(block, 2); // smaller blocks reuse the same buffer
    EXPECT_EQ(seen, grown);
    // The right channel starts right after this block's two frames, at index 2, not at index 3
    // where the larger block had it.
    EXPECT_EQ(planar, (std::vector<float>{1, 2, -1, -2}));
}
