#pragma once

#include <QtGlobal>

namespace orva::sender::x11 {

// Where the screen's refresh stands: one vblank (its count and instant) and the period
// between two. Instants are on the capture's clock.
struct RefreshPhase
{
    quint64 msc = 0; // the server's vblank counter
    qint64 vblankNs = 0;
    qint64 periodNs = 0;

    qint64 vblankAt(quint64 count) const { return vblankNs + (qint64(count) - qint64(msc)) * periodNs; }
    // The vblank whose period holds `instantNs` (the last one at or before it).
    quint64 countAt(qint64 instantNs) const;
};

inline quint64 RefreshPhase::countAt(qint64 instantNs) const
{
    const qint64 since = instantNs - vblankNs;
    // Floor division: instants before the known vblank count down.
    const qint64 periods = since >= 0 ? since / periodNs : -((-since + periodNs - 1) / periodNs);
    return quint64(qint64(msc) + periods);
}

} // namespace orva::sender::x11
