#pragma once

#include <QtGlobal>

namespace orva::sender {

// When the pump's ticks are due: tick n at start + n / fps, computed from the start every
// time, so rounding never accumulates and the mean rate is exactly the declared one. A tick
// that ran late pulls the next one closer (catching up); deadlines that passed entirely
// while a tick was late are skipped, never made up in a burst.
class FramePacer
{
public:
    // `fps` below 1 counts as 1.
    FramePacer(int fps, qint64 startNs);

    qint64 deadlineNs(qint64 index) const;
    // The deadline of the first tick.
    qint64 firstDeadlineNs() const { return deadlineNs(m_index); }
    // The number of the deadline last handed out (1 for the first).
    qint64 index() const { return m_index; }
    // A tick ran at `nowNs`: the deadline of the next one, always after `nowNs`.
    qint64 nextDeadlineNs(qint64 nowNs);
    // Deadlines skipped so far because the pump was more than a whole interval late.
    qint64 skippedTicks() const { return m_skipped; }
    // Moves every deadline from the next one on by `ns` (earlier when negative).
    void shift(qint64 ns) { m_startNs += ns; }

private:
    const int m_fps;
    qint64 m_startNs;
    qint64 m_index = 1;
    qint64 m_skipped = 0;
};

} // namespace orva::sender
