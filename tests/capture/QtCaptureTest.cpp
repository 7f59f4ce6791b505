#include "sender/capture/QtCapture.h"
#include "tests/capture/CapturedFrames.h"
#include "tests/capture/TestWindow.h"
#include "tests/common/XvfbDisplay.h"
#include "sender/capture/x11/RefreshClock.h"
#include "sender/capture/x11/ShmImagePool.h"
#include "sender/capture/CaptureClock.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <xcb/xtest.h>

#include <QMutex>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

using namespace orva::sender;
using orva::testing::CapturedFrames;
using orva::testing::patternPicture;
using orva::testing::TestWindow;

namespace {

// The capture leaves the padding byte as the server has it; compare colours only.
QRgb rgb(QRgb pixel)
{
    return pixel & 0xffffffu;
}

// Where `picture` differs from the part of `frame` at `at`, as text; empty when equal.
std::string firstDifference(const QImage &frame, const QImage &picture, QPoint at)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (rgb(frame.pixel(at.x() + x, at.y() + y)) != rgb(picture.pixel(x, y)))
                return QStringLiteral("(%1,%2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(rgb(frame.pixel(at.x() + x, at.y() + y)), 6, 16)
                    .arg(rgb(picture.pixel(x, y)), 6, 16)
                    .toStdString();
    return {};
}

CaptureTarget displayTarget(int index)
{
    CaptureTarget target;
    target.display = index;
    return target;
}

CaptureTarget windowTarget(const QString &title)
{
    CaptureTarget target;
    target.kind = CaptureKind::Window;
    target.window = title;
    return target;
}

} // namespace

class QtCaptureOnX : public testing::Test
{
protected:
    void SetUp() override
    {
        connection = x11::XcbConnection::open(nullptr);
        ASSERT_TRUE(connection);
        // Keep the pointer out of the pictures unless a test puts it somewhere.
        movePointer(QPoint(1900, 10));
    }
    void movePointer(QPoint to)
    {
        xcb_screen_t *screen = connection->screen(connection->defaultScreen());
        xcb_test_fake_input(connection->get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, int16_t(to.x()),
                            int16_t(to.y()), 0);
        xcb_aux_sync();
    }
    void xcb_aux_sync()
    {
        free(xcb_get_input_focus_reply(connection->get(), xcb_get_input_focus(connection->get()), nullptr));
    }
    // A fresh frame taken after everything asked of the server so far has happened.
    QImage settledFrame(CapturedFrames &collected)
    {
        xcb_aux_sync();
        const int before = collected.count();
        QThread::msleep(150);
        collected.waitFor(before + 1, 2000);
        return collected.last().image;
    }

    std::unique_ptr<x11::XcbConnection> connection;
    // Declared first so it outlives the capture thread that fills it.
    CapturedFrames frames;
    QtCapture capture;
};

TEST_F(QtCaptureOnX, WindowOnTheDisplayArrivesPixelExact)
{
    const QImage picture = patternPicture(200, 120);
    TestWindow window(*connection, QStringLiteral("pattern"), picture, QPoint(300, 200));
    ASSERT_TRUE(window.waitUntilManaged());

    QString error;
    ASSERT_TRUE(capture.start(displayTarget(0), 30, false, frames.callback(), {}, &error)) << error.toStdString();
    const QImage frame = settledFrame(frames);
    ASSERT_EQ(frame.size(), QSize(1920, 1080));
    EXPECT_EQ(firstDifference(frame, picture, window.positionOnRoot()), "");
    EXPECT_TRUE(capture.capturesScreen());
    EXPECT_EQ(capture.note(), "");
}

