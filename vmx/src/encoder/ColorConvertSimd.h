#pragma once

// RGB to limited-range YUV from byte multiplies summed on 16-bit lanes, for Vec128 (8 pixels per
// group) and Vec256 (16 pixels). Bit-exact with convertRowScalar. Included only by the kernel files;
// see SimdVector.h for why everything is in an unnamed namespace.

#include "common/Tables.h"
#include "encoder/SimdVector.h"

namespace vmx {
namespace {

// Bytes of four pixels regrouped as their (B, G) pairs, then their (R, A) pairs (once per 128-bit
// half).
alignas(32) inline constexpr int8_t kSplitPairs[32] = {0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15,
                                                       0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15};

// Two byte weights per 16-bit lane, the first applied to the even byte.
inline int16_t bytePair(int even, int odd)
{
    return static_cast<int16_t>(static_cast<uint16_t>((even & 0xff) | (odd & 0xff) << 8));
}

// The sums come from byte multiplies, which hold as long as no pair of weighted bytes leaves the
// signed 16-bit range (they saturate). Chroma weights fit signed bytes, so they take the pixels
// unsigned. Green's luma weight does not, so luma swaps roles: unsigned weights, pixels shifted to
// signed by subtracting 128, which lowers every luma sum by 128 times the weight total. For both
// matrices that total is even, so the shift is whole in the output and added back with the 16.
// The cube corners in the tests are the extreme sums.
template <class V> struct ColorWeights {
    using T = typename V::T;
    explicit ColorWeights(const ForwardColorMatrix &m)
        : yBg(V::set16(bytePair(m.yb, m.yg))), yRa(V::set16(bytePair(m.yr, 0))), uBg(V::set16(bytePair(m.ub, m.ug))),
          uRa(V::set16(bytePair(m.ur, 0))), vBg(V::set16(bytePair(m.vb, m.vg))), vRa(V::set16(bytePair(m.vr, 0))),
          yOffset(V::set16(bytePair(16 + (m.yr + m.yg + m.yb) / 2, 16 + (m.yr + m.yg + m.yb) / 2))),
          split(V::loadConstant(kSplitPairs))
    {
    }
    T yBg, yRa, uBg, uRa, vBg, vRa;
    // Added to the narrowed luma bytes; chroma bytes get 128, which is `flip`.
    T yOffset;
    T split;
    T flip = V::set16(bytePair(0x80, 0x80));
    // Rounding multiply by 128 / 32768: (x + 128) >> 8 on signed lanes in one step.
    T round = V::set16(128);
    T onesBytes = V::set16(bytePair(1, 1));
};

// Signed 16-bit words to bytes, in order, with `offset` added to every byte.
inline void storeOffsetBytes(uint8_t *dst, __m128i words, __m128i offset)
{
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), _mm_add_epi8(_mm_packs_epi16(words, words), offset));
}
// Unsigned 16-bit words to bytes, in order.
inline void storeNarrowed(uint8_t *dst, __m128i words)
{
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(words, words));
}
// Signed words (u0..u3, v0..v3) per half to u and v bytes, 128 added.
inline void storeChroma(uint8_t *u, uint8_t *v, __m128i words, __m128i flip)
{
    const __m128i bytes = _mm_xor_si128(_mm_packs_epi16(words, words), flip);
    const int uBytes = _mm_cvtsi128_si32(bytes);
    const int vBytes = _mm_extract_epi32(bytes, 1);
    __builtin_memcpy(u, &uBytes, 4);
    __builtin_memcpy(v, &vBytes, 4);
}

#ifdef __AVX2__
inline void storeOffsetBytes(uint8_t *dst, __m256i words, __m256i offset)
{
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_add_epi8(_mm256_packs_epi16(words, words), offset), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm256_castsi256_si128(bytes));
}
inline void storeNarrowed(uint8_t *dst, __m256i words)
{
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm256_castsi256_si128(bytes));
}
inline void storeChroma(uint8_t *u, uint8_t *v, __m256i words, __m256i flip)
{
    const __m256i bytes = _mm256_xor_si256(_mm256_packs_epi16(words, words), flip);
    const __m128i ordered = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0)));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(u), ordered);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(v), _mm_unpackhi_epi64(ordered, ordered));
}
#endif

// Per pixel of two loads: luma words less the luma offset, chroma words less 128, and the (R, A)
// byte pairs. Each half takes four pixels from either load, those of `first` before those of `second`.
template <class V> struct PixelWords {
    typename V::T y, u, v, ra;
};

template <class V>
inline PixelWords<V> convertPixels(typename V::T first, typename V::T second, const ColorWeights<V> &k)
{
    using T = typename V::T;
    const T s0 = V::shuffleBytes(first, k.split);
    const T s1 = V::shuffleBytes(second, k.split);
    const T bg = V::unpacklo64(s0, s1);
    const T ra = V::unpackhi64(s0, s1);
    const T ySum = V::add16(V::maddubs(k.yBg, V::xor_(bg, k.flip)), V::maddubs(k.yRa, V::xor_(ra, k.flip)));
    const T uSum = V::add16(V::maddubs(bg, k.uBg), V::maddubs(ra, k.uRa));
    const T vSum = V::add16(V::maddubs(bg, k.vBg), V::maddubs(ra, k.vRa));
    return {V::mulhrs16(ySum, k.round), V::mulhrs16(uSum, k.round), V::mulhrs16(vSum, k.round), ra};
}

