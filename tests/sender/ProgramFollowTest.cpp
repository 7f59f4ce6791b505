#include "ProgramRunner.h"
#include "RunningProgram.h"
#include "sender/capture/x11/XcbConnection.h"
#include "tests/capture/TestWindow.h"
#include "tests/common/OmtTestReceiver.h"
#include "tests/common/XorgDummyDisplay.h"
#include "vamu/omt/OmtMetadata.h"
#include "vmx/Decoder.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using orva::sender::x11::XcbConnection;
using orva::sender::x11::XcbReply;
using orva::testing::TestWindow;
using orva::testing::XorgDummyDisplay;

// The program sending a monitor, a screen or a window while the desktop changes under it,
// watched through a receiver that decodes every picture: it never sends another monitor's
// pixels, takes the new size of what it sends, and says when the picture is a still.
namespace {

// Each monitor's area is painted in its own colour (A blue, B green; the tray icon is red);
// the other part says which paint it is, so a picture of an older paint shows as not live.
QRgb monitorA(int paint)
{
    return qRgb(40 + 30 * paint, 40, 220);
}
QRgb monitorB(int paint)
{
    return qRgb(40, 200, 40 + 30 * paint);
}
bool isA(QRgb pixel)
{
    return qBlue(pixel) > 150 && qGreen(pixel) < 110;
}
bool isB(QRgb pixel)
{
    return qGreen(pixel) > 150 && qRed(pixel) < 110;
}

// Sets `picture` as the root window's background: the server paints it itself, under every
// window, and a grab of the screen sees it.
void paintRoot(const XcbConnection &connection, const QImage &picture)
{
    xcb_connection_t *c = connection.get();
    const xcb_screen_t *screen = connection.screen(connection.defaultScreen());
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, uint16_t(image.width()), uint16_t(image.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // Bands small enough for any request size.
    constexpr int kBand = 16;
    for (int y = 0; y < image.height(); y += kBand) {
        const int rows = std::min(kBand, image.height() - y);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(image.width()), uint16_t(rows), 0, int16_t(y),
                      0, screen->root_depth, uint32_t(rows * image.bytesPerLine()), image.constScanLine(y));
    }
    const uint32_t values[] = {pixmap};
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, values);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

QRect rootSize(const XcbConnection &connection)
{
    xcb_connection_t *c = connection.get();
    const xcb_window_t root = connection.screen(connection.defaultScreen())->root;
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
    return geometry ? QRect(0, 0, geometry->width, geometry->height) : QRect();
}

// A receiver that decodes every picture it gets.
class PictureReceiver
{
public:
    bool connectTo(quint16 port)
    {
        if (!m_receiver.connectTo(port))
            return false;
        m_receiver.send(QString::fromLatin1(vamu::omt::kSubscribeVideoText));
        return true;
    }
    // The next picture, decoded; null when none comes in time.
    QImage next(int timeoutMs = 5000)
    {
        const auto frame = m_receiver.nextFrameOfType(vamu::omt::OmtFrameType::Video, timeoutMs);
        if (!frame)
            return {};
        const int width = frame->video.width;
        const int height = frame->video.height;
        if (!m_decoder || m_decoder->width() != width || m_decoder->height() != height)
            m_decoder = vmx::Decoder::create(width, height, false, frame->video.colorSpace);
        if (!m_decoder
            || !m_decoder->load(reinterpret_cast<const uint8_t *>(frame->data.constData()), size_t(frame->data.size())))
            return {};
        QImage image(width, height, QImage::Format_RGB32);
        if (!m_decoder->decodeBgrx(image.bits(), int(image.bytesPerLine())))
            return {};
        return image;
    }

private:
    TestReceiver m_receiver;
    std::unique_ptr<vmx::Decoder> m_decoder;
};

// What one picture shows of the two monitors' paints.
struct Look
{
    QSize size;
    qint64 aPixels = 0;
    qint64 bPixels = 0;
    int bPaint = -1; // which paint of B most of its pixels show
    int aPaint = -1;
};

Look look(const QImage &image)
{
    Look seen{image.size()};
    qint64 aRed = 0, bBlue = 0;
    // Every other pixel of every other row: enough for flat areas, and a stray edge shows.
    for (int y = 0; y < image.height(); y += 2) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            if (isA(row[x])) {
                ++seen.aPixels;
                aRed += qRed(row[x]);
            } else if (isB(row[x])) {
                ++seen.bPixels;
                bBlue += qBlue(row[x]);
            }
        }
    }
    if (seen.aPixels)
        seen.aPaint = int(std::lround((double(aRed) / double(seen.aPixels) - 40) / 30));
    if (seen.bPixels)
        seen.bPaint = int(std::lround((double(bBlue) / double(seen.bPixels) - 40) / 30));
    return seen;
}

