#include "sender/shell/ScreenReach.h"

#include "sender/capture/x11/XcbConnection.h"

namespace orva::sender {

QString unreachableScreenReason()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    // A Wayland session is trusted to have its outputs; an X display may still refuse us.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    QString reason;
    if (!x11::XcbConnection::open(&reason))
        return reason;
    return {};
}

} // namespace orva::sender
