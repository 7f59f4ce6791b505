#include "sender/capture/QtCapture.h"
#include "sender/core/SenderCore.h"
#include "tests/common/OmtTestReceiver.h"
#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtSender.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace orva::sender;

// A screen where nothing moves still reaches the receiver at the full frame rate, while
// the sender encodes nothing new; without a receiver the screen is not even grabbed.
TEST(StaticScreenSend, FullRateWithoutEncodingAgainAndNoGrabsWithoutReceivers)
{
    SenderCore core(std::make_unique<QtCapture>());
    core.setNetwork(QHostAddress::LocalHost, 0, 0, false);
    SenderSettings settings;
    settings.fps = 30;
    // Away from the window manager's clock, which changes now and then.
    settings.target = targetFromString(QStringLiteral("region:0:0,0,800,600"));
    core.applySettings(settings);
    QString error;
    ASSERT_TRUE(core.startSending(&error)) << error.toStdString();
    // No receiver yet, and no preview wanted: nothing is grabbed.
    QThread::msleep(300);
    EXPECT_FALSE(core.latestFrameCopy().hasPicture());

    TestReceiver client;
    ASSERT_TRUE(client.connectTo(core.omtPort()));
    client.send(QString::fromLatin1(vamu::omt::kSubscribeVideoText));
    const auto first = client.nextFrameOfType(vamu::omt::OmtFrameType::Video);
    ASSERT_TRUE(first) << client.streamError().toStdString();
    EXPECT_EQ(first->video.width, 800);
    EXPECT_EQ(first->video.height, 600);
    // Let the first pictures settle (the cursor appearing, say).
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(client.nextFrameOfType(vamu::omt::OmtFrameType::Video));

    const qint64 encodesBefore = core.omtSender().stats().videoEncodes;
    QElapsedTimer timer;
    timer.start();
    int frames = 0;
    while (timer.elapsed() < 2000)
        if (client.nextFrameOfType(vamu::omt::OmtFrameType::Video, 500))
            ++frames;
    // 30 a second; generous for a busy machine.
    EXPECT_GE(frames, 45);
    EXPECT_LE(core.omtSender().stats().videoEncodes - encodesBefore, 1);
    core.stopSending();
}
