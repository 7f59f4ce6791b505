#include "sender/shell/ScreenReach.h"

#include <windows.h>

namespace orva::sender {

QString unreachableScreenReason()
{
    // A service or a locked-down session has no desktop of its own to list.
    if (!GetDesktopWindow() || GetSystemMetrics(SM_CMONITORS) < 1)
        return QStringLiteral("this session has no desktop");
    return {};
}

} // namespace orva::sender
