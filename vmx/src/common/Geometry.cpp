#include "common/Geometry.h"

namespace vmx {

namespace {
constexpr int alignUp(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }
} // namespace

bool sizeAccepted(int width, int height)
{
    return width >= kMinWidth && width <= kMaxWidth && width % 2 == 0 && height >= kMinHeight && height <= kMaxHeight;
}

bool heightUndecodable(int height)
{
    const int slices = alignUp(height, kSliceRows) / kSliceRows;
    return slices >= 256 && slices < 270;
}

int resolveColorMatrix(int colorSpace, int height)
{
    if (colorSpace == 601 || colorSpace == 709)
        return colorSpace;
    return height >= 720 ? 709 : 601;
}

std::optional<Geometry> Geometry::make(int width, int height, bool alpha)
{
    if (!sizeAccepted(width, height))
        return std::nullopt;
    Geometry g;
    g.width = width;
    g.height = height;
    g.alpha = alpha;
    g.lumaStride = alignUp(width, kBlockSize);
    g.chromaStride = alignUp(width / 2, kBlockSize);
    g.codedHeight = alignUp(height, kSliceRows);
    g.slices = g.codedHeight / kSliceRows;
    g.planes = alpha ? 4 : 3;
    g.previewWidth = alignUp(width >> 3, 2);
    g.previewHeight = height >> 3;
    return g;
}

bool Geometry::sliceCountByteAccepted(int byte) const
{
    // The byte holds the count modulo 256; only the largest size (270 slices) is recognised by its
    // wrapped value, so 256..269 slices can never be told apart from small pictures and are refused.
    if (slices >= 256)
        return slices == 270 && byte == 14;
    return byte == slices;
}

} // namespace vmx
