#pragma once

#include "sender/capture/CaptureTypes.h"
#include "sender/core/FramePixels.h"

namespace orva::sender {

// What one tick hands to the encoder: a pointer into the captured picture (cropping is
// pointer arithmetic) or into a scaled copy held by `holder`.
struct PumpPicture
{
    const uchar *bits = nullptr;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
    QImage holder;

    bool isSendable() const { return width >= 16 && height >= 16; }
};

inline constexpr int kMinCropSide = 16;
inline constexpr QSize kFullHd(1920, 1080);

// The part of a `width` x `height` picture that a region target sends: the region cut to
// the picture when at least 16x16 of it lies on it, otherwise the whole picture.
QRect regionOnPicture(const CaptureTarget &target, int width, int height);

// Crop to the region, make the width even, and with `fullHd` scale anything larger than
// 1920x1080 down to fit, keeping the aspect ratio.
PumpPicture preparePumpPicture(const FramePixels &view, const CaptureTarget &target, bool fullHd);

} // namespace orva::sender
