/*
 * Turns a captured picture into a 32-bit pixel view that owns its image, or into nothing when the
 * picture is null or its conversion fails.
 */
#include "sender/core/FramePixels.h"

namespace orva::sender {

std::optional<FramePixels> framePixels(const CapturedFrame &frame)
{
    if (frame.image.isNull())
        return std::nullopt;
    QImage image = frame.image;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    FramePixels view;
    view.bits = image.constBits();
    view.bytesPerLine = static_cast<int>(image.bytesPerLine());
    view.width = image.width();
    view.height = image.height();
    // Moving the image leaves its pixel block in place, so bits stays valid.
    view.holder = std::move(image);
    return view;
}

} // namespace orva::sender