TEST_F(QtCaptureOnX, SecondXScreenIsCapturedAndAMissingDisplayIsNamed)
{
    // Paint screen 1's root a colour screen 0 does not have.
    xcb_screen_t *second = connection->screen(1);
    ASSERT_NE(second, nullptr);
    const uint32_t colour[] = {0x00336699};
    xcb_change_window_attributes(connection->get(), second->root, XCB_CW_BACK_PIXEL, colour);
    xcb_clear_area(connection->get(), 0, second->root, 0, 0, 0, 0);
    xcb_aux_sync();

    QString error;
    ASSERT_TRUE(capture.start(displayTarget(1), 30, false, frames.callback(), {}, &error)) << error.toStdString();
    const QImage frame = settledFrame(frames);
    ASSERT_EQ(frame.size(), QSize(1280, 720));
    EXPECT_EQ(rgb(frame.pixel(640, 360)), 0x336699u);

    EXPECT_FALSE(capture.start(displayTarget(2), 30, false, frames.callback(), {}, &error));
    EXPECT_EQ(error, "display 3 not found");
    EXPECT_FALSE(capture.start(displayTarget(-1), 30, false, frames.callback(), {}, &error));
    EXPECT_EQ(error, "display 0 not found");
}

TEST_F(QtCaptureOnX, CoveredWindowSendsItsOwnContentAndTheFirstOfTwoTitlesWins)
{
    const QImage first = patternPicture(160, 100, 1);
    const QImage second = patternPicture(160, 100, 2);
    TestWindow target(*connection, QStringLiteral("same title"), first, QPoint(100, 100));
    ASSERT_TRUE(target.waitUntilManaged());
    TestWindow twin(*connection, QStringLiteral("same title"), second, QPoint(600, 100));
    ASSERT_TRUE(twin.waitUntilManaged());

    QString error;
    ASSERT_TRUE(capture.start(windowTarget(QStringLiteral("same title")), 30, false, frames.callback(), {}, &error))
        << error.toStdString();
    QImage frame = settledFrame(frames);
    ASSERT_EQ(frame.size(), first.size());
    EXPECT_EQ(firstDifference(frame, first, QPoint()), "");

    // A window on top of it, covering it whole, does not show in its picture.
    TestWindow cover(*connection, QStringLiteral("cover"), patternPicture(400, 300, 3), target.positionOnRoot());
    ASSERT_TRUE(cover.waitUntilManaged());
    cover.moveTo(target.positionOnRoot() - QPoint(20, 20));
    cover.raise();
    frame = settledFrame(frames);
    EXPECT_EQ(firstDifference(frame, first, QPoint()), "");

    EXPECT_FALSE(capture.start(windowTarget(QStringLiteral("Same title")), 30, false, frames.callback(), {}, &error));
    EXPECT_EQ(error, "window not found: Same title");
}

TEST_F(QtCaptureOnX, ClosedWindowLeavesANoteAndTheLastPicture)
{
    const QImage picture = patternPicture(120, 80, 4);
    auto window = std::make_unique<TestWindow>(*connection, QStringLiteral("closing"), picture, QPoint(50, 50));
    ASSERT_TRUE(window->waitUntilManaged());
    QString error;
    ASSERT_TRUE(capture.start(windowTarget(QStringLiteral("closing")), 30, false, frames.callback(), {}, &error));
    ASSERT_TRUE(frames.waitFor(1));

    window.reset();
    xcb_aux_sync();
    QElapsedTimer timer;
    timer.start();
    while (capture.note().isEmpty() && timer.elapsed() < 3000)
        QThread::msleep(10);
    EXPECT_EQ(capture.note(), "the window was closed: closing");
    const QImage last = frames.last().image;
    EXPECT_EQ(firstDifference(last, picture, QPoint()), "");
    capture.stop();
}

