#include "vamu/platform/audio/LoopbackCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace vamu::platform;

// Whatever the system's audio can do (Wine's often nothing), opening is bounded, and a
// failure says in words why, with the code beside them; a capture that opens stops and
// starts again cleanly.
TEST(WasapiLoopback, OpensOrSaysWhyInWords)
{
    auto capture = createLoopbackCapture();
    ASSERT_TRUE(capture);
    EXPECT_FALSE(loopbackDescription().isEmpty());
    std::atomic<int> frames{0};
    for (int round = 0; round < 2; ++round) {
        QString error;
        QElapsedTimer timer;
        timer.start();
        const bool started = capture->start(LoopbackMode::ExcludeProcessTree, quint32(QCoreApplication::applicationPid()),
                                            [&](const float *, int n) { frames += n; }, &error);
        EXPECT_LT(timer.elapsed(), 20000);
        std::printf("round %d: %s in %lld ms (%s)%s%s\n", round, started ? "capturing" : "no capture",
                    qint64(timer.elapsed()), qPrintable(loopbackDescription()), error.isEmpty() ? "" : ": ",
                    qPrintable(error));
        if (!started) {
            ASSERT_FALSE(error.isEmpty());
            EXPECT_FALSE(QRegularExpression(QStringLiteral("^\\W*0x[0-9a-f]{8}\\W*$")).match(error).hasMatch())
                << qPrintable(error);
            continue;
        }
        QThread::msleep(500);
        EXPECT_TRUE(capture->note().isEmpty()) << qPrintable(capture->note());
    }
    capture->stop();
    capture->stop();
    std::printf("frames heard: %d\n", frames.load());
}
