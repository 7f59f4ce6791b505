#pragma once

#include "sender/capture/CaptureTypes.h"

#include <optional>

namespace orva::sender {

// A 32-bit blue-green-red-alpha view of a captured picture for one tick. Keeps the image
// it points into alive; made without copying when the picture already is 32-bit.
struct FramePixels
{
    const uchar *bits = nullptr;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
    QImage holder;
};

std::optional<FramePixels> framePixels(const CapturedFrame &frame);

} // namespace orva::sender
