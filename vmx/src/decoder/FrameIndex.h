#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Geometry.h"

namespace vmx {

// Where each slice's streams lie in a frame, after checking the header and every record against the
// picture size. Offsets are into the frame buffer that was indexed.
struct FrameIndex {
    struct Stream {
        size_t offset = 0;
        size_t length = 0;
    };
    int dcShift = 0;
    int quality = 0;
    int level = 0;
    size_t previewLength = 0;
    bool hasAc = false;     // false: the frame ends after its DC records (preview prefix)
    std::vector<Stream> dc; // one per slice
    std::vector<Stream> ac; // one per slice, empty when !hasAc

    // Fills `index` or returns why the frame is refused.
    static std::string parse(const uint8_t *data, size_t length, const Geometry &geometry, FrameIndex &index);
};

} // namespace vmx
