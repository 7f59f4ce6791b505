#include "encoder/SliceEncoder.h"

#include "encoder/BitWriter.h"
#include "encoder/EncoderDsp.h"

#include <algorithm>
#include <cstring>

namespace vmx {

namespace {

// Samples outside the picture. Rows below it hold these values; columns to the right of it hold the
// conversion of a BGRA (0, 0, 0, 0) pixel. Any values would make a valid stream; these reproduce the
// bytes other VMX encoders write, so frames can be compared with theirs.
constexpr uint8_t kRowPadLuma = 0;
constexpr uint8_t kRowPadChroma = 128;
constexpr uint8_t kRowPadAlpha = 255;
constexpr uint8_t kColumnPadLuma = 16;
constexpr uint8_t kColumnPadChroma = 128;
constexpr uint8_t kColumnPadAlpha = 0;
// Those encoders convert 16 pixels at a time, and when the width leaves 2 to 8 pixels of a last group
// the conversion of the picture's last row spills 8 column-pad values into the first row below it.
constexpr int kSpilledSamples = 8;

constexpr int kBlocksPerBatch = 32;

bool lastRowSpills(const Geometry &g) { return g.width % 16 >= 2 && g.width % 16 <= 8; }

} // namespace

SliceEncoder::SliceEncoder(const Geometry &geometry)
    : coefs_(64 * kBlocksPerBatch), masks_(kBlocksPerBatch), scanValues_(64 * kBlocksPerBatch)
{
    for (int p = 0; p < 4; ++p)
        planes_[p].resize(static_cast<size_t>(geometry.planeStride(p)) * kSliceRows);
}

void SliceEncoder::convertRows(const FrameJob &job, int slice)
{
    const Geometry &g = *job.geometry;
    const int lumaStride = g.lumaStride;
    const int chromaStride = g.chromaStride;
    const int chromaWidth = g.width / 2;
    const bool alpha = job.planes == 4;
    const auto lumaPad = static_cast<size_t>(lumaStride - g.width);
    const auto chromaPad = static_cast<size_t>(chromaStride - chromaWidth);
    for (int r = 0; r < kSliceRows; ++r) {
        const int codedRow = slice * kSliceRows + r;
        uint8_t *y = planes_[PlaneY].data() + r * lumaStride;
        uint8_t *u = planes_[PlaneU].data() + r * chromaStride;
        uint8_t *v = planes_[PlaneV].data() + r * chromaStride;
        uint8_t *a = alpha ? planes_[PlaneA].data() + r * lumaStride : nullptr;
        if (codedRow < g.height) {
            // The source is usually cold (just captured, 8 MB at 1080p) and slices are taken out of
            // order: asking for the row after next while this one converts hides part of the wait.
            if (codedRow + 2 < g.height) {
                const uint8_t *ahead = job.pixels + (codedRow + 2) * job.stride;
                for (int offset = 0; offset < 4 * g.width; offset += 64)
                    __builtin_prefetch(ahead + offset);
            }
            job.dsp->convertRow(job.pixels + codedRow * job.stride, g.width, *job.matrix, y, u, v, a);
            // Most widths need no column padding: no call for nothing, 64 times a slice.
            if (lumaPad > 0) {
                std::memset(y + g.width, kColumnPadLuma, lumaPad);
                if (a)
                    std::memset(a + g.width, kColumnPadAlpha, lumaPad);
            }
            if (chromaPad > 0) {
                std::memset(u + chromaWidth, kColumnPadChroma, chromaPad);
                std::memset(v + chromaWidth, kColumnPadChroma, chromaPad);
            }
            continue;
        }
        std::memset(y, kRowPadLuma, static_cast<size_t>(lumaStride));
        std::memset(u, kRowPadChroma, static_cast<size_t>(chromaStride));
        std::memset(v, kRowPadChroma, static_cast<size_t>(chromaStride));
        if (a)
            std::memset(a, kRowPadAlpha, static_cast<size_t>(lumaStride));
        if (codedRow == g.height && lastRowSpills(g)) {
            std::memset(y, kColumnPadLuma, kSpilledSamples);
            if (a)
                std::memset(a, kColumnPadAlpha, kSpilledSamples);
        }
    }
}

void SliceEncoder::encode(const FrameJob &job, int slice, SliceStreams &out)
{
    const Geometry &g = *job.geometry;
    convertRows(job, slice);
    out.dc.setSize(0);
    out.ac.setSize(0);
    BitWriter dc(out.dc);
    BitWriter ac(out.ac);
    // Blocks go through the transform and the entropy coder a few at a time, so that their
    // coefficients are still in the first-level cache when they are coded.
    for (int p = 0; p < job.planes; ++p) {
        const int stride = g.planeStride(p);
        const int perRow = g.blocksPerRow(p);
        int previousDc = 0;
        uint32_t run = 0;
        for (int blockRow = 0; blockRow < kBlockRowsPerSlice; ++blockRow) {
            const uint8_t *row = planes_[p].data() + blockRow * kBlockSize * stride;
            for (int first = 0; first < perRow; first += kBlocksPerBatch) {
                const int count = std::min(kBlocksPerBatch, perRow - first);
                const bool last = blockRow == kBlockRowsPerSlice - 1 && first + count == perRow;
                job.dsp->forwardBlocks(row + first * kBlockSize, stride, count, planeLevel(p), *job.quant,
                                       coefs_.data(), masks_.data(), scanValues_.data());
                job.dsp->writeDcCodes(dc, coefs_.data(), count, job.dcShift, previousDc, last);
                job.dsp->writeAcCodes(ac, coefs_.data(), masks_.data(), scanValues_.data(), count, run,
                                      job.splitLongRuns, last);
            }
        }
    }
    dc.finish();
    ac.finish();
}

} // namespace vmx
