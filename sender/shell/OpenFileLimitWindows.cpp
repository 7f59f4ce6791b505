#include "sender/shell/OpenFileLimit.h"

namespace orva::sender {

// Windows sockets are kernel handles with no per-process soft limit to lift.
void raiseOpenFileLimit() {}

} // namespace orva::sender
