#pragma once

namespace orva::sender {

// The whole program: start-up, event loop, shutdown. Returns the process exit code.
int runSender(int argc, char **argv);

} // namespace orva::sender
