// A full-screen window for the clock benchmarks (clock_bench.py): its top left corner shows
// the monotonic clock in milliseconds, redrawn every millisecond, and the number of the
// content's frame, which changes 60 times a second together with a bar sweeping across the
// screen. Prints "code window: shown" once it is on the screen.
#include "bench/sender/ScreenCode.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kContentRate = 60;
constexpr int kBarWidth = 48;
constexpr int kBarStep = 16;

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class CodeWindow : public QRasterWindow
{
public:
    CodeWindow()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &CodeWindow::step);
        m_timer.start(1);
    }

protected:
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
        const qint64 frame = now * kContentRate / 1'000'000'000;
        if (ms != m_ms) {
            m_ms = ms;
            update(screen_code::rowRect(0, width()));
        }
        if (frame != m_frame) {
            const int top = screen_code::kRows * screen_code::kBlock;
            update(QRect(barX(m_frame), top, kBarWidth, height()));
            m_frame = frame;
            update(QRect(barX(m_frame), top, kBarWidth, height()));
            update(screen_code::rowRect(1, width()));
        }
    }

    QTimer m_timer;
    qint64 m_ms = 0;
    qint64 m_frame = 0;
    bool m_shown = false;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    CodeWindow window;
    window.showFullScreen();
    return app.exec();
}
