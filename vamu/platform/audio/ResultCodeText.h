#pragma once

#include <QString>

namespace vamu::platform {

// A failure as the user reads it: what it means in words, and the system's code beside
// them for whoever looks it up ("Access is denied., 0x80070005"); only the code when
// there are no words for it.
QString resultCodeText(quint32 code, const QString &words);

} // namespace vamu::platform
