#pragma once

#include "sender/capture/x11/RefreshPhase.h"

#include <optional>

namespace orva::sender::x11 {

// When the capture grabs next. With the screen's refresh known, in the middle of a refresh
// period: content that changes on the refresh (compositors, vsynced programs, video) is then
// never sampled at its change, where a clock of another phase would see some changes twice
// and miss the next. One grab every round(refresh / fps) vblanks when the stream's rate
// divides the refresh rate, else the vblank nearest each of the stream's ticks. Without the
// refresh, on its own clock every 1 / fps. Either way a stall starts afresh instead of
// catching up. Instants are nanoseconds on one clock.
class GrabPacer
{
public:
    struct Grab
    {
        qint64 atNs = 0;
        std::optional<quint64> vblank; // the refresh period it samples, none on its own clock
        bool operator==(const Grab &) const = default;
    };

    // `fps` below 1 counts as 1. The first grab is due at `startNs`.
    GrabPacer(int fps, qint64 startNs);

    const Grab &current() const { return m_grab; }
    // The grab after the current one, planned at `nowNs` with the refresh as now known.
    const Grab &advance(const std::optional<RefreshPhase> &refresh, qint64 nowNs);

private:
    void startAfresh(const RefreshPhase &refresh, qint64 nowNs);

    const qint64 m_intervalNs;
    Grab m_grab;
    // On the refresh: stream tick n is due at m_tickOriginNs + n * interval.
    qint64 m_tickOriginNs = 0;
    qint64 m_tick = 0;
};

} // namespace orva::sender::x11
