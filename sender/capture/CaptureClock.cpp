#include "sender/capture/CaptureClock.h"

#include <time.h>

namespace orva::sender::capture {

namespace {

qint64 systemMonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// On CLOCK_MONOTONIC itself, so the server's vblank stamps convert exactly.
qint64 originNs()
{
    static const qint64 origin = systemMonotonicNs();
    return origin;
}

} // namespace

qint64 monotonicNs()
{
    const qint64 origin = originNs();
    return systemMonotonicNs() - origin;
}

qint64 fromSystemMonotonicUs(quint64 us)
{
    return qint64(us) * 1000 - originNs();
}

} // namespace orva::sender::capture
