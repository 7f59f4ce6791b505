// A full-screen window the capture tests know pixel for pixel: red, green, blue and white
// quadrants and a 100x100 square in the centre. With --blink HZ the square turns from black
// to yellow and back HZ times a second, so the desktop has something new to send; without
// it the screen stands still after the first picture. Prints "pattern: shown WxH" once the
// first full-screen picture is on the screen.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

class PatternWindow : public QRasterWindow
{
public:
    explicit PatternWindow(double blinkHz)
    {
        if (blinkHz > 0) {
            auto *timer = new QTimer(this);
            timer->setTimerType(Qt::PreciseTimer);
            connect(timer, &QTimer::timeout, this, [this] {
                ++m_tick;
                update();
            });
            timer->start(int(1000 / blinkHz));
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int w = width();
        const int h = height();
        p.fillRect(0, 0, w / 2, h / 2, QColor(255, 0, 0));
        p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(0, 255, 0));
        p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(0, 0, 255));
        p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(255, 255, 255));
        p.fillRect(w / 2 - 50, h / 2 - 50, 100, 100, (m_tick & 1) ? QColor(255, 255, 0) : QColor(0, 0, 0));
        if (!m_announced && screen() && size() == screen()->size()) {
            m_announced = true;
            // After this paint is on the screen, not before.
            QTimer::singleShot(200, this, [w, h] {
                std::printf("pattern: shown %dx%d\n", w, h);
                std::fflush(stdout);
            });
        }
    }

private:
    quint64 m_tick = 0;
    bool m_announced = false;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption blink(QStringLiteral("blink"), QStringLiteral("blink the centre square HZ times a second"),
                                   QStringLiteral("HZ"), QStringLiteral("0"));
    parser.addOption(blink);
    parser.process(app);
    PatternWindow window(parser.value(blink).toDouble());
    window.showFullScreen();
    return QGuiApplication::exec();
}
