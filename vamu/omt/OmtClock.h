#pragma once

#include <QtGlobal>

namespace vamu::omt {

// Nanoseconds on one monotonic clock shared by the whole transport; starts at the first read.
qint64 processClockNs();

// Wire timestamps are 100-nanosecond ticks counted from a sender's start.
inline qint64 ticksSince(qint64 startNs)
{
    return (processClockNs() - startNs) / 100;
}

} // namespace vamu::omt
