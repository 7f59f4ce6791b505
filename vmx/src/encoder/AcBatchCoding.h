#pragma once

// The AC coder of the SSE4.1 and AVX2 paths, bit-exact with acCodes. Instead of walking the set bits
// of one block's mask at a time, it first lists the scan positions of all non-zero coefficients of up
// to kBatchBlocks blocks, and then codes them in one loop: a desktop has about 30 values per non-flat
// block, and the loop exit of every block was a mispredicted branch. In that loop runs come straight
// from the distance of two listed positions, table lookups replace work on the integer units (which
// are what it is bound by), and the codes of a few values go out in one put. See SimdVector.h for why
// everything is in an unnamed namespace.

#include "common/Tables.h"
#include "encoder/EntropyCoding.h"

#include <immintrin.h>

#include <algorithm>

namespace vmx {
namespace {

constexpr int kBatchBlocks = 32;
// A batch position g = 64b + k (block b, scan position k) fits in 11 bits, and so does a distance.
constexpr uint32_t kBatchPositions = 64 * kBatchBlocks;
// The largest value number: AC divisors are at least 16 and coefficients at most 32768 in magnitude.
constexpr uint32_t kMaxValueNumber = 4097;

// For each mask byte: the indices of its set bits, lowest first, as 8 bytes (unused ones 0).
struct alignas(64) ByteBitTables {
    uint64_t positions[256];
    uint8_t count[256];
};
inline constexpr ByteBitTables kByteBits = [] {
    ByteBitTables t{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t n = 0;
        for (uint32_t bit = 0; bit < 8; ++bit)
            if (byte & (1u << bit))
                t.positions[byte] |= uint64_t{bit} << (8 * n++);
        t.count[byte] = static_cast<uint8_t>(n);
    }
    return t;
}();

// What the coding loop looks up, in one object so that one register addresses all of it (the loop is
// short of registers):
// - the codes of the runs between two values of a batch, indexed by the distance of their positions
//   (the run plus one), so that the loop needs no subtraction beyond the distance itself;
// - where the coefficient at each batch position is in the coefficient array (block-wise column
//   order);
// - the length of the code of each value number.
struct alignas(64) BatchCodeTables {
    uint32_t runBits[kBatchPositions];
    uint16_t column[kBatchPositions];
    uint8_t runLength[kBatchPositions];
    uint8_t valueLength[kMaxValueNumber + 1];
};
inline constexpr BatchCodeTables kBatchCodeTables = [] {
    BatchCodeTables t{};
    for (uint32_t distance = 1; distance < kBatchPositions; ++distance) {
        const Code code = runCode(distance - 1);
        t.runBits[distance] = static_cast<uint32_t>(code.bits);
        t.runLength[distance] = static_cast<uint8_t>(code.length);
    }
    for (uint32_t g = 0; g < kBatchPositions; ++g) {
        const uint32_t k = g % 64;
        t.column[g] = static_cast<uint16_t>(g - k + static_cast<uint32_t>(columnIndex(kScanToNatural[k])));
    }
    for (uint32_t m = 1; m <= kMaxValueNumber; ++m)
        t.valueLength[m] = static_cast<uint8_t>(2 * std::bit_width(m) - 1);
    return t;
}();

// Writes the batch positions of the set bits of `blocks` (at most kBatchBlocks) masks to `positions`,
// in order, and returns how many there are. Room for 8 positions beyond them is written over. Blocks
// without values (most of a desktop) are skipped as a whole; the bytes of the others each go out as
// one store of 8 positions, of which only as many as the byte has bits count. With `scanValues`, the
// capped values at those positions go to `values` alike: the bit indices of a mask byte are also the
// byte shuffle that packs its values together.
template <bool kWithValues = false>
inline size_t batchPositions(const uint64_t *masks, int blocks, uint16_t *positions,
                             const uint8_t *scanValues = nullptr, uint8_t *values = nullptr)
{
    uint32_t withValues = 0;
    for (int b = 0; b < blocks; ++b)
        withValues |= static_cast<uint32_t>(masks[b] != 0) << b;
    size_t n = 0;
    const __m128i eight = _mm_set1_epi16(8);
    for (; withValues != 0; withValues &= withValues - 1) {
        const int b = std::countr_zero(withValues);
        const uint64_t mask = masks[b];
        __m128i base = _mm_set1_epi16(static_cast<int16_t>(64 * b));
        for (int j = 0; j < 8; ++j) {
            const uint32_t byte = (mask >> (8 * j)) & 0xff;
            const __m128i indices = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&kByteBits.positions[byte]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(positions + n),
                             _mm_add_epi16(_mm_cvtepu8_epi16(indices), base));
            if constexpr (kWithValues) {
                const __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(scanValues + 64 * b + 8 * j));
                _mm_storel_epi64(reinterpret_cast<__m128i *>(values + n), _mm_shuffle_epi8(chunk, indices));
            }
            n += kByteBits.count[byte];
            base = _mm_add_epi16(base, eight);
        }
    }
    return n;
}

