#include "sender/core/CadenceAligner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orva::sender {

namespace {

constexpr qint64 kNsPerSecond = 1'000'000'000;
// Pictures looked at before deciding: half a second at 60 a second.
constexpr int kWindow = 30;
// How closely they must keep one phase (the length of the mean of their unit vectors on the
// interval's circle): a capture slower or faster than the stream wanders and is left alone.
constexpr double kSteady = 0.8;

} // namespace

CadenceAligner::CadenceAligner(int fps)
    : m_intervalNs(kNsPerSecond / std::max(fps, 1))
{
}

qint64 CadenceAligner::pictureArrived(qint64 sinceDeadlineNs)
{
    // On a circle, so pictures just before and just after a deadline average to it.
    const double angle = 2 * std::numbers::pi * double(sinceDeadlineNs % m_intervalNs) / double(m_intervalNs);
    m_sumCos += std::cos(angle);
    m_sumSin += std::sin(angle);
    if (++m_count < kWindow)
        return 0;
    const double steadiness = std::hypot(m_sumCos, m_sumSin) / m_count;
    // Where they come, from half an interval before a deadline to half after it.
    const qint64 phaseNs = qint64(std::atan2(m_sumSin, m_sumCos) / (2 * std::numbers::pi) * double(m_intervalNs));
    m_sumCos = m_sumSin = 0;
    m_count = 0;
    if (steadiness < kSteady || std::abs(phaseNs) >= m_intervalNs / 4)
        return 0;
    // Moving the deadlines later by d makes the pictures come d earlier in the interval.
    return phaseNs >= 0 ? phaseNs - m_intervalNs / 2 : phaseNs + m_intervalNs / 2;
}

} // namespace orva::sender
