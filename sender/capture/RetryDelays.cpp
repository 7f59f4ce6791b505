/*
 * Hands out retry waits that double up to a ceiling.
 */
#include "sender/capture/RetryDelays.h"

#include <algorithm>

namespace orva::sender {

RetryDelays::RetryDelays(int firstMs, int longestMs)
    : m_firstMs(std::max(firstMs, 1))
    , m_longestMs(std::max(longestMs, m_firstMs))
    , m_nextMs(m_firstMs)
{
}

int RetryDelays::nextDelayMs()
{
    const int delay = m_nextMs;
    // Comparing with half the ceiling avoids overflow: 500 goes to 1000, 2000, 4000, then 5000.
    m_nextMs = m_nextMs > m_longestMs / 2 ? m_longestMs : m_nextMs * 2;
    return delay;
}

} // namespace orva::sender
