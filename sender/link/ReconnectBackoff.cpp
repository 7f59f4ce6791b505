#include "sender/link/ReconnectBackoff.h"

#include <QRandomGenerator>

#include <algorithm>

namespace orva::sender {

ReconnectBackoff::ReconnectBackoff(int capMs, QRandomGenerator *random)
    : m_capMs(std::max(capMs, 0))
    , m_random(random)
{
}

int ReconnectBackoff::nextWaitMs()
{
    const int wait = static_cast<int>(m_random->bounded(quint32(m_backoffMs) + 1));
    grow();
    return wait;
}

int ReconnectBackoff::holdOffMs(int holdMs)
{
    m_backoffMs = std::max(holdMs, 0);
    grow();
    return std::max(holdMs, 0);
}

void ReconnectBackoff::grow()
{
    // In 64 bits: a cap near the int range must not overflow the doubling.
    m_backoffMs = static_cast<int>(std::min<qint64>(m_capMs, qint64(m_backoffMs) * 2));
}

} // namespace orva::sender
