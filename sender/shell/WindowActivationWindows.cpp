#include "sender/shell/WindowActivation.h"

#include <QWidget>

namespace orva::sender {

// A launch on Windows carries no startup id or activation token. The system gives the window the
// foreground only when this process may take it (the user just started it, or the process that had
// the foreground allowed it); otherwise it flashes its taskbar button.
void bringWindowForward(QWidget &window, const StartupActivation &)
{
    window.show();
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    window.activateWindow();
}

} // namespace orva::sender
