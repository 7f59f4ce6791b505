#include "sender/capture/x11/GrabPacer.h"

#include <algorithm>
#include <cmath>

namespace orva::sender::x11 {

namespace {

constexpr qint64 kNsPerSecond = 1'000'000'000;
// A stream rate "divides" the refresh rate this closely: 60 fps on a 59.94 Hz screen still
// takes every vblank rather than now and then two apart.
constexpr double kDividesWithin = 0.02;
// Refresh rates a screen can have. A period outside them is a broken stamp from the server,
// and following it could leave the capture waiting seconds for its next grab.
constexpr qint64 kShortestPeriodNs = kNsPerSecond / 500;
constexpr qint64 kLongestPeriodNs = kNsPerSecond / 10;

} // namespace

GrabPacer::GrabPacer(int fps, qint64 startNs)
    : m_intervalNs(kNsPerSecond / std::max(fps, 1))
    , m_grab{startNs, std::nullopt}
{
}

const GrabPacer::Grab &GrabPacer::advance(const std::optional<RefreshPhase> &refresh, qint64 nowNs)
{
    if (!refresh || refresh->periodNs < kShortestPeriodNs || refresh->periodNs > kLongestPeriodNs) {
        const qint64 after = m_grab.atNs + m_intervalNs;
        m_grab = {after < nowNs ? nowNs + m_intervalNs : after, std::nullopt};
        return m_grab;
    }
    if (!m_grab.vblank) {
        startAfresh(*refresh, nowNs);
        return m_grab;
    }
    ++m_tick;
    const double vblanksPerTick = double(m_intervalNs) / double(refresh->periodNs);
    const qint64 whole = std::llround(vblanksPerTick);
    quint64 vblank = 0;
    if (whole >= 1 && std::abs(vblanksPerTick - double(whole)) <= kDividesWithin * double(whole)) {
        vblank = *m_grab.vblank + quint64(whole);
    } else {
        // The vblank nearest the tick, and never the one just sampled again.
        const qint64 tickNs = m_tickOriginNs + m_tick * m_intervalNs;
        vblank = std::max(refresh->countAt(tickNs + refresh->periodNs / 2), *m_grab.vblank + 1);
    }
    const qint64 atNs = refresh->vblankAt(vblank) + refresh->periodNs / 2;
    // Late (a stall) or far ahead (the counter jumped, the refresh changed): begin again.
    if (atNs < nowNs || atNs > nowNs + m_intervalNs + 2 * refresh->periodNs)
        startAfresh(*refresh, nowNs);
    else
        m_grab = {atNs, vblank};
    return m_grab;
}

void GrabPacer::startAfresh(const RefreshPhase &refresh, qint64 nowNs)
{
    // The first period whose middle is still to come.
    const quint64 vblank = refresh.countAt(nowNs - refresh.periodNs / 2) + 1;
    m_tick = 0;
    m_tickOriginNs = refresh.vblankAt(vblank);
    m_grab = {m_tickOriginNs + refresh.periodNs / 2, vblank};
}

} // namespace orva::sender::x11
