// A full-screen window for the clock benchmarks (clock_bench.py): its top left corner shows
// the monotonic clock in milliseconds, redrawn every millisecond, and the number of the
// content's frame together with a bar sweeping across the screen. The content changes on
// the screen's refresh, as a vsynced program's does (on X11 each vblank Present reports, on
// Wayland each frame callback), or with --content clock 60 times a second on the monotonic
// clock, a content with a clock of its own. Prints "code window: shown" once it is on the
// screen.
#include "bench/sender/ScreenCode.h"
#include "bench/sender/X11Vblanks.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kContentRate = 60;
constexpr int kBarWidth = 48;
constexpr int kBarStep = 16;

enum class Content { Refresh, Clock };

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class CodeWindow : public QRasterWindow
{
public:
    explicit CodeWindow(Content content)
        : m_content(content)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &CodeWindow::step);
        m_timer.start(1);
    }

    // X11 tells of vblanks once the window exists; without Present the content cannot follow
    // the refresh there, which is an error, not a quiet fall back to the clock.
    bool followRefresh(QString *error)
    {
        if (m_content != Content::Refresh || QGuiApplication::platformName() != QLatin1String("xcb"))
            return true;
        m_vblanks = X11Vblanks::start(xcb_window_t(winId()), error);
        if (!m_vblanks)
            return false;
        connect(m_vblanks.get(), &X11Vblanks::vblank, this, [this](quint64 msc) { showFrame(qint64(msc)); });
        return true;
    }

protected:
    bool event(QEvent *event) override
    {
        // On Wayland Qt delivers update requests on the compositor's frame callbacks.
        if (event->type() == QEvent::UpdateRequest && m_content == Content::Refresh && !m_vblanks)
            showFrame(m_frame + 1);
        return QRasterWindow::event(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(32, 40, 48));
        const QRect bar(barX(m_frame), screen_code::kRows * screen_code::kBlock, kBarWidth, height());
        painter.fillRect(bar, QColor(220, 180, 40));
        drawCode(painter, 0, quint32(m_ms));
        drawCode(painter, 1, quint32(m_frame));
        if (!m_shown) {
            m_shown = true;
            std::printf("code window: shown %dx%d\n", width(), height());
            std::fflush(stdout);
        }
    }

private:
    int barX(qint64 frame) const { return int((frame * kBarStep) % qMax(width() - kBarWidth, 1)); }

    static void drawCode(QPainter &painter, int row, quint32 value)
    {
        const quint32 word = screen_code::withCheck(value);
        const QRect line = screen_code::rowRect(row, painter.device()->width());
        for (int bit = 0; bit < screen_code::kBits; ++bit) {
            const QRect block(line.x() + bit * screen_code::kBlock, line.y(), screen_code::kBlock, line.height());
            painter.fillRect(block, (word >> bit) & 1 ? Qt::white : Qt::black);
        }
    }

    void step()
    {
        const qint64 now = monotonicNs();
        const qint64 ms = now / 1'000'000;
        if (ms != m_ms) {
            m_ms = ms;
            update(screen_code::rowRect(0, width()));
        }
        if (m_content == Content::Clock)
            showFrame(now * kContentRate / 1'000'000'000);
    }

    void showFrame(qint64 frame)
    {
        if (frame == m_frame)
            return;
        const int top = screen_code::kRows * screen_code::kBlock;
        update(QRect(barX(m_frame), top, kBarWidth, height()));
        m_frame = frame;
        update(QRect(barX(m_frame), top, kBarWidth, height()));
        update(screen_code::rowRect(1, width()));
    }

    const Content m_content;
    QTimer m_timer;
    std::unique_ptr<X11Vblanks> m_vblanks;
    qint64 m_ms = 0;
    qint64 m_frame = 0;
    bool m_shown = false;
};

} // namespace

int main(int argc, char **argv)
{
    // Paint as soon as asked (Qt waits 5 ms by default on X11): the millisecond code and a
    // content frame show when they change, not some time after.
    if (qEnvironmentVariableIsEmpty("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption content(QStringLiteral("content"),
                                     QStringLiteral("What the content frame follows: refresh (the screen's) or clock "
                                                    "(the monotonic clock, 60 times a second)."),
                                     QStringLiteral("refresh|clock"), QStringLiteral("refresh"));
    parser.addOption(content);
    parser.process(app);
    const QString mode = parser.value(content);
    if (mode != QLatin1String("refresh") && mode != QLatin1String("clock")) {
        std::fprintf(stderr, "--content is refresh or clock, not %s\n", qPrintable(mode));
        return 2;
    }
    CodeWindow window(mode == QLatin1String("clock") ? Content::Clock : Content::Refresh);
    window.showFullScreen();
    QString error;
    if (!window.followRefresh(&error)) {
        std::fprintf(stderr, "code window: %s\n", qPrintable(error));
        return 1;
    }
    return app.exec();
}
