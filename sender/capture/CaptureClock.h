#pragma once

#include <QtGlobal>

namespace orva::sender::capture {

// Nanoseconds since the capture module first asked; monotonic and thread-safe. Other
// modules keep clocks of their own, so these stamps are only compared with each other.
qint64 monotonicNs();

// The same clock for an instant the system's monotonic clock gave in microseconds, the
// way the X server stamps the screen's vblanks.
qint64 fromSystemMonotonicUs(quint64 us);

} // namespace orva::sender::capture
