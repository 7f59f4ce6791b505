#pragma once

// The AC coder of the AVX2 path: acCodesBatched, with the capped values listed beside the positions
// and the codes built eight at a time on the vector units: code lengths come from the exponents of the
// numbers converted to float, the leading one of a run code from a variable shift, and the eight codes
// are joined into two groups of four, each one put. The integer units are left with little more than
// the puts, where the table-driven loop spent about twenty instructions a value. Eight values whose
// codes do not fit (a value at the cap, a run and value longer than 32 bits, a group longer than a put)
// go the table way.
// See SimdVector.h for why everything is in an unnamed namespace.

#include "encoder/AcBatchCoding.h"
#include "encoder/EncoderDsp.h"

#include <immintrin.h>

namespace vmx {
namespace {

struct EightCodes {
    uint64_t bits[2];
    uint32_t length[2];
};

// The codes of values i..i+7 of a batch, each its run (from position i - 1) and its value, in two
// groups of four. False when one of them does not fit the vector way.
inline bool eightCodes(const uint16_t *positions, const uint8_t *values, EightCodes &out)
{
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i at = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(positions)));
    const __m256i before = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(positions - 1)));
    const __m256i value = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(values)));
    const __m256i distance = _mm256_sub_epi32(at, before); // the run plus one

    // A float's exponent field is 127 + (bit width - 1) for a whole number above 0. A value number m
    // takes 2 * width(m) - 1 bits; a run r takes 2 * width(r) bits, and width(r) = width(2r + 1) - 1,
    // which is also right for r = 0 (no code).
    const auto exponent = [](__m256i x) { return _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(x)), 23); };
    const __m256i valueExponent = exponent(value);
    const __m256i runExponent = exponent(_mm256_sub_epi32(_mm256_add_epi32(distance, distance), one));
    const __m256i valueLength = _mm256_sub_epi32(_mm256_add_epi32(valueExponent, valueExponent),
                                                 _mm256_set1_epi32(253));
    const __m256i runLength = _mm256_sub_epi32(_mm256_add_epi32(runExponent, runExponent), _mm256_set1_epi32(254));
    // The run code is a one above the run's own bits; for a run of 0 the shift count is -1, which
    // shifts everything out.
    const __m256i runBits = _mm256_or_si256(_mm256_sub_epi32(distance, one),
                                            _mm256_sllv_epi32(one, _mm256_sub_epi32(runLength, one)));
    const __m256i code = _mm256_or_si256(_mm256_sllv_epi32(runBits, valueLength), value);
    const __m256i length = _mm256_add_epi32(runLength, valueLength);
    const __m256i unfit = _mm256_or_si256(_mm256_cmpgt_epi32(length, _mm256_set1_epi32(32)),
                                          _mm256_cmpeq_epi32(value, _mm256_set1_epi32(kCappedValueNumber)));

    // Pairs in 64-bit lanes (each code is at most 32 bits), then pairs of pairs in lanes 0 and 2.
    const __m256i low = _mm256_set1_epi64x(0xffffffff);
    const __m256i secondLength = _mm256_srli_epi64(length, 32);
    const __m256i pair = _mm256_or_si256(_mm256_sllv_epi64(_mm256_and_si256(code, low), secondLength),
                                         _mm256_srli_epi64(code, 32));
    const __m256i pairLength = _mm256_add_epi64(_mm256_and_si256(length, low), secondLength);
    const __m256i nextLength = _mm256_srli_si256(pairLength, 8);
    const __m256i group = _mm256_or_si256(_mm256_sllv_epi64(pair, nextLength), _mm256_srli_si256(pair, 8));
    const __m256i groupLength = _mm256_add_epi64(pairLength, nextLength);
    const __m256i tooLong = _mm256_cmpgt_epi64(groupLength, _mm256_set1_epi64x(BitWriter::kMaxPutBits));
    if ((_mm256_movemask_epi8(unfit) | (_mm256_movemask_pd(_mm256_castsi256_pd(tooLong)) & 0b0101)) != 0)
        return false;
    const __m128i upper = _mm256_extracti128_si256(group, 1);
    const __m128i upperLength = _mm256_extracti128_si256(groupLength, 1);
    out.bits[0] = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(group)));
    out.bits[1] = static_cast<uint64_t>(_mm_cvtsi128_si64(upper));
    out.length[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(groupLength)));
    out.length[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(upperLength));
    return true;
}

// Puts the codes of values 1..n-1 of a batch eight at a time, the rest the tables' way.
struct VectorCodes {
    static constexpr bool kNeedsValues = true;
    static void put(BitWriter &w, const int16_t *batch, const uint16_t *positions, const uint8_t *values, size_t n)
    {
        const auto tableCode = [&](size_t i) { return batchTableCode(batch, positions, i); };
        size_t i = 1;
        for (; i + 8 <= n; i += 8) {
            EightCodes codes;
            if (eightCodes(positions + i, values + i, codes)) [[likely]] {
                w.put(codes.bits[0], codes.length[0]);
                w.put(codes.bits[1], codes.length[1]);
            } else {
                putCodes(w, i, i + 8, tableCode);
            }
        }
        putCodes(w, i, n, tableCode);
    }
};

} // namespace
} // namespace vmx