// The code of value i > 0 of a batch with the run from value i - 1, from the tables.
inline Code batchTableCode(const int16_t *batch, const uint16_t *positions, size_t i)
{
    const BatchCodeTables &tables = kBatchCodeTables;
    const uint32_t distance = positions[i] - positions[i - 1];
    const uint16_t value = static_cast<uint16_t>(batch[tables.column[positions[i]]]);
    const uint32_t valueLength = tables.valueLength[value];
    return Code{uint64_t{tables.runBits[distance]} << valueLength | value, tables.runLength[distance] + valueLength};
}

// Puts the codes of values 1..n-1 of a batch the tables' way.
struct TableCodes {
    static constexpr bool kNeedsValues = false;
    static void put(BitWriter &w, const int16_t *batch, const uint16_t *positions, const uint8_t * /*values*/, size_t n)
    {
        putCodes(w, 1, n, [&](size_t i) { return batchTableCode(batch, positions, i); });
    }
};

// `RestCodes` puts the codes of every value of a batch after its first; with kNeedsValues it gets
// their capped values from `scanValues` too.
template <class RestCodes = TableCodes>
inline void acCodesBatched(BitWriter &out, const int16_t *coefs, const uint64_t *masks, const uint8_t *scanValues,
                           int blocks, uint32_t &pendingRun, bool splitLongRuns, bool last)
{
    alignas(16) uint16_t positions[kBatchPositions + 8];
    alignas(16) uint8_t values[RestCodes::kNeedsValues ? kBatchPositions + 8 : 1];
    BitWriter w = out;
    uint32_t run = pendingRun;
    for (int first = 0; first < blocks; first += kBatchBlocks) {
        const int count = std::min(kBatchBlocks, blocks - first);
        const int16_t *batch = coefs + 64 * first;
        size_t n = 0;
        if constexpr (RestCodes::kNeedsValues)
            n = batchPositions<true>(masks + first, count, positions, scanValues + 64 * first, values);
        else
            n = batchPositions(masks + first, count, positions);
        if (n == 0) {
            run += static_cast<uint32_t>(64 * count);
            continue;
        }
        w.reserve(static_cast<size_t>(count) * kMaxAcBlockBytes);
        // Only the first value can follow a run carried in from earlier blocks, so only it can follow
        // a run longer than the table's.
        run += positions[0];
        if (run > kLongestSplitRun) [[unlikely]]
            putLongRun(w, run, splitLongRuns);
        putRunAndValue(w, runCode(run), static_cast<uint16_t>(batch[kBatchCodeTables.column[positions[0]]]));
        RestCodes::put(w, batch, positions, values, n);
        run = static_cast<uint32_t>(64 * count) - 1 - positions[n - 1];
    }
    if (last)
        finishAcSegment(w, run, splitLongRuns);
    pendingRun = run;
    out = w;
}

} // namespace
} // namespace vmx
