/*
 * Measures time on a steady clock, which changes to the system time do not move.
 */
#include "vamu/omt/OmtClock.h"

#include <chrono>

namespace vamu::omt {

qint64 processClockNs()
{
    using Clock = std::chrono::steady_clock;
    // Set once, even when several threads make the first call together.
    static const Clock::time_point origin = Clock::now();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - origin).count();
}

} // namespace vamu::omt
