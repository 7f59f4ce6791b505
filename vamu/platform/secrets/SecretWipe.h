#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace vamu::platform {

// Overwrites the bytes of a buffer that held a secret, in a way the compiler keeps.
void wipe(QByteArray &bytes);
// The same for a text; one whose buffer other copies still share is only let go, since
// overwriting it would change theirs.
void wipe(QString &text);
// The same for memory that is not Qt's (a library's copy of a header).
void wipeBytes(void *data, std::size_t size);

} // namespace vamu::platform
