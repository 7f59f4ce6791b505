/*
 * Polls the frame count every 10 ms until enough frames came or time ran out, sleeping without the
 * lock.
 */
#include "tests/capture/CapturedFrames.h"

#include <QElapsedTimer>
#include <QThread>

namespace orva::testing {

bool CapturedFrames::waitFor(int wanted, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (count() < wanted) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace orva::testing
