#pragma once

#include "sender/capture/x11/XcbConnection.h"

#include <QRect>

#include <optional>

namespace orva::sender::x11 {

// Where a display of the application's screen list lies on the X server.
struct DisplayArea
{
    int screen = 0; // X screen number
    QRect rect;     // on that screen's root window, in device pixels
};

// Application screens are grouped by X screen (siblings share one root), the group of the
// screen DISPLAY names first, the others in X screen order: that is how the platform
// lists them. Runs on the GUI thread. None when `index` is not in the list.
std::optional<DisplayArea> displayArea(const XcbConnection &connection, int index);

} // namespace orva::sender::x11
