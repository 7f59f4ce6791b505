#include "vamu/platform/audio/LoopbackCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace vamu::platform;

// Whatever the system's audio can do (Wine's often nothing), opening is bounded, and a
// failure says in words why, with the code beside them; a capture that opens stops and
// starts again cleanly.
TEST(WasapiLoopback, OpensOrSaysWhyInWords)
{
    // What the layer logs on the way (which loopback it tried) shows with the test's output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        std::printf("log: %s\n", message.toUtf8().constData());
    });
    auto capture = createLoopbackCapture();
    ASSERT_TRUE(capture);
    EXPECT_FALSE(loopbackDescription().isEmpty());
    std::atomic<int> frames{0};
    for (int round = 0; round < 2; ++round) {
        QString error;
        QElapsedTimer timer;
        timer.start();
        const bool started = capture->start(
            LoopbackMode::ExcludeProcessTree, quint32(QCoreApplication::applicationPid()),
            [&](const float *, int n) { frames += n; }, &error);
        EXPECT_LT(timer.elapsed(), 20000);
        std::printf("round %d: %s in %lld ms (%s)%s%s\n", round, started ? "capturing" : "no capture",
                    qint64(timer.elapsed()), loopbackDescription().toUtf8().constData(), error.isEmpty() ? "" : ": ",
                    error.toUtf8().constData());
        if (!started) {
            ASSERT_FALSE(error.isEmpty());
            // Words besides the code: letters remain once the code is taken out.
            QString words = error;
            words.remove(QRegularExpression(QStringLiteral("0x[0-9a-f]{8}")));
            EXPECT_TRUE(std::any_of(words.cbegin(), words.cend(), [](QChar c) { return c.isLetter(); }))
                << error.toStdString();
            continue;
        }
        QThread::msleep(500);
        EXPECT_TRUE(capture->note().isEmpty()) << capture->note().toStdString();
    }
    capture->stop();
    capture->stop();
    std::printf("frames heard: %d\n", frames.load());
}