QImage twoMonitorsPicture(QSize size, int splitX, int paint)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(monitorA(paint));
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = splitX; x < size.width(); ++x)
            row[x] = monitorB(paint);
    }
    return picture;
}

class ProgramFollow : public testing::Test
{
protected:
    void SetUp() override
    {
        connection = XcbConnection::open(nullptr);
        ASSERT_TRUE(connection);
        port = freeLoopbackPort();
    }
    void store(const QString &key, const QVariant &value)
    {
        QSettings settings(runner.settingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }
    QString stored(const QString &key) const
    {
        QSettings settings(runner.settingsFile(), QSettings::IniFormat);
        return settings.value(key).toString();
    }
    std::unique_ptr<RunningProgram> startProgram(const QString &display, const QStringList &more = {})
    {
        QProcessEnvironment env = runner.environment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // In the tray where there is one, so its window covers nothing that is sent.
        return std::make_unique<RunningProgram>(env, QStringList{"--lang", "en", "--start", "--autostart", "--no-link",
                                                                 "--no-advertise", "--bind", "127.0.0.1", "--port",
                                                                 QString::number(port), "--quit-after", "120"}
                                                         + more);
    }
    static bool xrandr(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("xrandr"), arguments);
        const bool ok = process.waitForFinished(10000) && process.exitCode() == 0;
        EXPECT_TRUE(ok) << arguments.join(' ').toStdString() << ": " << process.readAll().toStdString();
        return ok;
    }
    // Quietly: a monitor an earlier case removed is not there to remove.
    static void dropMonitor(const QString &name)
    {
        QProcess process;
        process.start(QStringLiteral("xrandr"), {"--delmonitor", name});
        process.waitForFinished(10000);
    }
    static void setMonitor(const QString &name, const QRect &rect)
    {
        xrandr({"--setmonitor", name,
                QStringLiteral("%1/100x%2/100+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()),
                "none"});
    }

    std::unique_ptr<XcbConnection> connection;
    ProgramRunner runner;
    quint16 port = 0;
};

// Pictures until one shows `wanted`, or the time is up; every picture on the way must show
// nothing of monitor A. Gives the last picture's look.
Look waitForLook(PictureReceiver &receiver, const std::function<bool(const Look &)> &wanted, int *pictures,
                 qint64 *foreignPixels, int timeoutMs = 8000)
{
    QElapsedTimer timer;
    timer.start();
    Look last;
    while (timer.elapsed() < timeoutMs) {
        const QImage image = receiver.next(2000);
        if (image.isNull())
            continue;
        ++*pictures;
        last = look(image);
        *foreignPixels += last.aPixels;
        if (wanted(last))
            return last;
    }
    return last;
}

} // namespace

