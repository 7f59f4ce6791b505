/*
 * Checks that displays are listed and captured in device pixels while Qt scales the interface by
 * two. A static initializer sets the scale before the application exists, a pattern window is
 * placed in raw X coordinates, and the captured picture must show that pattern unchanged at the
 * window's place.
 */
#include "sender/capture/CaptureLists.h"
#include "sender/capture/QtCapture.h"
#include "tests/capture/CapturedFrames.h"
#include "tests/capture/TestWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// The application runs at 200 %, as on a 4K monitor; set before the test main makes it.
const bool scaled = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

} // namespace

TEST(HiDpiCapture, DisplayIsListedAndCapturedInDevicePixels)
{
    ASSERT_TRUE(scaled);
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry().size(), QSize(1920, 1080));

    const QList<DisplayInfo> displays = listDisplays();
    ASSERT_EQ(displays.size(), 1);
    EXPECT_EQ(displays[0].size, QSize(3840, 2160));

    auto connection = x11::XcbConnection::open(nullptr);
    ASSERT_TRUE(connection);
    const QImage picture = orva::testing::patternPicture(64, 64, 7);
    // The position lies outside 1920x1080, so a capture limited to the logical size would miss the
    // window.
    orva::testing::TestWindow window(*connection, QStringLiteral("sharp"), picture, QPoint(3000, 1800));
    ASSERT_TRUE(window.waitUntilManaged());
    const QPoint at = window.positionOnRoot();

    // Declared first so it outlives the capture thread that fills it.
    orva::testing::CapturedFrames frames;
    QtCapture capture;
    QString error;
    ASSERT_TRUE(capture.start(CaptureTarget{}, 30, false, frames.callback(), {}, &error)) << error.toStdString();
    ASSERT_TRUE(frames.waitFor(1));
    // Lets further frames arrive, as the first may predate the painted window.
    QThread::msleep(200);
    const QImage frame = frames.last().image;
    ASSERT_EQ(frame.size(), QSize(3840, 2160));
    // The mask drops the top byte, which carries no colour.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(frame.pixel(at.x() + x, at.y() + y) & 0xffffff, picture.pixel(x, y) & 0xffffff) << x << "," << y;
}
