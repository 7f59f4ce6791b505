#pragma once

#include <QtGlobal>

namespace orva::sender::rate_grid {

// Instants n / rate seconds after a start, in nanoseconds, worked out from the start every
// time so that rounding never adds up. Whole seconds and the remainder are taken apart: exact,
// and no overflow for centuries.
inline constexpr qint64 kNsPerSecond = 1'000'000'000;

inline qint64 instantNs(qint64 startNs, qint64 index, int rate)
{
    return startNs + index / rate * kNsPerSecond + index % rate * kNsPerSecond / rate;
}

// How many instants after the start lie within `elapsedNs` (give or take one at the edge).
inline qint64 countWithin(qint64 elapsedNs, int rate)
{
    return elapsedNs / kNsPerSecond * rate + elapsedNs % kNsPerSecond * rate / kNsPerSecond;
}

} // namespace orva::sender::rate_grid
