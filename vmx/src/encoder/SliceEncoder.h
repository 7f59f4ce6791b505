#pragma once

#include "common/Geometry.h"
#include "encoder/ByteBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vmx {

struct EncoderDsp;
struct ForwardColorMatrix;
struct QuantTable;

// Everything the slices of one picture share.
struct FrameJob {
    const Geometry *geometry = nullptr;
    const EncoderDsp *dsp = nullptr;
    const ForwardColorMatrix *matrix = nullptr;
    const QuantTable *quant = nullptr;
    const uint8_t *pixels = nullptr;
    ptrdiff_t stride = 0;
    int planes = 3; // 4 codes the alpha byte
    int dcShift = 0;
    bool splitLongRuns = true;
};

// The two coded streams of one slice.
struct SliceStreams {
    ByteBuffer dc;
    ByteBuffer ac;
};

// Codes one slice at a time with its own scratch memory (one per worker thread): converts the
// slice's 16 rows, transforms and quantises its blocks, and writes its DC and AC streams.
class SliceEncoder {
public:
    explicit SliceEncoder(const Geometry &geometry);

    void encode(const FrameJob &job, int slice, SliceStreams &out);

private:
    void convertRows(const FrameJob &job, int slice);

    std::vector<uint8_t> planes_[4]; // kSliceRows rows of each plane's coded stride
    std::vector<int16_t> coefs_;     // a batch of blocks, 64 values each
    std::vector<uint64_t> masks_;
    std::vector<uint8_t> scanValues_;
};

} // namespace vmx
