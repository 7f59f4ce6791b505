#pragma once

#include <QString>

namespace vamu::platform {

// What the system says an error code (a Win32 error or an HRESULT) means, in the user's
// language; empty when it has no words for it.
QString systemMessage(quint32 code);

} // namespace vamu::platform
