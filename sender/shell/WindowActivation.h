#pragma once

#include "sender/shell/StartupActivation.h"

class QWidget;

namespace orva::sender {

// Shows the window, raises it and asks for the focus. With a launcher's notification the
// desktop is told that the launch it started has its window: on X11 the window carries the
// startup id and the launch feedback is ended with it; on Wayland the activation token
// lets the compositor give the window the focus.
void bringWindowForward(QWidget &window, const StartupActivation &activation = {});

} // namespace orva::sender
