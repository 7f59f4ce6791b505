#pragma once

#include <QImage>

namespace orva::sender {

// The mouse cursor as one picture with alpha, from the system drawing it twice: once over
// black and once over white (what a cursor of any kind, with alpha, masks or inverted
// parts, can always be asked for). Where both agree the cursor is opaque; where the
// background shows through, the difference says how much. Inverting parts come out white,
// visible on any picture. Premultiplied ARGB32; null when the two differ in size.
QImage cursorFromBackgrounds(const QImage &onBlack, const QImage &onWhite);

} // namespace orva::sender
