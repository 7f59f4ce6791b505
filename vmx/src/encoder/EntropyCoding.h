#pragma once

// Writing the DC and AC segments of one plane of one slice: the plain kernels, which the others must
// match bit for bit, and the codes they share. The AVX2 table compiles the DC coder with BMI and
// LZCNT; the SIMD paths code AC values with AcBatchCoding.h. See SimdVector.h for why everything is in
// an unnamed namespace.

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
    uint32_t length;
};

// m is never 0, so the count of leading zeros needs no zero check on machines without LZCNT.
constexpr Code valueNumberCode(uint32_t m) { return {m, 63 - 2 * static_cast<uint32_t>(__builtin_clz(m))}; }

// Codes per put, when they fit: the codes of a desktop are short (about 6 bits for an AC value with
// its run, 2 for most DC differences), so one put nearly always takes a group, which saves the store
// and byte count of the others.
constexpr size_t kPutGroup = 4;

// Puts code(i) for i = first..end-1, in that order.
template <class CodeOf> inline void putCodes(BitWriter &w, size_t first, size_t end, CodeOf code)
{
    size_t i = first;
    for (; i + kPutGroup <= end; i += kPutGroup) {
        Code codes[kPutGroup];
        uint64_t group = 0;
        uint32_t groupLength = 0;
        for (size_t j = 0; j < kPutGroup; ++j) {
            codes[j] = code(i + j);
            group = group << codes[j].length | codes[j].bits;
            groupLength += codes[j].length;
        }
        if (groupLength <= BitWriter::kMaxPutBits) [[likely]] {
            w.put(group, groupLength);
        } else {
            for (const Code &c : codes)
                w.put(c.bits, c.length);
        }
    }
    for (; i < end; ++i) {
        const Code c = code(i);
        w.put(c.bits, c.length);
    }
}

// A DC difference 0 is sent as `11`: the code of m = 1 with one more one in front. No branches: the
// signs of the differences are as good as random.
inline Code dcCode(int diff)
{
    const int negative = diff >> 31; // -1 or 0
    const uint32_t m = 2u * static_cast<uint32_t>((diff ^ negative) - negative) + static_cast<uint32_t>(1 + negative);
    Code code = valueNumberCode(m);
    const uint32_t zero = diff == 0 ? 1 : 0;
    code.bits |= static_cast<uint64_t>(zero) << 1;
    code.length += zero;
    return code;
}

// A one, then the Exp-Golomb code of the run length; nothing for a run of 0.
constexpr Code runCode(uint32_t run)
{
    const uint32_t bits = static_cast<uint32_t>(std::bit_width(run));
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

// Codes of the runs between two values of one block (below 64), looked up rather than counted out:
// this is the innermost loop of the encoder.
struct ShortRunCodes {
    uint16_t bits[64];
    uint8_t length[64];
};
inline constexpr ShortRunCodes kShortRunCodes = [] {
    ShortRunCodes table{};
    for (uint32_t run = 0; run < 64; ++run) {
        const Code code = runCode(run);
        table.bits[run] = static_cast<uint16_t>(code.bits);
        table.length[run] = static_cast<uint8_t>(code.length);
    }
    return table;
}();

// A run and the value after it go out as one put: a value code has at most 25 bits (|v| <= 2048) and
// a run code at most 32 (runs above 65,535 are written on their own first).
inline void putRunAndValue(BitWriter &w, Code run, uint16_t valueNumber)
{
    const Code value = valueNumberCode(valueNumber);
    w.put(run.bits << value.length | value.bits, run.length + value.length);
}

// Writes what a combined put cannot take of a run above 65,535: codes of 65,535 until the rest fits,
// or the whole run as one long code.
inline void putLongRun(BitWriter &w, uint32_t &run, bool splitLongRuns)
{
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
}

// Writes the pending run and pads the segment to a byte boundary.
inline void finishAcSegment(BitWriter &w, uint32_t &run, bool splitLongRuns)
{
    w.reserve(kMaxAcBlockBytes);
    if (run > kLongestSplitRun)
        putLongRun(w, run, splitLongRuns);
    if (run != 0) {
        const Code r = runCode(run);
        w.put(r.bits, r.length);
    }
    run = 0;
    w.alignToByte();
}

// Runs are maximal and cross block boundaries. Only the first value of a block can follow a run that
// began in an earlier block, so only it can follow a long run; the runs between the values of one
// block are short and come from a table.
inline void acCodes(BitWriter &out, const int16_t *coefs, const uint64_t *masks, int blocks, uint32_t &pendingRun,
                    bool splitLongRuns, bool last)
{
    BitWriter w = out;
    uint32_t run = pendingRun;
    for (int b = 0; b < blocks; ++b) {
        uint64_t mask = masks[b];
        if (mask == 0) {
            run += 64;
            continue;
        }
        w.reserve(kMaxAcBlockBytes);
        const int16_t *block = coefs + 64 * b;
        size_t k = static_cast<size_t>(std::countr_zero(mask));
        mask &= mask - 1;
        run += static_cast<uint32_t>(k);
        if (run > kLongestSplitRun) [[unlikely]]
            putLongRun(w, run, splitLongRuns);
        putRunAndValue(w, runCode(run), static_cast<uint16_t>(block[kScanToColumn[k]]));
        size_t next = k + 1;
        while (mask != 0) {
            k = static_cast<size_t>(std::countr_zero(mask));
            mask &= mask - 1;
            const size_t shortRun = k - next;
            putRunAndValue(w, {kShortRunCodes.bits[shortRun], kShortRunCodes.length[shortRun]},
                           static_cast<uint16_t>(block[kScanToColumn[k]]));
            next = k + 1;
        }
        run = static_cast<uint32_t>(64 - next);
    }
    if (last)
        finishAcSegment(w, run, splitLongRuns);
    pendingRun = run;
    out = w;
}

} // namespace
} // namespace vmx
