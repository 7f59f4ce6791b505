/*
 * Decodes one received VMX1 frame in a single pass: check the codec, create a decoder for the
 * frame's size, load the bytes, then decode straight into a newly allocated image. Each step
 * depends on the one before it, and a failure at any of them ends in a null image plus a reason.
 * No decoder state outlives the call.
 */
#include "tools/omt-receive/PictureDecoder.h"

#include "vmx/Decoder.h"

namespace vamu::omt::receive {

QImage decodeVideoFrame(const OmtFrame &frame, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QImage();
    };
    if (frame.video.codec != kCodecVmx1)
        return fail(QStringLiteral("not a VMX1 picture"));
    // The alpha flag decides three things that must agree: the decoder's setup, the image format
    // and the BGRA or BGRx call.
    const bool alpha = (frame.video.flags & OmtVideoFlagAlpha) != 0;
    const bool previewOnly = (frame.video.flags & OmtVideoFlagPreview) != 0;
    std::unique_ptr<vmx::Decoder> decoder = vmx::Decoder::create(frame.video.width, frame.video.height, alpha,
                                                                 frame.video.colorSpace);
    if (!decoder)
        return fail(QStringLiteral("no decoder for %1x%2").arg(frame.video.width).arg(frame.video.height));
    if (!decoder->load(reinterpret_cast<const uint8_t *>(frame.data.constData()), size_t(frame.data.size())))
        return fail(QStringLiteral("frame refused: %1").arg(QString::fromStdString(decoder->lastError())));

    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const int width = previewOnly ? decoder->previewWidth() : frame.video.width;
    const int height = previewOnly ? decoder->previewHeight() : frame.video.height;
    QImage picture(width, height, format);
    if (picture.isNull())
        return fail(QStringLiteral("no memory for a %1x%2 picture").arg(width).arg(height));
    uint8_t *pixels = picture.bits();
    // Rows are written at the image's own stride, which at four bytes a pixel is 7680 for a width
    // of 1920.
    const int stride = int(picture.bytesPerLine());
    bool ok = false;
    if (previewOnly)
        ok = alpha ? decoder->decodePreviewBgra(pixels, stride) : decoder->decodePreviewBgrx(pixels, stride);
    else
        ok = alpha ? decoder->decodeBgra(pixels, stride) : decoder->decodeBgrx(pixels, stride);
    if (!ok)
        return fail(QStringLiteral("decoding failed: %1").arg(QString::fromStdString(decoder->lastError())));
    return picture;
}

} // namespace vamu::omt::receive
