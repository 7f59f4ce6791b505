#pragma once

// Writing the DC and AC segments of one plane of one slice. The plain build is the reference; the
// AVX2 table uses the same source compiled with BMI and LZCNT, which is where most of the encoder's
// time goes. See SimdVector.h for why everything is in an unnamed namespace.

#include "encoder/BitWriter.h"
#include "encoder/QuantTable.h"

#include <bit>

namespace vmx {
namespace {

constexpr uint32_t kLongestSplitRun = 65535;
// Most bytes one block can add to an AC segment: 64 codes of up to 34 bits, and the extra codes of a
// split run.
constexpr size_t kMaxAcBlockBytes = 320;
// Most bytes of one DC code (differences are at most 16 bits).
constexpr size_t kMaxDcCodeBytes = 5;

// A value is sent as the Exp-Golomb code of its value number m (2v + 1 for v > 0, -2v for v < 0):
// as many zeros as m has bits after its leading one, then m. Every value code starts with a zero.
struct Code {
    uint64_t bits;
    int length;
};

inline Code valueNumberCode(uint32_t m) { return {m, 2 * static_cast<int>(std::bit_width(m)) - 1}; }

// A DC difference 0 is sent as `11`: the code of m = 1 with one more one in front. No branches: the
// signs of the differences are as good as random.
inline Code dcCode(int diff)
{
    const int negative = diff >> 31; // -1 or 0
    const uint32_t m = 2u * static_cast<uint32_t>((diff ^ negative) - negative) + static_cast<uint32_t>(1 + negative);
    Code code = valueNumberCode(m);
    const int zero = diff == 0 ? 1 : 0;
    code.bits |= static_cast<uint64_t>(zero) << 1;
    code.length += zero;
    return code;
}

// A one, then the Exp-Golomb code of the run length; nothing for a run of 0.
inline Code runCode(uint32_t run)
{
    const int bits = static_cast<int>(std::bit_width(run));
    return {((uint64_t{1} << (2 * bits)) >> 1) | run, 2 * bits};
}

inline void dcCodes(BitWriter &out, const int16_t *coefs, int blocks, int dcShift, int &previous, bool last)
{
    BitWriter w = out;
    w.reserve(static_cast<size_t>(blocks) * kMaxDcCodeBytes);
    const int round = dcShift > 0 ? 1 << (dcShift - 1) : 0;
    int before = previous;
    for (int b = 0; b < blocks; ++b) {
        const int dc = (coefs[64 * b] + round) >> dcShift;
        const Code code = dcCode(dc - before);
        before = dc;
        w.put(code.bits, code.length);
    }
    previous = before;
    if (last)
        w.alignToByte();
    out = w;
}

// Runs are maximal: a run and the value after it go out as one put (a value code has at most 25 bits,
// as |v| <= 2048, and a run code up to 65,535 at most 32).
inline void acCodes(BitWriter &out, const int16_t *coefs, const uint64_t *masks, int blocks, uint32_t &pendingRun,
                    bool splitLongRuns, bool last)
{
    BitWriter w = out;
    uint32_t run = pendingRun;
    // Runs longer than one combined put allows: split into codes of 65,535, or one long code.
    auto putLongRun = [&] {
        if (splitLongRuns) {
            for (; run > kLongestSplitRun; run -= kLongestSplitRun) {
                const Code code = runCode(kLongestSplitRun);
                w.put(code.bits, code.length);
            }
        } else {
            const Code code = runCode(run);
            w.put(code.bits, code.length);
            run = 0;
        }
    };
    for (int b = 0; b < blocks; ++b) {
        uint64_t mask = masks[b];
        if (mask == 0) {
            run += 64;
            continue;
        }
        w.reserve(kMaxAcBlockBytes);
        const int16_t *block = coefs + 64 * b;
        int position = 0;
        do {
            const int k = std::countr_zero(mask);
            mask &= mask - 1;
            run += static_cast<uint32_t>(k - position);
            if (run > kLongestSplitRun) [[unlikely]]
                putLongRun();
            const Code r = runCode(run);
            const Code v = valueNumberCode(static_cast<uint16_t>(block[kScanToColumn[k]]));
            w.put(r.bits << v.length | v.bits, r.length + v.length);
            run = 0;
            position = k + 1;
        } while (mask != 0);
        run += static_cast<uint32_t>(64 - position);
    }
    if (last) {
        w.reserve(kMaxAcBlockBytes);
        if (run > kLongestSplitRun)
            putLongRun();
        if (run != 0) {
            const Code r = runCode(run);
            w.put(r.bits, r.length);
        }
        run = 0;
        w.alignToByte();
    }
    pendingRun = run;
    out = w;
}

} // namespace
} // namespace vmx