// Monitor B is sent while the monitors change: each row is one change and what must come.
TEST_F(ProgramFollow, MonitorTargetFollowsItsMonitorAndNeverSendsAnother)
{
    const QRect root = rootSize(*connection);
    ASSERT_EQ(root.size(), QSize(1920, 1080));
    const QRect a(0, 0, 960, 1080), b(960, 0, 960, 1080);
    setMonitor("A", a);
    setMonitor("B", b);
    paintRoot(*connection, twoMonitorsPicture(root.size(), 960, 0));
    // Only the index, as an older version stored it: the monitor it names now is remembered.
    store("target", "display:1");

    const auto program = startProgram(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("listening on 127.0.0.1:%1").arg(port)))
        << program->log().toStdString();
    PictureReceiver receiver;
    ASSERT_TRUE(receiver.connectTo(port));

    enum class Expect { Live, Still };
    const struct Change
    {
        const char *what;
        std::function<void()> change;
        Expect expect;
        QSize size; // of the live pictures
        const char *log;
    } changes[] = {
        {"start", [] {}, Expect::Live, {960, 1080}, nullptr},
        {"an earlier monitor removed",
         [] {
             xrandr({"--delmonitor", "A"});
         },
         Expect::Live,
         {960, 1080},
         nullptr},
        {"the target's monitor removed",
         [] {
             xrandr({"--delmonitor", "B"});
         },
         Expect::Still,
         {},
         "the picture is a still (monitor disconnected)"},
        {"the monitor back", [b] { setMonitor("B", b); }, Expect::Live, {960, 1080}, nullptr},
        // xrandr sets a monitor anew under the same name, as a desktop moving it would.
        {"the monitor moved and resized",
         [] {
             dropMonitor("B");
             setMonitor("B", QRect(1280, 360, 640, 480));
         },
         Expect::Live,
         {640, 480},
         nullptr},
    };
    int paint = 0;
    for (const Change &step : changes) {
        SCOPED_TRACE(step.what);
        const qsizetype logBefore = program->log().size();
        step.change();
        if (step.log) {
            ASSERT_TRUE(program->waitForLog(QString::fromLatin1(step.log), 8000)) << program->log().toStdString();
        }
        paintRoot(*connection, twoMonitorsPicture(root.size(), 960, ++paint));
        int pictures = 0;
        qint64 foreign = 0;
        if (step.expect == Expect::Live) {
            const Look seen = waitForLook(
                receiver, [&](const Look &l) { return l.bPaint == paint && l.size == step.size; }, &pictures, &foreign);
            EXPECT_EQ(seen.bPaint, paint) << "not live";
            EXPECT_EQ(seen.size, step.size);
            // Whole: the monitor's area is all B's paint.
            EXPECT_GT(seen.bPixels, qint64(step.size.width() / 2) * (step.size.height() / 2) * 9 / 10);
        } else {
            // The stream goes on at its rate with the last picture, which shows no new paint.
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < 2000) {
                const QImage image = receiver.next(2000);
                ASSERT_FALSE(image.isNull()) << "no still picture";
                ++pictures;
                const Look seen = look(image);
                foreign += seen.aPixels;
                EXPECT_LT(seen.bPaint, paint);
            }
            EXPECT_GE(pictures, 30);
        }
        EXPECT_EQ(foreign, 0) << "pixels of monitor A were sent";
        if (step.expect == Expect::Live && logBefore > 0) {
            EXPECT_FALSE(program->log().mid(logBefore).contains("the picture is a still"));
        }
    }
    // The next start looks for the same monitor, which it remembered, where it is now.
    EXPECT_TRUE(waitUntil([&] { return stored("targetMonitorGeometry") == "1280,360,640,480"; }, 5000))
        << stored("targetMonitorGeometry").toStdString();
    EXPECT_EQ(stored("targetMonitor"), "B");
    EXPECT_EQ(stored("target"), "display:1");
    dropMonitor("B");
}

