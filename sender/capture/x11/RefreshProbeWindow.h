#pragma once

#include "sender/capture/x11/XcbConnection.h"

#include <QRect>

namespace orva::sender::x11 {

// A window of one pixel, never shown, kept in the middle of an area of the root window, so
// the server's Present extension answers with the refresh of the monitor that shows that
// area rather than the root window's first one. Used by one thread.
class RefreshProbeWindow
{
public:
    RefreshProbeWindow(const XcbConnection &connection, xcb_window_t root, const QRect &area);
    ~RefreshProbeWindow();

    RefreshProbeWindow(const RefreshProbeWindow &) = delete;
    RefreshProbeWindow &operator=(const RefreshProbeWindow &) = delete;

    // XCB_WINDOW_NONE when the server would not make it.
    xcb_window_t id() const { return m_window; }
    void moveTo(const QRect &area);

private:
    const XcbConnection &m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

} // namespace orva::sender::x11
