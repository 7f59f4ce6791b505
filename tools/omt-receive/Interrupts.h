#pragma once

#include <QObject>

#include <functional>

namespace vamu::omt::receive {

// Runs `finish` in the event loop, in `context`'s thread, when the user interrupts the receiver:
// Ctrl+C or SIGTERM, on Windows Ctrl+C, Ctrl+Break or the console closing. False, with the reason
// on stderr, when that cannot be set up.
bool finishOnInterrupt(QObject *context, std::function<void()> finish);

} // namespace vamu::omt::receive
