// The screen-cast portal and the PipeWire consumer on their own, on a headless Wayland
// desktop: what the desktop shows arrives as it is, only when it changes, and pictures the
// sender keeps neither change under it nor starve the desktop of buffers.
#include "PortalPattern.h"
#include "sender/capture/wayland/PipeWireStream.h"
#include "sender/capture/wayland/ScreenCastPortal.h"
#include "tests/common/WaylandRig.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using orva::sender::CapturedFrame;
using orva::sender::wayland::PipeWireStream;
using orva::sender::wayland::ScreenCastPortal;

namespace {

class PortalStream : public orva::testing::WaylandRigTest
{
protected:
    void SetUp() override
    {
        WaylandRigTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(rig.busAddress(), kBusName));
        ASSERT_TRUE(bus->isConnected()) << bus->lastError().message().toStdString();
        portal = std::make_unique<ScreenCastPortal>(*bus);
    }
    void TearDown() override
    {
        stream.stop();
        portal.reset();
        bus.reset();
        QDBusConnection::disconnectFromBus(kBusName);
        for (auto &window : windows) {
            window->terminate();
            window->waitForFinished(5000);
        }
        WaylandRigTest::TearDown();
    }

    void show(double blinkHz)
    {
        QString error;
        auto window = rig.showPattern(blinkHz, &error);
        ASSERT_TRUE(window) << error.toStdString();
        windows.push_back(std::move(window));
    }

    // The portal dance, then the stream with `onFrame`.
    void startStream(orva::sender::FrameCallback onFrame)
    {
        QSignalSpy started(portal.get(), &ScreenCastPortal::started);
        QSignalSpy failed(portal.get(), &ScreenCastPortal::failed);
        portal->open(ScreenCastPortal::Monitor, QString());
        ASSERT_TRUE(started.wait(15000)) << (failed.isEmpty() ? "no answer"
                                                              : failed.first().first().toString().toStdString());
        const QList<QVariant> arguments = started.first();
        EXPECT_EQ(arguments.at(2).toSize(), portal_pattern::kScreen);
        QString error;
        ASSERT_TRUE(stream.start(
            arguments.at(0).toInt(), arguments.at(1).toUInt(), std::move(onFrame),
            [this](const QString &reason) { streamError = reason; }, &error))
            << error.toStdString();
    }

    static constexpr const char *kBusName = "wayland-rig";
    std::unique_ptr<QDBusConnection> bus;
    std::unique_ptr<ScreenCastPortal> portal;
    PipeWireStream stream;
    std::vector<std::unique_ptr<QProcess>> windows;
    QString streamError;
};

// Counts pictures and keeps the first one.
struct FrameLog
{
    std::mutex mutex;
    int count = 0;
    QImage first;
    void add(const CapturedFrame &frame)
    {
        std::lock_guard lock(mutex);
        if (count++ == 0)
            first = frame.image.copy();
    }
    int frames()
    {
        std::lock_guard lock(mutex);
        return count;
    }
};

TEST_F(PortalStream, ScreenArrivesExactlyAndOnlyWhenItChanges)
{
    show(0);
    FrameLog log;
    startStream([&log](const CapturedFrame &frame) { log.add(frame); });
    // A still screen: the pictures of the start (the compositor may redraw a few times while
    // the new window settles), then nothing.
    QThread::msleep(1500);
    const int settled = log.frames();
    EXPECT_GE(settled, 1);
    QThread::msleep(1500);
    EXPECT_EQ(log.frames(), settled) << "pictures kept coming from a still screen";
    ASSERT_EQ(log.first.size(), portal_pattern::kScreen);
    const auto comparison = portal_pattern::compare(log.first.convertToFormat(QImage::Format_RGB32),
                                                    QRect(QPoint(0, 0), portal_pattern::kScreen), 0);
    EXPECT_EQ(comparison.compared, 1920 * 1080);
    EXPECT_EQ(comparison.worst, 0) << "at " << comparison.worstAt.x() << "," << comparison.worstAt.y();

    // The square blinking ten times a second: about ten pictures a second.
    show(10);
    const int before = log.frames();
    QThread::msleep(2000);
    EXPECT_GE(log.frames() - before, 10);
    // Pictures dropped at once are never copied.
    EXPECT_EQ(stream.counters().copied, 0u);
    EXPECT_TRUE(streamError.isEmpty()) << streamError.toStdString();
}

TEST_F(PortalStream, KeptPicturesStayIntactAndTheDesktopKeepsSending)
{
    show(10);
    std::mutex mutex;
    std::vector<std::pair<QImage, QRgb>> kept; // with the square's colour on arrival
    startStream([&](const CapturedFrame &frame) {
        std::lock_guard lock(mutex);
        if (kept.size() < 200)
            kept.emplace_back(frame.image, frame.image.pixel(960, 540));
    });
    QThread::msleep(2500);
    stream.stop();
    portal->close();

    std::lock_guard lock(mutex);
    // Every buffer is kept: pictures after the first few had to be copied, and kept coming.
    EXPECT_GE(kept.size(), 15u);
    EXPECT_GT(stream.counters().copied, 0u);
    // Still readable after the stream is gone, and each is one whole picture.
    int yellow = 0;
    for (const auto &[image, centreOnArrival] : kept) {
        ASSERT_EQ(image.size(), portal_pattern::kScreen);
        EXPECT_EQ(image.pixel(100, 100), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(1900, 1000), qRgb(255, 255, 255));
        // The desktop did not draw into a buffer we still held.
        const QRgb centre = image.pixel(960, 540);
        EXPECT_EQ(centre, centreOnArrival);
        EXPECT_TRUE(centre == qRgb(0, 0, 0) || centre == qRgb(255, 255, 0));
        yellow += centre == qRgb(255, 255, 0);
    }
    EXPECT_GT(yellow, 0);
    EXPECT_LT(yellow, int(kept.size()));
}

TEST_F(PortalStream, PicturesFollowTheScreenToANewSize)
{
    show(10);
    std::mutex mutex;
    QImage last;
    int afterChange = 0;
    startStream([&](const CapturedFrame &frame) {
        std::lock_guard lock(mutex);
        last = frame.image;
        afterChange += last.size() == QSize(1280, 720);
    });
    QThread::msleep(1000);
    QString error;
    ASSERT_TRUE(rig.setOutputSize(QSize(1280, 720), &error)) << error.toStdString();
    QThread::msleep(2500);
    std::lock_guard lock(mutex);
    ASSERT_EQ(last.size(), QSize(1280, 720));
    EXPECT_GE(afterChange, 5);
    // Read with the new size and row length: the window filled the smaller screen.
    EXPECT_EQ(last.pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(last.pixel(1270, 10), qRgb(0, 255, 0));
    EXPECT_EQ(last.pixel(10, 710), qRgb(0, 0, 255));
    EXPECT_EQ(last.pixel(1270, 710), qRgb(255, 255, 255));
    EXPECT_TRUE(streamError.isEmpty()) << streamError.toStdString();
}

} // namespace
