#pragma once

#include <cstddef>
#include <cstdint>

// A fuzz input is a 5-byte prefix choosing the picture, then the frame bytes:
// width (uint16 LE), height (uint16 LE), flags (bit 0: alpha plane, bit 1: BT.709).
namespace vmxfuzz {

inline constexpr size_t kPrefixBytes = 5;
// Larger pictures only slow the fuzzer down; the code paths are the same.
inline constexpr int kMaxSide = 1024;
inline constexpr int kMaxArea = 640 * 368;

struct Picture {
    int width;
    int height;
    bool alpha;
    int colorSpace;
};

inline Picture pictureOf(const uint8_t *prefix)
{
    int width = prefix[0] | prefix[1] << 8;
    int height = prefix[2] | prefix[3] << 8;
    if (width < 16 || width > kMaxSide)
        width = 16 + width % (kMaxSide - 16);
    if (height < 16 || height > kMaxSide)
        height = 16 + height % (kMaxSide - 16);
    width &= ~1;
    if (width * height > kMaxArea)
        height = kMaxArea / width;
    return {width, height, (prefix[4] & 1) != 0, (prefix[4] & 2) ? 709 : 601};
}

} // namespace vmxfuzz
