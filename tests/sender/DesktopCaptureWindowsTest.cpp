#include "sender/capture/CaptureLists.h"
#include "sender/capture/windows/DesktopCapture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <windows.h>

using namespace orva::sender;

namespace {

// The desktop the test runs on, with a real (not offscreen) platform: the pictures are the
// system's own.
class DesktopCaptureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("QT_QPA_PLATFORM", "windows");
        // Which way the capture took (duplication or GDI, and why) shows with the test's output.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
            std::printf("log: %s\n", message.toUtf8().constData());
        });
        static int argc = 1;
        static char name[] = "sender_desktop_capture_test";
        static char *argv[] = {name, nullptr};
        s_app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete s_app;
        s_app = nullptr;
    }

    static void settle(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }

    static QApplication *s_app;
};

QApplication *DesktopCaptureTest::s_app = nullptr;

// The latest picture a capture delivered, and how many came.
class Pictures
{
public:
    FrameCallback callback()
    {
        return [this](const CapturedFrame &frame) {
            QMutexLocker lock(&m_lock);
            m_latest = frame;
            ++m_count;
        };
    }
    int count()
    {
        QMutexLocker lock(&m_lock);
        return m_count;
    }
    // Waits (generously) until `count` pictures have come; the last of them.
    CapturedFrame waitFor(int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000) {
            {
                QMutexLocker lock(&m_lock);
                if (m_count >= count)
                    return m_latest;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        return {};
    }

private:
    QMutex m_lock;
    CapturedFrame m_latest;
    int m_count = 0;
};

const QColor kPainted(30, 160, 90);

// A borderless patch of one colour at a known place of the first display.
std::unique_ptr<QWidget> paintedPatch(const QRect &place)
{
    auto patch = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    patch->setAutoFillBackground(true);
    QPalette palette = patch->palette();
    palette.setColor(QPalette::Window, kPainted);
    patch->setPalette(palette);
    patch->setGeometry(place);
    patch->show();
    return patch;
}

int pixelsOfColour(const QImage &image, const QRect &area, const QColor &colour)
{
    int matching = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (qAbs(seen.red() - colour.red()) <= 2 && qAbs(seen.green() - colour.green()) <= 2
                && qAbs(seen.blue() - colour.blue()) <= 2)
                ++matching;
        }
    return matching;
}

} // namespace

TEST_F(DesktopCaptureTest, DisplaysAreListedByTheirDevice)
{
    const QList<DisplayInfo> displays = listDisplays();
    ASSERT_FALSE(displays.isEmpty());
    EXPECT_EQ(displays.size(), QGuiApplication::screens().size());
    for (const DisplayInfo &display : displays) {
        EXPECT_TRUE(display.name.startsWith(QLatin1String("\\\\.\\DISPLAY"))) << qPrintable(display.name);
        EXPECT_FALSE(display.size.isEmpty());
        EXPECT_EQ(display.geometry.size(), display.size);
    }
}

