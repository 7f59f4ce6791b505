/*
 * Asks the X server to keep one window's contents off-screen and gives out a pixmap of them for
 * each grab. The constructor tries the redirection once; if that fails, picture() falls back to
 * the window's own drawable. A picture() that returns Shown is paired with release(), and the
 * destructor takes the redirection back. The connection is held by reference, so it must outlive
 * the object.
 */
#include "sender/capture/x11/CompositeWindow.h"

#include <xcb/composite.h>

namespace orva::sender::x11 {

CompositeWindow::CompositeWindow(const XcbConnection &connection, xcb_window_t window)
    : m_connection(connection)
    , m_window(window)
{
    if (!connection.hasExtension(&xcb_composite_id))
        return;
    xcb_connection_t *c = connection.get();
    XcbReply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 2), nullptr));
    // Naming a window's pixmap came with Composite 0.2, so 0.1 is refused while 0.2 and 1.0 pass.
    if (!version || (version->major_version == 0 && version->minor_version < 2))
        return;
    // Automatic redirection: the server still shows the window as usual, and keeps its
    // contents whole while covered. Several clients may ask this of one window.
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    // The check waits for the server, and no error means the redirection is in force.
    m_redirected = !error;
}

CompositeWindow::~CompositeWindow()
{
    if (m_redirected) {
        xcb_composite_unredirect_window(m_connection.get(), m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        // The request is only queued until the flush, and nothing later here would send it.
        xcb_flush(m_connection.get());
    }
}

CompositeWindow::State CompositeWindow::picture(Picture *picture)
{
    xcb_connection_t *c = m_connection.get();
    // Both requests go out before either reply is read, which costs one round trip instead of two.
    const auto attributesCookie = xcb_get_window_attributes(c, m_window);
    const auto geometryCookie = xcb_get_geometry(c, m_window);
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    if (!attributes || !geometry)
        return State::Gone;
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return State::Hidden;
    const xcb_window_t root = geometry->root;
    XcbReply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, m_window, root, 0, 0), nullptr));
    // The window can vanish between two requests, so each reply is checked again.
    if (!place)
        return State::Gone;

    // Translating the point (0, 0) gives the corner inside the border, matching where content
    // starts.
    picture->originOnRoot = QPoint(place->dst_x, place->dst_y);
    if (!m_redirected) {
        // Without Composite the window's own drawable still gives what is visible of it.
        picture->pixmap = XCB_PIXMAP_NONE;
        picture->content = QRect(0, 0, geometry->width, geometry->height);
        return State::Shown;
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, m_window, pixmap)));
    // The window may have been unmapped since the check above, and then it has no pixmap to name.
    if (error)
        return State::Hidden;
    // The pixmap includes the border.
    picture->pixmap = pixmap;
    // With a border of 2, a 300x200 window has a 304x204 pixmap and its content is at (2, 2).
    picture->content = QRect(geometry->border_width, geometry->border_width, geometry->width, geometry->height);
    return State::Shown;
}

void CompositeWindow::release(const Picture &picture)
{
    if (picture.pixmap != XCB_PIXMAP_NONE)
        xcb_free_pixmap(m_connection.get(), picture.pixmap);
}

} // namespace orva::sender::x11
