// How evenly the send pump ticks: runs the pump's FrameTicker on a thread of its own, with
// each tick doing simulated work (a sleep of 0 to 40 % of the interval, like encoding), and
// prints the mean interval, its standard deviation and the worst late tick at each frame
// rate. For comparison it runs an interval timer of 1000 / fps whole milliseconds (what a
// plain QTimer gives), and the ticker with a stall of 2.5 intervals every 2 s, which shows
// how it catches up: the shortest interval says whether ticks came in a burst.
//
//     pacing_bench [--seconds 10] [--fps 30,60]

#include "sender/core/FrameTicker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

using namespace orva::sender;

namespace {

enum class Pacing { Deadlines, WholeMsInterval, DeadlinesWithStalls };

const char *pacingName(Pacing pacing)
{
    switch (pacing) {
    case Pacing::Deadlines:
        return "deadlines";
    case Pacing::WholeMsInterval:
        return "whole-ms interval";
    case Pacing::DeadlinesWithStalls:
        return "deadlines, stalls";
    }
    return "";
}

// Lives on the pump thread: records when each tick came and then works for a while.
class TickRecorder : public QObject
{
public:
    TickRecorder(Pacing pacing, int fps, const QElapsedTimer &clock)
        : m_pacing(pacing)
        , m_fps(fps)
        , m_clock(clock)
        , m_interval(std::chrono::nanoseconds(1'000'000'000 / fps))
    {
    }

    void start()
    {
        m_ticks.reserve(4096);
        m_startNs = m_clock.nsecsElapsed();
        if (m_pacing == Pacing::WholeMsInterval) {
            m_timer = new QTimer(this);
            m_timer->setTimerType(Qt::PreciseTimer);
            m_timer->setInterval(std::max(1, 1000 / m_fps));
            connect(m_timer, &QTimer::timeout, this, &TickRecorder::tick);
            m_timer->start();
        } else {
            m_ticker = new FrameTicker(m_fps, this);
            connect(m_ticker, &FrameTicker::due, this, &TickRecorder::tick);
            m_ticker->start();
        }
    }

    void stop()
    {
        if (m_timer)
            m_timer->stop();
        if (m_ticker) {
            m_skipped = m_ticker->skippedTicks();
            m_ticker->stop();
        }
    }

    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_ticks.push_back(now);
        std::uniform_real_distribution<double> share(0.0, 0.4);
        auto work = std::chrono::duration_cast<std::chrono::nanoseconds>(m_interval * share(m_random));
        if (m_pacing == Pacing::DeadlinesWithStalls && now - m_lastStallNs >= 2'000'000'000) {
            m_lastStallNs = now;
            work = m_interval * 5 / 2;
        }
        std::this_thread::sleep_for(work);
    }

    const std::vector<qint64> &ticks() const { return m_ticks; }
    qint64 startNs() const { return m_startNs; }
    qint64 skipped() const { return m_skipped; }

private:
    const Pacing m_pacing;
    const int m_fps;
    const QElapsedTimer &m_clock;
    const std::chrono::nanoseconds m_interval;
    std::mt19937 m_random{12345};
    QTimer *m_timer = nullptr;
    FrameTicker *m_ticker = nullptr;
    std::vector<qint64> m_ticks;
    qint64 m_startNs = 0;
    qint64 m_lastStallNs = 0;
    qint64 m_skipped = 0;
};

void runCase(Pacing pacing, int fps, int seconds)
{
    QElapsedTimer clock;
    clock.start();
    QThread thread;
    thread.setObjectName(QStringLiteral("sender pump"));
    TickRecorder recorder(pacing, fps, clock);
    recorder.moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(
        &recorder, [&] { recorder.start(); }, Qt::BlockingQueuedConnection);
    QThread::sleep(seconds);
    QThread *const here = QThread::currentThread();
    QMetaObject::invokeMethod(
        &recorder,
        [&] {
            recorder.stop();
            recorder.moveToThread(here);
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

    const std::vector<qint64> &ticks = recorder.ticks();
    if (ticks.size() < 3) {
        std::printf("%-4d %-20s too few ticks\n", fps, pacingName(pacing));
        return;
    }
    const double ideal = 1e9 / fps;
    const double count = double(ticks.size() - 1);
    const double mean = double(ticks.back() - ticks.front()) / count;
    double squares = 0;
    qint64 shortest = ticks[1] - ticks[0];
    for (size_t i = 1; i < ticks.size(); ++i) {
        const double d = double(ticks[i] - ticks[i - 1]) - mean;
        squares += d * d;
        shortest = std::min(shortest, ticks[i] - ticks[i - 1]);
    }
    const double deviation = std::sqrt(squares / count);
    // Lateness against the ideal grid from the start: start + n / fps for the last n passed.
    double worstLate = 0;
    for (const qint64 tick : ticks) {
        const double sinceStart = double(tick - recorder.startNs());
        worstLate = std::max(worstLate, sinceStart - std::floor(sinceStart / ideal) * ideal);
    }
    const double seconds_ = double(ticks.back() - ticks.front()) / 1e9;
    std::printf("%-4d %-18s %6zu %10.1f %12.4f %+10.4f %% %9.4f %9.3f %9.3f %8lld\n", fps, pacingName(pacing),
                ticks.size(), count / seconds_, mean / 1e6, (mean - ideal) / ideal * 100.0, deviation / 1e6,
                worstLate / 1e6, double(shortest) / 1e6, static_cast<long long>(recorder.skipped()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 10;
    QList<int> rates{30, 60};
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--seconds")) {
            seconds = std::max(1, arguments[i + 1].toInt());
        } else if (arguments[i] == QLatin1String("--fps")) {
            rates.clear();
            for (const QString &rate : arguments[i + 1].split(QLatin1Char(',')))
                rates.append(std::max(1, rate.toInt()));
        }
    }
    std::printf("%-4s %-18s %6s %10s %12s %12s %9s %9s %9s %8s\n", "fps", "pacing", "ticks", "ticks/s", "mean ms",
                "vs 1/fps", "sd ms", "late ms", "short ms", "skipped");
    for (const int fps : rates) {
        for (const Pacing pacing : {Pacing::Deadlines, Pacing::WholeMsInterval, Pacing::DeadlinesWithStalls})
            runCase(pacing, fps, seconds);
    }
    return 0;
}