// What is painted on the display is in its pictures, at its place: the whole display for a
// display target, and for a region too (the region is cut out later, by the pump).
TEST_F(DesktopCaptureTest, PaintedPatchIsInTheDisplaysPictures)
{
    const QList<DisplayInfo> displays = listDisplays();
    ASSERT_FALSE(displays.isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect place(screen.topLeft() + QPoint(120, 90), QSize(200, 150));
    const auto patch = paintedPatch(place);
    SetCursorPos(screen.right() - 2, screen.bottom() - 2); // the cursor is drawn in: keep it off the patch
    settle(800);

    for (const CaptureKind kind : {CaptureKind::Display, CaptureKind::Region}) {
        CaptureTarget target;
        target.kind = kind;
        target.display = 0;
        if (kind == CaptureKind::Region)
            target.region = QRect(100, 80, 260, 190);
        DesktopCapture capture;
        Pictures pictures;
        QString error;
        ASSERT_TRUE(capture.start(target, 20, false, pictures.callback(), {}, &error)) << qPrintable(error);
        const CapturedFrame first = pictures.waitFor(1);
        settle(300); // a picture taken after the patch surely showed
        const CapturedFrame frame = pictures.waitFor(3);
        const int before = pictures.count();
        settle(1000);
        std::printf("kind %d: %d pictures in 1 s at 20 fps, %dx%d\n", int(kind), pictures.count() - before,
                    frame.image.width(), frame.image.height());
        capture.stop();
        ASSERT_TRUE(frame.hasPicture()) << "no picture";
        EXPECT_EQ(frame.image.size(), displays.first().size);
        EXPECT_GE(frame.timestampNs, first.timestampNs);
        const QRect inside = QRect(place.topLeft() - screen.topLeft(), place.size()).adjusted(10, 10, -10, -10);
        EXPECT_EQ(pixelsOfColour(frame.image, inside, kPainted), inside.width() * inside.height())
            << "kind " << int(kind) << ", centre is " << qPrintable(frame.image.pixelColor(inside.center()).name());
        EXPECT_TRUE(capture.note().isEmpty()) << qPrintable(capture.note());
    }
}

// The cursor over the patch is in the picture, its point (the arrow's tip) where the
// system has it.
TEST_F(DesktopCaptureTest, CursorIsDrawnIn)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect place(screen.topLeft() + QPoint(400, 300), QSize(200, 200));
    const auto patch = paintedPatch(place);
    const QPoint tip = place.center();
    // Over the desktop first (Wine shows its cursor once it has been there), then moves over
    // the patch until the system shows the cursor there with its shape.
    SetCursorPos(screen.right() - 2, screen.bottom() - 2);
    settle(500);
    CURSORINFO info{};
    info.cbSize = sizeof info;
    QElapsedTimer timer;
    timer.start();
    for (int step = 0; timer.elapsed() < 5000; ++step) {
        SetCursorPos(tip.x() - 1 + step % 2, tip.y());
        settle(100);
        if (GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING) && info.hCursor)
            break;
    }
    SetCursorPos(tip.x(), tip.y());
    settle(300);
    if (!GetCursorInfo(&info) || !(info.flags & CURSOR_SHOWING) || !info.hCursor)
        GTEST_SKIP() << "the system shows no cursor here";

    DesktopCapture capture;
    Pictures pictures;
    CaptureTarget target;
    QString error;
    ASSERT_TRUE(capture.start(target, 20, false, pictures.callback(), {}, &error)) << qPrintable(error);
    pictures.waitFor(1);
    settle(300);
    const CapturedFrame frame = pictures.waitFor(3);
    capture.stop();
    ASSERT_TRUE(frame.hasPicture());
    const QPoint onPicture = tip - screen.topLeft();
    const QRect below(onPicture, QSize(24, 24));
    const QRect beside(onPicture - QPoint(60, 60), QSize(24, 24));
    EXPECT_LT(pixelsOfColour(frame.image, below, kPainted), below.width() * below.height()) << "no cursor at its tip";
    EXPECT_EQ(pixelsOfColour(frame.image, beside, kPainted), beside.width() * beside.height());
}

TEST_F(DesktopCaptureTest, MissingTargetsSayWhatIsMissing)
{
    DesktopCapture capture;
    QString error;
    CaptureTarget display;
    display.display = 7;
    EXPECT_FALSE(capture.start(display, 10, false, {}, {}, &error));
    EXPECT_EQ(error, QStringLiteral("display 8 not found"));
    CaptureTarget window;
    window.kind = CaptureKind::Window;
    window.window = QStringLiteral("no window of this title 5f2c");
    EXPECT_FALSE(capture.start(window, 10, false, {}, {}, &error));
    EXPECT_EQ(error, QStringLiteral("window not found: no window of this title 5f2c"));
}

// Another program's window, by its title as the list gives it; once it closes, the
// picture is a still that says so.
TEST_F(DesktopCaptureTest, AnotherProgramsWindowIsCapturedByTitle)
{
    QProcess notepad;
    notepad.start(QStringLiteral("notepad.exe"), {});
    if (!notepad.waitForStarted(10000))
        GTEST_SKIP() << "no notepad.exe to show a window";
    QString title;
    QElapsedTimer timer;
    timer.start();
    while (title.isEmpty() && timer.elapsed() < 15000) {
        for (const WindowInfo &window : listWindows())
            if (window.title.contains(QLatin1String("Notepad")))
                title = window.title;
        settle(100);
    }
    ASSERT_FALSE(title.isEmpty()) << "notepad's window is not listed";

    DesktopCapture capture;
    Pictures pictures;
    CaptureTarget target;
    target.kind = CaptureKind::Window;
    target.window = title;
    QString error;
    ASSERT_TRUE(capture.start(target, 10, false, pictures.callback(), {}, &error)) << qPrintable(error);
    const CapturedFrame frame = pictures.waitFor(2);
    ASSERT_TRUE(frame.hasPicture()) << qPrintable(capture.note());
    EXPECT_GT(frame.image.width(), 50);
    EXPECT_GT(frame.image.height(), 50);

    notepad.kill();
    notepad.waitForFinished(10000);
    timer.restart();
    while (!capture.pictureIsStill() && timer.elapsed() < 15000)
        settle(50);
    EXPECT_TRUE(capture.pictureIsStill());
    EXPECT_EQ(capture.stillCause(), StillCause::WindowClosed);
    EXPECT_EQ(capture.note(), QStringLiteral("the window was closed: %1").arg(title));
    capture.stop();
}
