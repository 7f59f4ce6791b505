#pragma once

namespace orva::sender {

// Lifts the soft limit on open files to the hard one, so every receiver the sender allows
// can be served; the usual soft limit of 1024 is far below what a hard limit permits.
void raiseOpenFileLimit();

} // namespace orva::sender