// A remembered monitor that is gone is never replaced by the one its index now names, for a
// display and for a region cut from it.
TEST_F(ProgramFollow, StartWhoseMonitorIsGoneSendsNothing)
{
    for (const char *name : {"A", "B", "C"})
        dropMonitor(name);
    setMonitor("A", QRect(0, 0, 960, 1080));
    setMonitor("C", QRect(960, 0, 960, 1080));
    for (const char *target : {"display:1", "region:1:0,0,320,240"}) {
        SCOPED_TRACE(target);
        store("target", target);
        store("targetMonitor", "B");
        store("targetMonitorGeometry", "960,0,960,1080");
        const auto program = startProgram(qEnvironmentVariable("DISPLAY"));
        EXPECT_TRUE(program->waitForLog("cannot start sending: display 2 not found")) << program->log().toStdString();
    }
    dropMonitor("A");
    dropMonitor("C");
}

// A window is followed by itself while it lives, and by its title once it is gone.
TEST_F(ProgramFollow, WindowTargetFollowsRenameCloseAndReopen)
{
    QImage red(320, 240, QImage::Format_RGB32);
    red.fill(monitorA(0));
    auto window = std::make_unique<TestWindow>(*connection, QStringLiteral("follow me"), red, QPoint(900, 300));
    ASSERT_TRUE(window->waitUntilManaged());
    store("target", "window:follow me");
    const auto program = startProgram(qEnvironmentVariable("DISPLAY"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("listening on 127.0.0.1:%1").arg(port)))
        << program->log().toStdString();
    PictureReceiver receiver;
    ASSERT_TRUE(receiver.connectTo(port));
    int pictures = 0;
    qint64 ignored = 0;
    const auto redWindow = [](const Look &l) { return l.size == QSize(320, 240) && l.aPixels > 15000; };
    EXPECT_TRUE(redWindow(waitForLook(receiver, redWindow, &pictures, &ignored)));

    // Renamed while sending: still captured, and the new title is what the next start looks for.
    const QByteArray title = "renamed";
    xcb_connection_t *c = connection->get();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window->id(), connection->atom("_NET_WM_NAME"),
                        connection->atom("UTF8_STRING"), 8, uint32_t(title.size()), title.constData());
    xcb_flush(c);
    EXPECT_TRUE(waitUntil([&] { return stored("target") == "window:renamed"; }, 8000))
        << stored("target").toStdString();
    EXPECT_TRUE(redWindow(waitForLook(receiver, redWindow, &pictures, &ignored)));

    // Closed: the last picture goes on as a still, and the log says why.
    window.reset();
    EXPECT_TRUE(program->waitForLog("the picture is a still (window closed)", 8000)) << program->log().toStdString();
    const qsizetype logBefore = program->log().size();
    for (int i = 0; i < 15; ++i)
        EXPECT_FALSE(receiver.next(2000).isNull()) << "no still picture";

    // Another window of that title: captured, and the old problem is gone from the status.
    QImage green(400, 200, QImage::Format_RGB32);
    green.fill(monitorB(0));
    TestWindow again(*connection, QStringLiteral("renamed"), green, QPoint(900, 300));
    ASSERT_TRUE(again.waitUntilManaged());
    const auto greenWindow = [](const Look &l) { return l.size == QSize(400, 200) && l.bPixels > 18000; };
    EXPECT_TRUE(greenWindow(waitForLook(receiver, greenWindow, &pictures, &ignored)));
    EXPECT_TRUE(program->waitForLog("receivers 1", 4000));
    QThread::msleep(1000);
    program->waitForLog("never", 100);
    const QString after = program->log().mid(logBefore);
    const qsizetype lastLine = after.lastIndexOf("ORVA Riradi Dezuro: sending");
    ASSERT_GE(lastLine, 0) << after.toStdString();
    EXPECT_FALSE(after.mid(lastLine).contains("still")) << after.toStdString();
    EXPECT_FALSE(after.mid(lastLine).contains("window was closed")) << after.toStdString();
}

