#include "sender/capture/x11/RefreshProbeWindow.h"

namespace orva::sender::x11 {

RefreshProbeWindow::RefreshProbeWindow(const XcbConnection &connection, xcb_window_t root, const QRect &area)
    : m_connection(connection)
{
    xcb_connection_t *c = connection.get();
    const xcb_window_t window = xcb_generate_id(c);
    const QPoint centre = area.center();
    // Override-redirect: no window manager takes it as a client.
    const uint32_t values[] = {1};
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_create_window_checked(c, 0, window, root, int16_t(centre.x()), int16_t(centre.y()), 1,
                                                       1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                                                       XCB_CW_OVERRIDE_REDIRECT, values)));
    if (!error)
        m_window = window;
}

RefreshProbeWindow::~RefreshProbeWindow()
{
    if (m_window == XCB_WINDOW_NONE)
        return;
    xcb_destroy_window(m_connection.get(), m_window);
    xcb_flush(m_connection.get());
}

void RefreshProbeWindow::moveTo(const QRect &area)
{
    if (m_window == XCB_WINDOW_NONE)
        return;
    const QPoint centre = area.center();
    const uint32_t values[] = {uint32_t(int32_t(centre.x())), uint32_t(int32_t(centre.y()))};
    xcb_configure_window(m_connection.get(), m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(m_connection.get());
}

} // namespace orva::sender::x11
