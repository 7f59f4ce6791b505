#include "sender/capture/FrameDeadlines.h"

#include "sender/core/RateGrid.h"

#include <algorithm>

namespace orva::sender {

FrameDeadlines::FrameDeadlines(int rate, qint64 startNs)
    : m_rate(std::max(rate, 1))
    , m_startNs(startNs)
{
}

qint64 FrameDeadlines::deadlineNs(qint64 index) const
{
    return rate_grid::instantNs(m_startNs, index, m_rate);
}

qint64 FrameDeadlines::take(qint64 nowNs)
{
    if (nowNs - deadlineNs(m_index) > kMaxCatchUpNs) {
        // The last deadline that has passed: the first index whose deadline lies ahead, less one.
        const qint64 elapsed = nowNs - m_startNs;
        qint64 latest = rate_grid::countWithin(elapsed, m_rate);
        while (deadlineNs(latest + 1) <= nowNs)
            ++latest;
        while (deadlineNs(latest) > nowNs)
            --latest;
        m_skipped += latest - m_index;
        m_index = latest;
    }
    return deadlineNs(m_index++);
}

} // namespace orva::sender
