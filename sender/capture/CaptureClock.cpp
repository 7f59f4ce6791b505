#include "sender/capture/CaptureClock.h"

#include <QElapsedTimer>

namespace orva::sender::capture {

qint64 monotonicNs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.nsecsElapsed();
}

} // namespace orva::sender::capture
