#pragma once

#include <QtGlobal>

namespace orva::sender {

// When a self-paced source's pictures (or sound blocks) are due: number n at
// start + n / rate, computed from the start every time, so the deadlines are exactly
// 1 / rate apart and rounding never adds up. A worker that fell a little behind catches up
// one by one, keeping every deadline; one that lost more than a second (a suspended
// machine) goes on from the deadline now due instead of making up the gap in a burst.
// Times are nanoseconds on one monotonic clock.
class FrameDeadlines
{
public:
    static constexpr qint64 kMaxCatchUpNs = 1'000'000'000;

    // `rate` below 1 counts as 1. The first deadline is `startNs` itself.
    FrameDeadlines(int rate, qint64 startNs);

    // The deadline of the next one.
    qint64 dueNs() const { return deadlineNs(m_index); }
    // The next one is made at `nowNs`: its deadline, the one it is stamped with. The one
    // after it becomes due.
    qint64 take(qint64 nowNs);
    // Deadlines given up after the worker lost more than the catch-up limit.
    qint64 skipped() const { return m_skipped; }

private:
    qint64 deadlineNs(qint64 index) const;

    const int m_rate;
    const qint64 m_startNs;
    qint64 m_index = 0;
    qint64 m_skipped = 0;
};

} // namespace orva::sender
