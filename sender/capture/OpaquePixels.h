#pragma once

#include <QImage>
#include <QSize>

namespace orva::sender {

// A copy of a 32-bit blue-green-red picture whose rows lie `pitch` bytes apart (a mapped
// texture, a device-independent bitmap), as an image of its own with every pixel opaque:
// the system leaves the fourth byte undefined or zero, and the picture is sent as a whole.
// Null when the size is empty or the pitch shorter than a row.
QImage copyOpaqueRows(const uchar *bits, qsizetype pitch, QSize size);

} // namespace orva::sender