// The whole screen of an Xorg whose mode really changes: followed at every size, scaled to
// fit 1080p when larger, never cropped and never frozen.
TEST(ProgramModeSwitch, WholeScreenFollowsEveryMode)
{
    const QString reason = XorgDummyDisplay::unavailableReason();
    if (!reason.isEmpty()) {
        if (XorgDummyDisplay::isRequired())
            FAIL() << reason.toStdString();
        GTEST_SKIP() << reason.toStdString();
    }
    XorgDummyDisplay xorg;
    QString error;
    ASSERT_TRUE(xorg.start(&error)) << error.toStdString();
    const QByteArray testDisplay = qgetenv("DISPLAY");
    qputenv("DISPLAY", xorg.display().toLocal8Bit());
    const auto connection = XcbConnection::open(nullptr);
    qputenv("DISPLAY", testDisplay);
    ASSERT_TRUE(connection);

    // A's paint everywhere but a band of B's along the right and the bottom edges: a cropped
    // picture loses the band.
    const auto paintScreen = [&](int paint) {
        const QSize size = rootSize(*connection).size();
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(monitorA(paint));
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (x >= size.width() - 64 || y >= size.height() - 64)
                    picture.setPixel(x, y, monitorB(paint));
        paintRoot(*connection, picture);
    };
    paintScreen(0);
    ProgramRunner runner;
    const quint16 port = freeLoopbackPort();
    QProcessEnvironment env = runner.environment();
    env.insert(QStringLiteral("DISPLAY"), xorg.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    RunningProgram program(env, {"--lang", "en", "--start", "--no-link", "--no-advertise", "--bind", "127.0.0.1",
                                 "--port", QString::number(port), "--quit-after", "120"});
    ASSERT_TRUE(program.waitForLog(QStringLiteral("listening on 127.0.0.1:%1").arg(port)))
        << program.log().toStdString();
    // No window manager and no tray: the window shows; it is taken off the screen so the
    // pictures are the painted screen alone.
    QProcess unmap;
    unmap.setProcessEnvironment(env);
    ASSERT_TRUE(waitUntil(
        [&] {
            unmap.start("xdotool", {"search", "--name", "ORVA Riradi Dezuro", "windowunmap"});
            unmap.waitForFinished(5000);
            return unmap.exitCode() == 0;
        },
        10000));

    PictureReceiver receiver;
    ASSERT_TRUE(receiver.connectTo(port));
    const struct
    {
        const char *mode;
        QSize sent; // 1080p caps what is larger
    } modes[] = {
        {"1920x1080", {1920, 1080}}, {"1280x720", {1280, 720}}, {"1920x1200", {1728, 1080}},
        {"2048x1152", {1920, 1080}}, {"1024x768", {1024, 768}}, {"1920x1080", {1920, 1080}},
    };
    int paint = 0;
    for (const auto &mode : modes) {
        SCOPED_TRACE(mode.mode);
        ASSERT_TRUE(xorg.xrandr({"-s", mode.mode}, &error)) << error.toStdString();
        ASSERT_EQ(rootSize(*connection).size(),
                  QSize(QString(mode.mode).section('x', 0, 0).toInt(), QString(mode.mode).section('x', 1, 1).toInt()));
        paintScreen(++paint);
        int pictures = 0;
        qint64 ignored = 0;
        const Look seen = waitForLook(
            receiver, [&](const Look &l) { return l.size == mode.sent && l.aPaint == paint && l.bPaint == paint; },
            &pictures, &ignored);
        EXPECT_EQ(seen.size, mode.sent) << "not followed";
        EXPECT_EQ(seen.aPaint, paint) << "not live";
        // The edge band, scaled with the picture: all of it is there.
        const double scale = double(mode.sent.width()) / QString(mode.mode).section('x', 0, 0).toDouble();
        const double band = 64 * scale;
        const double expected = (band * mode.sent.height() + band * mode.sent.width() - band * band) / 4;
        EXPECT_NEAR(double(seen.bPixels), expected, expected * 0.15) << "cropped";
    }
    EXPECT_FALSE(program.log().contains("the picture is a still")) << program.log().toStdString();
}
