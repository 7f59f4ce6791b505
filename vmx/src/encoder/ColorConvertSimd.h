#pragma once

// RGB to limited-range YUV on 16-bit lanes, for Vec128 (8 pixels per group) and Vec256 (16 pixels).
// Bit-exact with convertRowScalar. Included only by the kernel files; see SimdVector.h for why
// everything is in an unnamed namespace.

#include "common/Tables.h"
#include "encoder/SimdVector.h"

namespace vmx {
namespace {

// Bytes of four pixels regrouped as B0..B3 G0..G3 R0..R3 A0..A3 (once per 128-bit half).
alignas(32) inline constexpr int8_t kGatherChannels[32] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15,
                                                           0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};

template <class V> struct ColorWeights {
    using T = typename V::T;
    explicit ColorWeights(const ForwardColorMatrix &m)
        : yr(V::set16(static_cast<int16_t>(m.yr))), yg(V::set16(static_cast<int16_t>(m.yg))),
          yb(V::set16(static_cast<int16_t>(m.yb))), ur(V::set16(static_cast<int16_t>(m.ur))),
          ug(V::set16(static_cast<int16_t>(m.ug))), ub(V::set16(static_cast<int16_t>(m.ub))),
          vr(V::set16(static_cast<int16_t>(m.vr))), vg(V::set16(static_cast<int16_t>(m.vg))),
          vb(V::set16(static_cast<int16_t>(m.vb))), gather(V::loadConstant(kGatherChannels))
    {
    }
    T yr, yg, yb, ur, ug, ub, vr, vg, vb;
    T gather;
    // Rounding and offset folded into one addition before the shift: 128 + 16 * 256 for luma,
    // 128 + 128 * 256 for chroma (which also moves every chroma sum into the unsigned range).
    T yBias = V::set16(4224);
    T cBias = V::set16(static_cast<int16_t>(32896));
    T ones = V::set16(1);
};

// 16-bit words to bytes, in order.
inline void storeNarrowed(uint8_t *dst, __m128i words)
{
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(words, words));
}
// Bytes 8..15 of each half, in order.
inline void storeUpperBytes(uint8_t *dst, __m128i bytes)
{
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), _mm_unpackhi_epi64(bytes, bytes));
}
// Words (u0..u3, v0..v3) per half to u and v bytes.
inline void storeChroma(uint8_t *u, uint8_t *v, __m128i words)
{
    const __m128i bytes = _mm_packus_epi16(words, words);
    const int uBytes = _mm_cvtsi128_si32(bytes);
    const int vBytes = _mm_extract_epi32(bytes, 1);
    __builtin_memcpy(u, &uBytes, 4);
    __builtin_memcpy(v, &vBytes, 4);
}

#ifdef __AVX2__
inline void storeNarrowed(uint8_t *dst, __m256i words)
{
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm256_castsi256_si128(bytes));
}
inline void storeUpperBytes(uint8_t *dst, __m256i bytes)
{
    const __m256i upper = _mm256_permute4x64_epi64(bytes, 0x0d);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm256_castsi256_si128(upper));
}
inline void storeChroma(uint8_t *u, uint8_t *v, __m256i words)
{
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m128i ordered = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0)));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(u), ordered);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(v), _mm_unpackhi_epi64(ordered, ordered));
}
#endif

// What one group of 8 * V::kHalves pixels converts to, before narrowing: luma words in pixel order,
// chroma words (u0..u3, v0..v3 per half) and the regrouped R and A bytes (A in bytes 8..15).
template <class V> struct GroupWords {
    typename V::T y;
    typename V::T uv;
    typename V::T ra;
};

// The loads put pixels 0-3 and 4-7 of each group of 8 in one half, so after regrouping every channel
// comes out in pixel order.
template <class V> inline GroupWords<V> convertWords(const uint8_t *bgra, const ColorWeights<V> &k)
{
    using T = typename V::T;
    const T zero = V::zero();
    const T s0 = V::shuffleBytes(V::load(bgra, 32), k.gather);
    const T s1 = V::shuffleBytes(V::load(bgra + 16, 32), k.gather);
    const T bg = V::unpacklo32(s0, s1);
    const T ra = V::unpackhi32(s0, s1);
    const T b = V::unpacklo8(bg, zero);
    const T g = V::unpackhi8(bg, zero);
    const T r = V::unpacklo8(ra, zero);

    // Products and sums wrap modulo 2^16; every final sum is inside 0..65535, so they come out exact.
    const T ySum = V::add16(V::add16(V::mullo16(r, k.yr), V::mullo16(g, k.yg)), V::add16(V::mullo16(b, k.yb), k.yBias));
    const T uSum = V::add16(V::add16(V::mullo16(r, k.ur), V::mullo16(g, k.ug)), V::add16(V::mullo16(b, k.ub), k.cBias));
    const T vSum = V::add16(V::add16(V::mullo16(r, k.vr), V::mullo16(g, k.vg)), V::add16(V::mullo16(b, k.vb), k.cBias));
    // Pairs of full-resolution chroma values, added and halved (rounding down).
    const T uPairs = V::madd(V::template srli16<8>(uSum), k.ones);
    const T vPairs = V::madd(V::template srli16<8>(vSum), k.ones);
    return {V::template srli16<8>(ySum), V::template srli16<1>(V::packus32(uPairs, vPairs)), ra};
}

// 8 * V::kHalves pixels.
template <class V>
inline void convertGroup(const uint8_t *bgra, const ColorWeights<V> &k, uint8_t *y, uint8_t *u, uint8_t *v, uint8_t *a)
{
    const GroupWords<V> words = convertWords<V>(bgra, k);
    storeNarrowed(y, words.y);
    storeChroma(u, v, words.uv);
    if (a)
        storeUpperBytes(a, words.ra);
}

#ifdef __AVX2__
// Two groups of 16 pixels: narrowed together, their 32 luma bytes and 16 bytes of each chroma plane go
// out in one store each.
inline void convertTwoGroups(const uint8_t *bgra, const ColorWeights<Vec256> &k, uint8_t *y, uint8_t *u, uint8_t *v,
                             uint8_t *a)
{
    const GroupWords<Vec256> first = convertWords<Vec256>(bgra, k);
    const GroupWords<Vec256> second = convertWords<Vec256>(bgra + 64, k);
    const __m256i luma = _mm256_permute4x64_epi64(_mm256_packus_epi16(first.y, second.y), 0xd8);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(y), luma);
    // Per half: first's u and v, second's u and v, four bytes each; u of both halves to the low half.
    const __m256i chroma = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(first.uv, second.uv),
                                                       _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(u), _mm256_castsi256_si128(chroma));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(v), _mm256_extracti128_si256(chroma, 1));
    if (a) {
        storeUpperBytes(a, first.ra);
        storeUpperBytes(a + 16, second.ra);
    }
}
#endif

} // namespace
} // namespace vmx
