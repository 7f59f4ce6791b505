#pragma once

namespace orva::sender {

// A Windows program of the windows subsystem gets no console of its own. Started from one (cmd,
// PowerShell), it writes --help, --version and its log there; output that is redirected stays
// where it goes. Call before anything is written.
void useParentConsole();

} // namespace orva::sender
