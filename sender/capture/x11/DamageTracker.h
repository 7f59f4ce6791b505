#pragma once

#include "sender/capture/x11/XcbConnection.h"

#include <QRect>

#include <xcb/damage.h>

namespace orva::sender::x11 {

// Tells whether anything was drawn into a part of a drawable since the last look, so an
// unchanged screen costs no grab. Without the Damage extension everything always counts
// as changed. Used by one thread, which must hand it every event it reads.
class DamageTracker
{
public:
    DamageTracker(const XcbConnection &connection, xcb_drawable_t drawable);
    ~DamageTracker();

    DamageTracker(const DamageTracker &) = delete;
    DamageTracker &operator=(const DamageTracker &) = delete;

    // Takes a DamageNotify that belongs to this tracker; false for any other event.
    bool take(const xcb_generic_event_t *event);
    // True when `area` (drawable coordinates) was drawn into since the last call; each
    // call starts over. The first call is always true.
    bool takeChange(const QRect &area);
    void markChanged() { m_changed = QRect(-(1 << 20), -(1 << 20), 1 << 21, 1 << 21); }

private:
    const XcbConnection &m_connection;
    xcb_damage_damage_t m_damage = 0;
    uint8_t m_firstEvent = 0;
    QRect m_changed;
};

} // namespace orva::sender::x11
