#include "sender/core/FramePacer.h"

#include <algorithm>

namespace orva::sender {

namespace {
constexpr qint64 kNsPerSecond = 1'000'000'000;
}

FramePacer::FramePacer(int fps, qint64 startNs)
    : m_fps(std::max(fps, 1))
    , m_startNs(startNs)
{
}

qint64 FramePacer::deadlineNs(qint64 index) const
{
    // Whole seconds and the remainder apart: exact, and no overflow for centuries of ticks.
    return m_startNs + index / m_fps * kNsPerSecond + index % m_fps * kNsPerSecond / m_fps;
}

qint64 FramePacer::nextDeadlineNs(qint64 nowNs)
{
    ++m_index;
    if (deadlineNs(m_index) > nowNs)
        return deadlineNs(m_index);
    // More than a whole interval late: go on with the first deadline still ahead.
    const qint64 elapsed = std::max<qint64>(nowNs - m_startNs, 0);
    const qint64 passed = elapsed / kNsPerSecond * m_fps + elapsed % kNsPerSecond * m_fps / kNsPerSecond;
    qint64 next = std::max(m_index + 1, passed);
    while (deadlineNs(next) <= nowNs)
        ++next;
    m_skipped += next - m_index;
    m_index = next;
    return deadlineNs(m_index);
}

} // namespace orva::sender