TEST_F(QtCaptureOnX, CursorIsDrawnWhereItIs)
{
    // A flat grey area so the cursor stands out.
    QImage grey(300, 300, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    TestWindow area(*connection, QStringLiteral("grey"), grey, QPoint(400, 300));
    ASSERT_TRUE(area.waitUntilManaged());
    const QPoint origin = area.positionOnRoot();

    QString error;
    ASSERT_TRUE(capture.start(displayTarget(0), 30, false, frames.callback(), {}, &error));
    const auto differsAround = [&](const QImage &frame, QPoint at) {
        int changed = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                changed += rgb(frame.pixel(at.x() + x, at.y() + y)) != 0x808080u;
        return changed;
    };
    const QPoint first = origin + QPoint(50, 50);
    movePointer(first);
    QImage frame = settledFrame(frames);
    EXPECT_GT(differsAround(frame, first - QPoint(2, 2)), 10);

    const QPoint second = origin + QPoint(200, 200);
    movePointer(second);
    frame = settledFrame(frames);
    EXPECT_GT(differsAround(frame, second - QPoint(2, 2)), 10);
    EXPECT_EQ(differsAround(frame, first - QPoint(2, 2)), 0);
}

TEST_F(QtCaptureOnX, UnchangedRegionGivesNoNewFramesAndHeldFramesStayIntact)
{
    const QImage picture = patternPicture(200, 100, 5);
    TestWindow window(*connection, QStringLiteral("still"), picture, QPoint(100, 300));
    ASSERT_TRUE(window.waitUntilManaged());
    // Moves place the window manager's frame: place it once so later moves keep the row.
    window.moveTo(QPoint(100, 300));
    xcb_aux_sync();
    QThread::msleep(200);
    const QPoint start = window.positionOnRoot();

    // Hold the first frames, and the latest, as consumers may (the pump and a preview),
    // while more frames come than the pool has buffers.
    QList<QImage> held;
    QImage latest;
    QMutex lock;
    std::atomic<int> count{0};
    const FrameCallback keep = [&](const CapturedFrame &frame) {
        QMutexLocker locker(&lock);
        if (held.size() < QtCapture::kPoolBuffers - 2)
            held.append(frame.image);
        latest = frame.image;
        ++count;
    };
    // A region around the window, away from the window manager's clock.
    CaptureTarget target;
    target.kind = CaptureKind::Region;
    target.region = QRect(0, 200, 1000, 400);
    QString error;
    ASSERT_TRUE(capture.start(target, 60, false, keep, {}, &error));
    QThread::msleep(500);
    const int settled = count;
    EXPECT_GE(settled, 1);
    QThread::msleep(500);
    EXPECT_EQ(count, settled) << "frames without a change on the screen";

    for (int i = 1; i <= 3 * QtCapture::kPoolBuffers; ++i) {
        window.moveTo(QPoint(100 + 20 * i, 300));
        xcb_aux_sync();
        const int before = count;
        QElapsedTimer timer;
        timer.start();
        while (count == before && timer.elapsed() < 2000)
            QThread::msleep(5);
    }
    QThread::msleep(200);
    QMutexLocker locker(&lock);
    EXPECT_GT(count, settled + QtCapture::kPoolBuffers);
    // Each held frame still shows the window whole where it was then, further right each time.
    int previousX = -1;
    for (const QImage &image : held) {
        int x = 0;
        while (x < 1800 && firstDifference(image, picture.copy(0, 0, 2, 1), QPoint(x, start.y())) != "")
            ++x;
        EXPECT_GT(x, previousX);
        EXPECT_EQ(firstDifference(image, picture, QPoint(x, start.y())), "");
        previousX = x;
    }
    EXPECT_EQ(firstDifference(latest, picture, window.positionOnRoot()), "");
}

// Xvfb makes up a 60 Hz refresh for Present. The grabs follow it: in the middle of a period
// (so content that changes on the refresh is never caught at its change), a whole number of
// periods apart even at 25 fps (a clock of its own would grab every 2.4 periods). Shares and
// medians, so a busy machine's odd late grab does not count.
TEST_F(QtCaptureOnX, GrabsSitMidRefreshAWholeNumberOfPeriodsApart)
{
    x11::RefreshClock clock(*connection, connection->screen(connection->defaultScreen())->root);
    ASSERT_TRUE(clock.isAvailable());
    const auto learn = [&] {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection->get())) {
            clock.take(event);
            free(event);
        }
        return clock.phase(capture::monotonicNs());
    };

    // Only when each grab was made: held pictures would use up the capture's buffers.
    std::vector<qint64> grabs;
    QMutex lock;
    const FrameCallback note = [&](const CapturedFrame &frame) {
        QMutexLocker locker(&lock);
        grabs.push_back(frame.timestampNs);
    };
    QString error;
    ASSERT_TRUE(capture.start(displayTarget(0), 25, false, note, {}, &error)) << error.toStdString();
    // The pointer moving keeps every grab new.
    QElapsedTimer moving;
    moving.start();
    for (int i = 0; moving.elapsed() < 2500; ++i) {
        movePointer(QPoint(100 + i % 500, 100));
        learn();
        QThread::msleep(2);
    }
    capture.stop();
    // The latest answer: the period measured over the longest span.
    const std::optional<x11::RefreshPhase> refresh = learn();
    ASSERT_TRUE(refresh) << "the server told no refresh";
    EXPECT_NEAR(double(refresh->periodNs), 1e9 / 60, 1e9 / 60 * 0.01);

    // Grabs from the second second on: the capture's first answers take a moment.
    std::vector<double> phases;
    int wholeGaps = 0;
    int gaps = 0;
    qint64 previous = -1;
    for (const qint64 grab : grabs) {
        if (grab < grabs.front() + 1'000'000'000)
            continue;
        const double since = double(grab - refresh->vblankNs) / double(refresh->periodNs);
        phases.push_back(since - std::floor(since));
        if (previous >= 0) {
            const double gap = double(grab - previous) / double(refresh->periodNs);
            wholeGaps += std::abs(gap - std::round(gap)) < 0.2;
            ++gaps;
        }
        previous = grab;
    }
    ASSERT_GE(gaps, 20);
    EXPECT_GE(wholeGaps, gaps * 8 / 10);
    // Taken from mid-period on, the grab itself lasting a few milliseconds.
    std::nth_element(phases.begin(), phases.begin() + phases.size() / 2, phases.end());
    EXPECT_GT(phases[phases.size() / 2], 0.45);
    EXPECT_LT(phases[phases.size() / 2], 0.95);
}

