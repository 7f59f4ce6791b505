#pragma once

#include "sender/capture/x11/XcbConnection.h"

#include <QList>
#include <QString>

namespace orva::sender::x11 {

struct ClientWindow
{
    xcb_window_t id = XCB_WINDOW_NONE;
    int screen = 0; // the X screen whose root lists it
    QString title;
};

// The window manager's client list (_NET_CLIENT_LIST) of every X screen, in its order,
// each with its title: _NET_WM_NAME (UTF-8), else WM_NAME decoded as its type says
// (UTF8_STRING, STRING, COMPOUND_TEXT). Filtering is the caller's business. Empty without an EWMH window manager.
QList<ClientWindow> clientWindows(const XcbConnection &connection);
// One window's title, read as clientWindows reads it; empty without one or when it is gone.
QString windowTitle(const XcbConnection &connection, xcb_window_t window);

} // namespace orva::sender::x11
