#include "sender/shell/WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace orva::sender {

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie,
                                                                                                     nullptr),
                                                                               &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The startup-notification message, sent to the root window in pieces of 20 bytes (the first
// as _NET_STARTUP_INFO_BEGIN, the others as _NET_STARTUP_INFO), ended by a zero byte.
void sendStartupMessage(xcb_connection_t *connection, xcb_window_t root, const QByteArray &message)
{
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    const QByteArray whole = message + '\0';
    for (qsizetype sent = 0; sent < whole.size(); sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, whole.constData() + sent, size_t(std::min<qsizetype>(20, whole.size() - sent)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
    }
}

// The window says which launch it belongs to before it is mapped (the window manager
// decides about the focus then), and the launch feedback ends.
void completeLaunchOnX11(QWidget &window, const QByteArray &startupId)
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t *connection = x11->connection();
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t property = internAtom(connection, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (property != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, property, utf8, 8, uint32_t(startupId.size()),
                            startupId.constData());
    QByteArray quoted = startupId;
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    sendStartupMessage(connection, root, "remove: ID=\"" + quoted + '"');
    xcb_flush(connection);
}

} // namespace

void bringWindowForward(QWidget &window, const StartupActivation &activation)
{
    const QString platform = QGuiApplication::platformName();
    // Qt's Wayland shell takes the token from here at the window's next activation.
    if (platform == QLatin1String("wayland") && !activation.activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activation.activationToken);
    if (platform == QLatin1String("xcb") && !activation.startupId.isEmpty())
        completeLaunchOnX11(window, activation.startupId);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace orva::sender
