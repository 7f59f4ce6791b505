#pragma once

#include "sender/capture/x11/XcbConnection.h"

#include <QImage>
#include <QPoint>
#include <QString>

namespace orva::testing {

// A top-level X window for capture tests. Its picture is its background pixmap, so the
// server paints it itself on every exposure and no event loop is needed. The title is set
// as _NET_WM_NAME (UTF-8) or, for old-style clients, only as WM_NAME.
class TestWindow
{
public:
    enum class TitleKind { Modern, WmNameOnly };

    TestWindow(sender::x11::XcbConnection &connection, const QString &title, const QImage &picture,
               QPoint position = QPoint(0, 0), TitleKind kind = TitleKind::Modern);
    ~TestWindow();

    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    xcb_window_t id() const { return m_window; }
    void moveTo(QPoint position);
    void raise();
    void close();

    // Waits until the window manager lists it and it sits at `position` (frames differ per
    // window manager, so the test asks where it ended up afterwards).
    bool waitUntilManaged(int timeoutMs = 5000) const;
    // Where the window's picture is on the root window now.
    QPoint positionOnRoot() const;

private:
    sender::x11::XcbConnection &m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_pixmap_t m_background = XCB_PIXMAP_NONE;
};

// A picture of distinct colours per pixel (so a shift by one shows).
QImage patternPicture(int width, int height, int seed = 0);

} // namespace orva::testing
