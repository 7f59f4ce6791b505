#pragma once

#include "sender/capture/CaptureTypes.h"
#include "sender/core/FramePixels.h"

namespace orva::sender {

inline constexpr int kMinCropSide = 16;
inline constexpr QSize kFullHd(1920, 1080);

// The part of a `width` x `height` picture that a region target sends: the region cut to
// the picture when at least 16x16 of it lies on it, otherwise the whole picture.
QRect regionOnPicture(const CaptureTarget &target, int width, int height);

// What one tick hands to the encoder: the region cut out by pointer arithmetic, the width
// made even, with `fullHd` anything larger than 1920x1080 scaled down to fit keeping the
// aspect ratio (only then is the picture copied, into `holder`), and finally cut from the
// right and the bottom to a size the codec takes (VmxEncoder::encodableSize).
FramePixels preparePumpPicture(const FramePixels &view, const CaptureTarget &target, bool fullHd);

// The encoder takes nothing under 16x16.
inline bool isSendable(const FramePixels &picture)
{
    return picture.width >= kMinCropSide && picture.height >= kMinCropSide;
}

} // namespace orva::sender
