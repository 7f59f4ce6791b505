/*
 * Holds one connection to the X server and answers questions about it: screens come from the setup
 * data received on connecting, atoms and extensions from requests. Objects are made by open(),
 * which checks for errors first, so the other methods use m_connection without checking it. The
 * destructor closes the connection.
 */
#include "sender/capture/x11/XcbConnection.h"

#include <cstring>

namespace orva::sender::x11 {

std::unique_ptr<XcbConnection> XcbConnection::open(QString *error)
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        if (error)
            *error = QStringLiteral("DISPLAY is not set");
        return nullptr;
    }
    int defaultScreen = 0;
    xcb_connection_t *connection = xcb_connect(display.constData(), &defaultScreen);
    // xcb_connect() does not return null on failure but an object carrying the error, which must
    // still be disconnected.
    if (const int failure = xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        if (error)
            *error =
                QStringLiteral("cannot open X display %1 (error %2)").arg(QString::fromLocal8Bit(display)).arg(failure);
        return nullptr;
    }
    return std::unique_ptr<XcbConnection>(new XcbConnection(connection, defaultScreen));
}

XcbConnection::XcbConnection(xcb_connection_t *connection, int defaultScreen)
    : m_connection(connection)
    , m_defaultScreen(defaultScreen)
{
}

XcbConnection::~XcbConnection()
{
    xcb_disconnect(m_connection);
}

int XcbConnection::screenCount() const
{
    return xcb_setup_roots_length(xcb_get_setup(m_connection));
}

xcb_screen_t *XcbConnection::screen(int number) const
{
    if (number < 0)
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // The roots can only be walked in order, so number counts down: 1 takes one step and returns
    // the second root.
    for (; it.rem > 0; --number, xcb_screen_next(&it))
        if (number == 0)
            return it.data;
    return nullptr;
}

xcb_atom_t XcbConnection::atom(const char *name) const
{
    // Each call waits for a round trip; the 0 lets the server create an unknown name.
    const auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool XcbConnection::hasExtension(xcb_extension_t *extension) const
{
    const xcb_query_extension_reply_t *data = xcb_get_extension_data(m_connection, extension);
    return data && data->present;
}

} // namespace orva::sender::x11
