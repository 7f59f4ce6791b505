#pragma once

#include "sender/capture/x11/RefreshPhase.h"
#include "sender/capture/x11/XcbConnection.h"

#include <optional>

namespace orva::sender::x11 {

// Learns the screen's refresh from the X server's Present extension: asks to be told of a
// vblank about once a second and keeps the phase and period the answers give. The answers
// come as events on the connection, so nothing here waits for the server. Used by one
// thread, which must hand it every event it reads.
class RefreshClock
{
public:
    // The refresh of the screen that shows `window` (a root window: its first monitor).
    RefreshClock(const XcbConnection &connection, xcb_window_t window);
    ~RefreshClock();

    RefreshClock(const RefreshClock &) = delete;
    RefreshClock &operator=(const RefreshClock &) = delete;

    bool isAvailable() const { return m_present != 0; }
    // Takes a Present event that belongs to this clock; false for any other event.
    bool take(const xcb_generic_event_t *event);
    // The refresh as last learnt, at `nowNs` (the capture's clock); none without Present,
    // before two answers, or when the server stopped answering (and it is asked afresh).
    std::optional<RefreshPhase> phase(qint64 nowNs);

private:
    // The first period is measured over this many vblanks, so a late stamp (Xvfb stamps its
    // made-up vblanks when its millisecond timer fires) spoils it little.
    static constexpr quint64 kFirstSpan = 10;

    void askForCount(qint64 nowNs);
    void ask(quint64 targetMsc, quint64 divisor, qint64 answerDueNs);
    void learn(RefreshPhase sample);

    const XcbConnection &m_connection;
    const xcb_window_t m_window;
    uint8_t m_present = 0; // the extension's major opcode; 0 without it
    uint32_t m_eventId = 0;
    uint32_t m_serial = 0;
    qint64 m_answerDueNs = 0;            // when the server counts as silent
    std::optional<RefreshPhase> m_first; // the period is measured from here
    std::optional<RefreshPhase> m_last;
    quint64 m_span = kFirstSpan; // vblanks until the next question
    bool m_askedForCount = false;
};

} // namespace orva::sender::x11
