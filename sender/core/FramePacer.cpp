#include "sender/core/FramePacer.h"

#include "sender/core/RateGrid.h"

#include <algorithm>

namespace orva::sender {

FramePacer::FramePacer(int fps, qint64 startNs)
    : m_fps(std::max(fps, 1))
    , m_startNs(startNs)
{
}

qint64 FramePacer::deadlineNs(qint64 index) const
{
    return rate_grid::instantNs(m_startNs, index, m_fps);
}

qint64 FramePacer::nextDeadlineNs(qint64 nowNs)
{
    ++m_index;
    if (deadlineNs(m_index) > nowNs)
        return deadlineNs(m_index);
    // More than a whole interval late: go on with the first deadline still ahead.
    const qint64 elapsed = std::max<qint64>(nowNs - m_startNs, 0);
    const qint64 passed = rate_grid::countWithin(elapsed, m_fps);
    qint64 next = std::max(m_index + 1, passed);
    while (deadlineNs(next) <= nowNs)
        ++next;
    m_skipped += next - m_index;
    m_index = next;
    return deadlineNs(m_index);
}

} // namespace orva::sender
