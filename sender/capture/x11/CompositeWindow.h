#pragma once

#include "sender/capture/x11/XcbConnection.h"

#include <QPoint>
#include <QRect>
#include <QString>

namespace orva::sender::x11 {

// One window's own picture through Composite: the window is kept in off-screen storage,
// so what covers it on the screen does not show in its grabs. Used by one thread.
class CompositeWindow
{
public:
    CompositeWindow(const XcbConnection &connection, xcb_window_t window);
    ~CompositeWindow();

    CompositeWindow(const CompositeWindow &) = delete;
    CompositeWindow &operator=(const CompositeWindow &) = delete;

    bool isRedirected() const { return m_redirected; }
    xcb_window_t window() const { return m_window; }

    enum class State { Shown, Hidden, Gone };
    struct Picture
    {
        xcb_pixmap_t pixmap = XCB_PIXMAP_NONE; // free with release()
        QRect content;                         // the window's inside, on the pixmap
        QPoint originOnRoot;                   // where that inside is on the root window
    };
    // Names the window's current pixmap (a resize makes a new one, so this is done per
    // grab). Hidden (unmapped or minimised) and Gone give no pixmap.
    State picture(Picture *picture);
    void release(const Picture &picture);

private:
    const XcbConnection &m_connection;
    const xcb_window_t m_window;
    bool m_redirected = false;
};

} // namespace orva::sender::x11
