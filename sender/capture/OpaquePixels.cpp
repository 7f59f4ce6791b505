#include "sender/capture/OpaquePixels.h"

#include <cstring>

namespace orva::sender {

QImage copyOpaqueRows(const uchar *bits, qsizetype pitch, QSize size)
{
    if (!bits || size.isEmpty() || pitch < qsizetype(size.width()) * 4)
        return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const int width = size.width();
    for (int y = 0; y < size.height(); ++y) {
        const uchar *from = bits + qsizetype(y) * pitch;
        auto *to = reinterpret_cast<quint32 *>(image.scanLine(y));
        std::memcpy(to, from, size_t(width) * 4);
        for (int x = 0; x < width; ++x)
            to[x] |= 0xff000000u;
    }
    return image;
}

} // namespace orva::sender
