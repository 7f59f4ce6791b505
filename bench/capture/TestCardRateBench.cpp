// The test card's picture rate as its own timestamps tell it, and as the wall clock does:
// runs PatternCapture (1920x1080, with its tone) at each frame rate for a while and prints
// the pictures, the rate from the first to the last timestamp, the widest and narrowest
// step between timestamps, and the pictures per second of the monotonic clock.
//
//     test_card_rate_bench [--seconds 12] [--fps 30,60]

#include "sender/capture/CaptureClock.h"
#include "sender/capture/PatternCapture.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace orva::sender;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double seconds = 12;
    QList<int> rates{30, 60};
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--seconds"))
            seconds = arguments[i + 1].toDouble();
        else if (arguments[i] == QLatin1String("--fps")) {
            rates.clear();
            for (const QString &rate : arguments[i + 1].split(QLatin1Char(',')))
                rates.append(rate.toInt());
        }
    }
    std::printf("%5s %8s %14s %14s %14s %12s\n", "fps", "pictures", "stamp rate", "widest step", "narrowest",
                "wall rate");
    for (const int fps : rates) {
        PatternCapture card(QSize(1920, 1080));
        std::mutex mutex;
        std::vector<qint64> stamps;
        std::vector<qint64> arrivals;
        stamps.reserve(size_t(seconds * fps * 2) + 16);
        arrivals.reserve(stamps.capacity());
        card.start(
            {}, fps, true,
            [&](const CapturedFrame &frame) {
                const qint64 now = capture::monotonicNs();
                std::lock_guard lock(mutex);
                stamps.push_back(frame.timestampNs);
                arrivals.push_back(now);
            },
            [](const float *, int, int, int) {}, nullptr);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        card.stop();
        if (stamps.size() < 2)
            continue;
        qint64 widest = 0;
        qint64 narrowest = stamps[1] - stamps[0];
        for (size_t i = 1; i < stamps.size(); ++i) {
            widest = std::max(widest, stamps[i] - stamps[i - 1]);
            narrowest = std::min(narrowest, stamps[i] - stamps[i - 1]);
        }
        const double steps = double(stamps.size() - 1);
        std::printf("%5d %8zu %14.4f %11.3f ms %11.3f ms %12.4f\n", fps, stamps.size(),
                    steps * 1e9 / double(stamps.back() - stamps.front()), double(widest) / 1e6, double(narrowest) / 1e6,
                    steps * 1e9 / double(arrivals.back() - arrivals.front()));
    }
    return 0;
}