// A remote display offers no shared memory: the plain grab keeps the pictures coming.
TEST(QtCaptureWithoutSharedMemory, PlainGrabsKeepComing)
{
    orva::testing::XvfbDisplay server;
    server.setExtraArguments({QStringLiteral("-extension"), QStringLiteral("MIT-SHM")});
    QString error;
    ASSERT_TRUE(server.start({QStringLiteral("1920x1080x24")}, false, &error)) << error.toStdString();
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", server.display().toLocal8Bit());
    auto connection = x11::XcbConnection::open(&error);
    ASSERT_TRUE(connection) << error.toStdString();
    EXPECT_FALSE(x11::ShmImagePool::isAvailable(*connection));

    const QImage picture = patternPicture(100, 60, 6);
    TestWindow window(*connection, QStringLiteral("remote"), picture, QPoint(10, 10));
    // Declared first so it outlives the capture thread that fills it.
    CapturedFrames frames;
    QtCapture capture;
    ASSERT_TRUE(capture.start(displayTarget(0), 30, false, frames.callback(), {}, &error)) << error.toStdString();
    qputenv("DISPLAY", display);
    ASSERT_TRUE(frames.waitFor(1));
    for (int i = 1; i <= 5; ++i) {
        window.moveTo(QPoint(10 + 30 * i, 10));
        free(xcb_get_input_focus_reply(connection->get(), xcb_get_input_focus(connection->get()), nullptr));
        ASSERT_TRUE(frames.waitFor(i + 1)) << "frame " << i;
    }
    QThread::msleep(100);
    EXPECT_EQ(firstDifference(frames.last().image, picture, QPoint(160, 10)), "");
    capture.stop();
}
