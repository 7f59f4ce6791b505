#pragma once

// The DC coder of the SSE4.1 and AVX2 paths, bit-exact with dcCodes. The codes of up to
// kDcBatchBlocks blocks are worked out four at a time on the vector units first, which leaves the
// integer units, what the put loop is bound by, only the joining of codes into groups for one put.
// See SimdVector.h for why everything is in an unnamed namespace.

#include "encoder/EntropyCoding.h"

#include <immintrin.h>

#include <algorithm>

namespace vmx {
namespace {

constexpr int kDcBatchBlocks = 32;

// The codes of the differences of `blocks` DC values (each `dcShift` bits shorter, as in dcCodes)
// from the one before them, the first from `previous`. Writes up to 3 codes beyond them.
inline void dcBatchCodes(const int16_t *coefs, int blocks, int dcShift, int previous, uint32_t *bits, uint32_t *lengths)
{
    const __m128i round = _mm_set1_epi32(dcShift > 0 ? 1 << (dcShift - 1) : 0);
    const __m128i shift = _mm_cvtsi32_si128(dcShift);
    const __m128i one = _mm_set1_epi32(1);
    __m128i before = _mm_set1_epi32(previous);
    for (int b = 0; b < blocks; b += 4) {
        // Past the last block the lanes repeat it; their codes are not used.
        const auto dcAt = [&](int i) { return coefs[64 * std::min(b + i, blocks - 1)]; };
        const __m128i dc = _mm_sra_epi32(_mm_add_epi32(_mm_setr_epi32(dcAt(0), dcAt(1), dcAt(2), dcAt(3)), round),
                                         shift);
        const __m128i diff = _mm_sub_epi32(dc, _mm_alignr_epi8(dc, before, 12));
        before = dc;
        // m = 2|diff| + 1 for diff >= 0 (a 0 gets one more one in front: `11`), -2diff for diff < 0.
        const __m128i negative = _mm_srai_epi32(diff, 31);
        const __m128i m = _mm_add_epi32(_mm_slli_epi32(_mm_abs_epi32(diff), 1), _mm_add_epi32(one, negative));
        const __m128i zero = _mm_and_si128(_mm_cmpeq_epi32(diff, _mm_setzero_si128()), one);
        // m is below 2^24, so its float has its bit width in the exponent: 2 * width - 1 = 2e - 253.
        const __m128i exponent = _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(m)), 23);
        const __m128i length = _mm_add_epi32(_mm_sub_epi32(_mm_add_epi32(exponent, exponent), _mm_set1_epi32(253)),
                                             zero);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(bits + b), _mm_or_si128(m, _mm_slli_epi32(zero, 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(lengths + b), length);
    }
}

inline void dcCodesGrouped(BitWriter &out, const int16_t *coefs, int blocks, int dcShift, int &previous, bool last)
{
    alignas(16) uint32_t bits[kDcBatchBlocks + 3];
    alignas(16) uint32_t lengths[kDcBatchBlocks + 3];
    BitWriter w = out;
    w.reserve(static_cast<size_t>(blocks) * kMaxDcCodeBytes);
    const int round = dcShift > 0 ? 1 << (dcShift - 1) : 0;
    for (int first = 0; first < blocks; first += kDcBatchBlocks) {
        const int count = std::min(kDcBatchBlocks, blocks - first);
        const int16_t *batch = coefs + 64 * first;
        dcBatchCodes(batch, count, dcShift, previous, bits, lengths);
        putCodes(w, 0, static_cast<size_t>(count), [&](size_t b) { return Code{bits[b], lengths[b]}; });
        previous = (batch[64 * (count - 1)] + round) >> dcShift;
    }
    if (last)
        w.alignToByte();
    out = w;
}

} // namespace
} // namespace vmx