// Every full-resolution chroma value less 128 fits a signed byte; adjacent ones are added in pairs
// and halved (rounding down, which adding the 128 back afterwards does not change).
template <class V> inline typename V::T chromaPairs(typename V::T a, typename V::T b, const ColorWeights<V> &k)
{
    return V::template srai16<1>(V::maddubs(k.onesBytes, V::packs16(a, b)));
}

// 8 * V::kHalves pixels. The loads put pixels 0-3 and 4-7 of each group of 8 in one half, so every
// channel comes out in pixel order.
template <class V>
inline void convertGroup(const uint8_t *bgra, const ColorWeights<V> &k, uint8_t *y, uint8_t *u, uint8_t *v, uint8_t *a)
{
    const PixelWords<V> p = convertPixels<V>(V::load(bgra, 32), V::load(bgra + 16, 32), k);
    storeOffsetBytes(y, p.y, k.yOffset);
    storeChroma(u, v, chromaPairs<V>(p.u, p.v, k), k.flip);
    if (a)
        storeNarrowed(a, V::template srli16<8>(p.ra));
}

// Two groups of 8 pixels, narrowed together: chroma is paired per plane across both groups, so the
// u and v bytes come out in order and every plane goes out in one store.
inline void convertTwoGroups(const uint8_t *bgra, const ColorWeights<Vec128> &k, uint8_t *y, uint8_t *u, uint8_t *v,
                             uint8_t *a)
{
    const PixelWords<Vec128> first = convertPixels<Vec128>(Vec128::load(bgra, 0), Vec128::load(bgra + 16, 0), k);
    const PixelWords<Vec128> second = convertPixels<Vec128>(Vec128::load(bgra + 32, 0), Vec128::load(bgra + 48, 0), k);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(y), _mm_add_epi8(_mm_packs_epi16(first.y, second.y), k.yOffset));
    const __m128i uv = _mm_xor_si128(_mm_packs_epi16(chromaPairs<Vec128>(first.u, second.u, k),
                                                     chromaPairs<Vec128>(first.v, second.v, k)),
                                     k.flip);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(u), uv);
    _mm_storeh_pi(reinterpret_cast<__m64 *>(v), _mm_castsi128_ps(uv));
    if (a)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(a),
                         _mm_packus_epi16(_mm_srli_epi16(first.ra, 8), _mm_srli_epi16(second.ra, 8)));
}

#ifdef __AVX2__
// The two 64-bit halves of each 128-bit half interleaved in 16-bit units.
alignas(32) inline constexpr int8_t kInterleavePairs[32] = {0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,
                                                            0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15};

// Two groups of 16 pixels, loaded 8 pixels at a time (no half inserts), so each half holds pixels
// 0-3 and 8-11 or 4-7 and 12-15 of its group; the stores put them back in order, with the 32 luma
// bytes and 16 bytes of each chroma plane going out in one store each.
inline void convertTwoGroups(const uint8_t *bgra, const ColorWeights<Vec256> &k, uint8_t *y, uint8_t *u, uint8_t *v,
                             uint8_t *a)
{
    auto load = [bgra](int offset) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(bgra + offset)); };
    const PixelWords<Vec256> first = convertPixels<Vec256>(load(0), load(32), k);
    const PixelWords<Vec256> second = convertPixels<Vec256>(load(64), load(96), k);
    // Per half, runs of four pixels: the low half's go first, third, fifth and seventh.
    const __m256i fourPixelRuns = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const __m256i luma = _mm256_permutevar8x32_epi32(_mm256_add_epi8(_mm256_packs_epi16(first.y, second.y), k.yOffset),
                                                     fourPixelRuns);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(y), luma);
    // Per half, u then v, each in runs of two pairs, the low half's first; u of both halves to the low
    // half, then the runs interleaved.
    const __m256i uv = _mm256_xor_si256(_mm256_packs_epi16(chromaPairs<Vec256>(first.u, second.u, k),
                                                           chromaPairs<Vec256>(first.v, second.v, k)),
                                        k.flip);
    const __m256i chroma = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(uv, 0xd8),
                                               Vec256::loadConstant(kInterleavePairs));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(u), _mm256_castsi256_si128(chroma));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(v), _mm256_extracti128_si256(chroma, 1));
    if (a) {
        const __m256i alpha = _mm256_packus_epi16(_mm256_srli_epi16(first.ra, 8), _mm256_srli_epi16(second.ra, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(a), _mm256_permutevar8x32_epi32(alpha, fourPixelRuns));
    }
}
#endif

} // namespace
} // namespace vmx
