#pragma once

#include "sender/capture/x11/XcbConnection.h"

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace orva::sender::x11 {

// One RandR 1.5 monitor: what the desktop calls a screen (an output, or a part of the
// screen a monitor was set up on), as the platform also lists it.
struct RandrMonitor
{
    QString name;
    QRect rect; // on the root window, in device pixels
};

// The active monitors of `root` in the server's order; none where the server has no
// RandR 1.5 (then nothing but the whole root is known).
std::optional<QList<RandrMonitor>> randrMonitors(const XcbConnection &connection, xcb_window_t root);

// How many CRTCs of `root` show a picture now (each has a refresh of its own); 0 without
// RandR.
int activeCrtcCount(const XcbConnection &connection, xcb_window_t root);

// The root window's size now (the setup's numbers are those of the connection's start).
QRect rootRect(const XcbConnection &connection, xcb_window_t root);

// Tells when the monitors or the screen size of a root may have changed: RandR's screen
// change, output and CRTC notifications, and the root's ConfigureNotify, which is all the
// server says when a monitor is set or deleted. Used by one thread, which must hand it
// every event it reads.
class RandrChanges
{
public:
    RandrChanges(const XcbConnection &connection, xcb_window_t root);

    // True for such an event (taken, whatever it says): the monitors are worth reading again.
    bool take(const xcb_generic_event_t *event) const;

private:
    const xcb_window_t m_root;
    uint8_t m_firstEvent = 0;
};

} // namespace orva::sender::x11
