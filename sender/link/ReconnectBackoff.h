#pragma once

class QRandomGenerator;

namespace orva::sender {

// The waits between relay connection attempts. The back-off doubles after every attempt, from
// the first delay up to the cap; each wait is drawn evenly from zero to the back-off (full
// jitter), so that devices a relay restart dropped together come back spread over the whole
// back-off instead of in one wave after it.
class ReconnectBackoff
{
public:
    static constexpr int kFirstDelayMs = 1000;

    // The random source is borrowed; tests hand in a seeded one.
    ReconnectBackoff(int capMs, QRandomGenerator *random);

    // The wait before the next attempt; the back-off then doubles.
    int nextWaitMs();
    // A wait of exactly holdMs, for a relay that asked this device to stay away that long;
    // the back-off goes on doubling from there.
    int holdOffMs(int holdMs);
    // After a connection that proved itself, or a new start: the first delay again.
    void reset() { m_backoffMs = kFirstDelayMs; }
    int backoffMs() const { return m_backoffMs; }

private:
    void grow();

    int m_capMs;
    QRandomGenerator *m_random;
    int m_backoffMs = kFirstDelayMs;
};

} // namespace orva::sender
