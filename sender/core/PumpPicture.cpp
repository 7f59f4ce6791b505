/*
 * Prepares pixels for the encoder in a fixed order: crop to the region, make the width even, scale
 * down if asked, trim to what the codec takes. Unless scaling makes a copy, the result points into
 * the view's memory with an empty holder, so the view must outlive it.
 */
#include "sender/core/PumpPicture.h"

#include "vamu/omt/VmxEncoder.h"

namespace orva::sender {

QRect regionOnPicture(const CaptureTarget &target, int width, int height)
{
    const QRect whole(0, 0, width, height);
    if (target.kind != CaptureKind::Region)
        return whole;
    const QRect cut = target.region.intersected(whole);
    if (cut.width() >= kMinCropSide && cut.height() >= kMinCropSide)
        return cut;
    return whole;
}

FramePixels preparePumpPicture(const FramePixels &view, const CaptureTarget &target, bool fullHd)
{
    const QRect area = regionOnPicture(target, view.width, view.height);
    FramePixels picture;
    // Clearing the lowest bit drops the last column of an odd width: 1281 becomes 1280.
    picture.width = area.width() & ~1;
    picture.height = area.height();
    picture.bytesPerLine = view.bytesPerLine;
    // Four bytes a pixel; the stride stays the whole picture's, so each row steps over what lies
    // outside the area.
    picture.bits = view.bits + qsizetype(area.y()) * view.bytesPerLine + qsizetype(area.x()) * 4;

    if (fullHd && (picture.width > kFullHd.width() || picture.height > kFullHd.height())) {
        const QImage wrapped(picture.bits, picture.width, picture.height, picture.bytesPerLine, QImage::Format_RGB32);
        QImage scaled = wrapped.scaled(kFullHd, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Scaling can make the width odd again: 1000x1600 becomes 675x1080, then 674x1080.
        if (scaled.width() & 1)
            scaled = scaled.copy(0, 0, scaled.width() - 1, scaled.height());
        picture.holder = std::move(scaled);
        picture.bits = picture.holder.constBits();
        picture.bytesPerLine = static_cast<int>(picture.holder.bytesPerLine());
        picture.width = picture.holder.width();
        picture.height = picture.holder.height();
    }
    // A picture the codec refuses would send nothing at all: cut it to what it takes.
    const QSize encodable = vamu::omt::VmxEncoder::encodableSize(picture.width, picture.height);
    picture.width = encodable.width();
    picture.height = encodable.height();
    return picture;
}

} // namespace orva::sender
