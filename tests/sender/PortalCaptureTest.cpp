// The Wayland capture as the sending core drives it, on a headless Wayland desktop that
// changes under it: the media server or the portal's backend restarted, the screen's mode
// switched.
#include "sender/capture/PortalCapture.h"
#include "tests/common/WaylandRig.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

using orva::sender::CapturedFrame;
using orva::sender::CaptureKind;
using orva::sender::CaptureTarget;
using orva::sender::PortalCapture;

namespace {

constexpr int kSettleMs = 15000; // generous: the rig's portal answers in well under a second

class PortalCaptureOnRig : public orva::testing::WaylandRigTest
{
protected:
    void SetUp() override
    {
        WaylandRigTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The restore tokens go to a settings file of the test's own.
        ASSERT_TRUE(settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(rig.busAddress(), kBusName));
        ASSERT_TRUE(bus->isConnected()) << bus->lastError().message().toStdString();
        QString error;
        pattern = rig.showPattern(10, &error); // blinking: the desktop keeps sending pictures
        ASSERT_TRUE(pattern) << error.toStdString();
        capture = std::make_unique<PortalCapture>(*bus);
    }
    void TearDown() override
    {
        capture.reset();
        bus.reset();
        QDBusConnection::disconnectFromBus(kBusName);
        if (pattern) {
            pattern->terminate();
            pattern->waitForFinished(5000);
        }
        WaylandRigTest::TearDown();
    }

    void startCapture(const CaptureTarget &target)
    {
        QString error;
        ASSERT_TRUE(capture->start(
            target, 30, false,
            [this](const CapturedFrame &frame) {
                std::lock_guard lock(mutex);
                ++frames;
                lastSize = frame.image.size();
            },
            {}, &error))
            << error.toStdString();
        ASSERT_TRUE(waitFor([this] { return frameCount() >= 3; })) << capture->note().toStdString();
    }

    // Runs the event loop (the capture's answers come there) until `done` or the time is up.
    static bool waitFor(const std::function<bool()> &done, int timeoutMs = kSettleMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return true;
    }

    int frameCount()
    {
        std::lock_guard lock(mutex);
        return frames;
    }
    QSize frameSize()
    {
        std::lock_guard lock(mutex);
        return lastSize;
    }

    static constexpr const char *kBusName = "portal-capture-rig";
    QTemporaryDir settingsDir;
    std::unique_ptr<QDBusConnection> bus;
    std::unique_ptr<QProcess> pattern;
    std::unique_ptr<PortalCapture> capture;
    std::mutex mutex;
    int frames = 0;
    QSize lastSize;
};

TEST_F(PortalCaptureOnRig, LostStreamIsAStillUntilANewSessionBringsPicturesBack)
{
    using RigPart = orva::testing::WaylandRig::RigPart;
    startCapture({});
    EXPECT_FALSE(capture->pictureIsStill());
    EXPECT_TRUE(capture->note().isEmpty()) << capture->note().toStdString();

    const struct
    {
        const char *name;
        RigPart part;
    } losses[] = {
        {"media server restarted", RigPart::PipeWire},
        {"portal backend restarted (its node removed)", RigPart::PortalBackend},
        {"media server restarted again", RigPart::PipeWire},
    };
    for (const auto &loss : losses) {
        SCOPED_TRACE(loss.name);
        QString error;
        ASSERT_TRUE(rig.restart(loss.part, &error)) << error.toStdString();
        // The loss is seen and said while the new session is on its way.
        ASSERT_TRUE(waitFor([this] { return capture->pictureIsStill(); })) << capture->note().toStdString();
        EXPECT_TRUE(capture->note().contains(QStringLiteral("화면 공유 스트림이 끊어졌습니다. 다시 연결하는 중…")))
            << capture->note().toStdString();
        const int atLoss = frameCount();
        // Back by itself, without the chooser: new pictures, no still, no note.
        ASSERT_TRUE(waitFor([&] {
            return frameCount() > atLoss + 2 && !capture->pictureIsStill() && capture->note().isEmpty();
        })) << capture->note().toStdString()
            << rig.logs().toStdString();
    }
    EXPECT_EQ(rig.chooserCalls(), 1);
    EXPECT_EQ(frameSize(), QSize(1920, 1080));
}

// A region is cut from the shared screen by the consumer; when the screen shrinks under
// it, what still lies on it is sent and the note says so, and a region left entirely off
// it sends nothing new (the consumer would send the whole screen in its place).
TEST_F(PortalCaptureOnRig, RegionThroughAModeChange)
{
    const struct
    {
        const char *name;
        QRect region;
        const char *note; // on the 1280x720 screen; empty for none
        bool still;
    } cases[] = {
        {"on both", QRect(100, 100, 400, 300), "", false},
        {"partly off", QRect(1000, 500, 400, 300), "공유된 화면(1280×720)을 벗어나", false},
        {"entirely off", QRect(1500, 800, 300, 200), "공유된 화면(1280×720) 밖에 있어", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CaptureTarget target;
        target.kind = CaptureKind::Region;
        target.region = c.region;
        startCapture(target);
        // (The note of the case before clears with the first picture.)
        EXPECT_TRUE(waitFor([this] { return capture->note().isEmpty(); }, 2000)) << capture->note().toStdString();

        QString error;
        ASSERT_TRUE(rig.setOutputSize(QSize(1280, 720), &error)) << error.toStdString();
        ASSERT_TRUE(waitFor([this] { return frameSize() == QSize(1280, 720) || capture->pictureIsStill(); }));
        // The new size is told on the GUI thread: give it a moment to be shown.
        waitFor([this] { return !capture->note().isEmpty(); }, 1000);
        EXPECT_EQ(capture->pictureIsStill(), c.still);
        if (*c.note)
            EXPECT_TRUE(capture->note().contains(QString::fromUtf8(c.note))) << capture->note().toStdString();
        else
            EXPECT_TRUE(capture->note().isEmpty()) << capture->note().toStdString();
        if (c.still) {
            const int held = frameCount();
            QThread::msleep(1000);
            EXPECT_EQ(frameCount(), held);
            EXPECT_EQ(frameSize(), QSize(1920, 1080));
        }

        ASSERT_TRUE(rig.setOutputSize(QSize(1920, 1080), &error)) << error.toStdString();
        EXPECT_TRUE(waitFor([this] {
            return frameSize() == QSize(1920, 1080) && !capture->pictureIsStill() && capture->note().isEmpty();
        })) << capture->note().toStdString();
        capture->stop();
    }
}

} // namespace
