#include "encoder/EntropyCoder.h"

#include "encoder/BitWriter.h"
#include "encoder/QuantTable.h"

#include <bit>

namespace vmx {

namespace {

constexpr uint32_t kLongestSplitRun = 65535;

// Exp-Golomb code of m >= 1: as many zeros as m has bits after its leading one, then m.
inline void putExpGolomb(BitWriter &out, uint32_t m)
{
    out.put(m, 2 * std::bit_width(m) - 1);
}

// Signed values map to 2v + 1 (positive) or -2v (negative), so every value code starts with a zero.
inline void putValue(BitWriter &out, int value)
{
    putExpGolomb(out, value > 0 ? 2u * static_cast<uint32_t>(value) + 1 : 2u * static_cast<uint32_t>(-value));
}

// A one, then the Exp-Golomb code of the run length. Runs of 2^16 and more take over 32 bits and go
// out in two pieces: the one with the code's zeros, then the length.
inline void putRun(BitWriter &out, uint32_t run)
{
    const int bits = std::bit_width(run);
    if (bits <= 16) {
        out.put((1u << (2 * bits - 1)) | run, 2 * bits);
    } else {
        out.put(1u << (bits - 1), bits);
        out.put(run, bits);
    }
}

} // namespace

void writeDcSegment(BitWriter &out, const int16_t *coefs, int blocks, int dcShift)
{
    const int round = dcShift > 0 ? 1 << (dcShift - 1) : 0;
    int previous = 0;
    for (int b = 0; b < blocks; ++b) {
        const int dc = (coefs[64 * b] + round) >> dcShift;
        const int diff = dc - previous;
        previous = dc;
        if (diff == 0)
            out.put(3, 2);
        else
            putValue(out, diff);
    }
    out.alignToByte();
}

void writeAcSegment(BitWriter &out, const int16_t *coefs, const uint64_t *masks, int blocks, bool splitLongRuns)
{
    uint32_t run = 0;
    auto flushRun = [&] {
        if (splitLongRuns) {
            for (; run > kLongestSplitRun; run -= kLongestSplitRun)
                putRun(out, kLongestSplitRun);
        }
        putRun(out, run);
        run = 0;
    };
    for (int b = 0; b < blocks; ++b) {
        const int16_t *block = coefs + 64 * b;
        uint64_t mask = masks[b];
        int position = 0;
        while (mask != 0) {
            const int k = std::countr_zero(mask);
            mask &= mask - 1;
            run += static_cast<uint32_t>(k - position);
            if (run != 0)
                flushRun();
            putValue(out, block[kScanToColumn[k]]);
            position = k + 1;
        }
        run += static_cast<uint32_t>(64 - position);
    }
    if (run != 0)
        flushRun();
    out.alignToByte();
}

} // namespace vmx
