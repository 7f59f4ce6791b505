#include "sender/core/StreamSlots.h"

#include <algorithm>

namespace orva::sender {

namespace {
constexpr qint64 kNsPerSecond = 1'000'000'000;
}

StreamSlots::StreamSlots(int fps, qint64 startNs)
    : m_intervalNs(kNsPerSecond / std::max(fps, 1))
    , m_intervalStartNs(startNs)
{
}

void StreamSlots::begin(qint64 index, qint64 nowNs)
{
    // Fallen behind: the last interval began with a picture that had waited, and a single
    // new one came in its first half, so the capture's next picture is due early in this one.
    m_behind = m_carriedWaitingPicture && m_arrivalsAfterCarried == 1 && m_earlyArrivalAfterCarried;
    m_interval = index;
    m_intervalStartNs = nowNs;
    m_carried = false;
    m_carriedWaitingPicture = false;
    m_arrivalsAfterCarried = 0;
    m_earlyArrivalAfterCarried = false;
}

StreamSlots::Decision StreamSlots::deadline(qint64 index, qint64 nowNs, bool newPicture)
{
    if (index <= m_interval)
        return {};
    if (!m_carried && index == m_interval + 1) {
        // The ending interval still owes its picture: the newest one, or the last again.
        const Decision owed = carry(newPicture ? Send::NewPicture : Send::Repeat);
        begin(index, nowNs);
        return owed;
    }
    begin(index, nowNs);
    if (!newPicture || m_behind)
        return {};
    // A picture that came after the last interval's own one goes out now, at the start.
    m_carriedWaitingPicture = true;
    return carry(Send::NewPicture);
}

StreamSlots::Decision StreamSlots::pictureArrived(qint64 nowNs)
{
    if (!m_carried)
        return carry(Send::NewPicture);
    ++m_arrivalsAfterCarried;
    if (nowNs - m_intervalStartNs < m_intervalNs / 2)
        m_earlyArrivalAfterCarried = true;
    return {};
}

StreamSlots::Decision StreamSlots::carry(Send send)
{
    m_carried = true;
    return {send, m_interval};
}

} // namespace orva::sender
