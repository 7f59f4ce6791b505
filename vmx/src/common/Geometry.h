#pragma once

#include <optional>

namespace vmx {

inline constexpr int kMinWidth = 16;
inline constexpr int kMaxWidth = 7680;
inline constexpr int kMinHeight = 16;
inline constexpr int kMaxHeight = 4320;
inline constexpr int kSliceRows = 16;
inline constexpr int kBlockSize = 8;
inline constexpr int kBlockRowsPerSlice = kSliceRows / kBlockSize;

enum Plane : int { PlaneY = 0, PlaneU = 1, PlaneV = 2, PlaneA = 3 };

// Level added after the inverse transform (and taken away before the forward one).
constexpr int planeLevel(int plane) { return plane == PlaneY || plane == PlaneA ? 128 : 0; }

// Whether a codec instance may be created for this picture size: even width, 16x16 up to 7680x4320.
// Odd heights are allowed.
bool sizeAccepted(int width, int height);

// Heights whose slice count (256..269) cannot be written in the one-byte slice-count field: frames
// of these heights are refused by every receiver, so a sender must crop or pad around them.
bool heightUndecodable(int height);

// 601 or 709: the colour matrix for a colour-space argument (0 chooses by the picture height).
int resolveColorMatrix(int colorSpace, int height);

// Everything derived from the picture size: planes, coded strides, slices, blocks, preview size.
struct Geometry {
    int width = 0;
    int height = 0;
    bool alpha = false;
    int lumaStride = 0;   // coded row length of Y and A, a multiple of 8
    int chromaStride = 0; // coded row length of U and V, a multiple of 8
    int codedHeight = 0;  // height rounded up to whole slices
    int slices = 0;
    int planes = 0;        // 3, or 4 with alpha
    int previewWidth = 0;  // width / 8 rounded up to even
    int previewHeight = 0; // height / 8

    // Null when the size is refused.
    static std::optional<Geometry> make(int width, int height, bool alpha);

    int planeStride(int plane) const { return plane == PlaneU || plane == PlaneV ? chromaStride : lumaStride; }
    int planeWidth(int plane) const { return plane == PlaneU || plane == PlaneV ? width / 2 : width; }
    int blocksPerRow(int plane) const { return planeStride(plane) / kBlockSize; }
    int blocksPerSlice(int plane) const { return blocksPerRow(plane) * kBlockRowsPerSlice; }
    // Bytes of one coded plane (stride x coded height).
    int planeBytes(int plane) const { return planeStride(plane) * codedHeight; }

    // A receiver refuses a slice whose DC or AC stream is longer than this.
    int maxDcBytesPerSlice() const { return 32 * lumaStride; }
    int maxAcBytesPerSlice() const { return 56 * lumaStride; }

    // The slice-count byte written in the header, and whether a header byte is accepted for this size.
    int sliceCountByte() const { return slices % 256; }
    bool sliceCountByteAccepted(int byte) const;
};

} // namespace vmx
