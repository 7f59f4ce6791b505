#pragma once

#include <QString>

namespace orva::sender::win {

// The system's words for an error code, with the code ("Access is denied., 0x80070005").
QString errorText(long code);
// The same for the calling thread's last error.
QString lastErrorText();

} // namespace orva::sender::win
