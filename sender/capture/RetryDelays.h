#pragma once

namespace orva::sender {

// The waits between attempts to get a lost connection back: the first short, each next one
// twice as long up to a ceiling, so a service that is only restarting is back at once and
// one that stays away costs an attempt every few seconds. A success starts over.
class RetryDelays
{
public:
    explicit RetryDelays(int firstMs = 500, int longestMs = 5000);

    // The wait before the next attempt, in milliseconds.
    int nextDelayMs();
    // The connection works again: the next loss starts from the first wait.
    void reset() { m_nextMs = m_firstMs; }

private:
    const int m_firstMs;
    const int m_longestMs;
    int m_nextMs;
};

} // namespace orva::sender
