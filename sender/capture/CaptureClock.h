#pragma once

#include <QtGlobal>

namespace orva::sender::capture {

// Nanoseconds since the capture module first asked; monotonic and thread-safe. Other
// modules keep clocks of their own, so these stamps are only compared with each other.
qint64 monotonicNs();

} // namespace orva::sender::capture
