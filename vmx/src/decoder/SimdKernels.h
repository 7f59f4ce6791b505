/*
 * Holds the arithmetic for two stages of decoding, on eight 16-bit lanes at a time. For the
 * inverse transform, dequantRow scales a coefficient row, columnPassAndStore turns eight row
 * vectors into 8x8 clipped bytes, and clearBlock zeroes the coefficients for reuse. For colour
 * output, convertAt loads and widens planar samples and passes them to convert8, which applies the
 * multipliers held in ColourConstants and interleaves the result.
 */
#pragma once

// 128-bit pieces shared by the SSE4.1 and AVX2 decoder kernels. Each kernel file includes this
// header under its own instruction-set flags, so everything here has internal linkage: one copy
// per file, never merged across files built for different CPUs.

#include <smmintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/Tables.h"

namespace vmx {
namespace {

// Dequantises one coefficient row: the product is cut to 16 bits, then shifted.
inline __m128i dequantRow(const int16_t *coef, const uint16_t *divisors)
{
    // coef must be 16-byte aligned, while divisors may lie anywhere.
    const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i *>(coef));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(divisors));
    // Overflow wraps instead of saturating: 100 * 400 = 40000 becomes -25536, and the shift gives
    // -1596.
    return _mm_srai_epi16(_mm_mullo_epi16(c, d), 4);
}

// Column pass over all eight columns at once (lane j = column j), then level, clip and store.
inline void columnPassAndStore(const __m128i r[8], int level, uint8_t *dst, ptrdiff_t stride)
{
    const __m128i tan1 = _mm_set1_epi16(kTan1);
    const __m128i tan3m1 = _mm_set1_epi16(kTan3m1);
    const __m128i tan2 = _mm_set1_epi16(kTan2);
    const __m128i cos4m1 = _mm_set1_epi16(kCos4m1);
    const __m128i one = _mm_set1_epi16(1);

    // A signed 16-bit multiplier in mulhi stays below one half, so adding the operand back makes
    // the factor 1 + kTan3m1 / 65536.
    const __m128i a5 = _mm_adds_epi16(_mm_mulhi_epi16(r[5], tan3m1), r[5]);
    const __m128i a3 = _mm_adds_epi16(_mm_mulhi_epi16(r[3], tan3m1), r[3]);
    const __m128i o1 = _mm_adds_epi16(a5, r[3]);
    const __m128i o2 = _mm_subs_epi16(r[5], a3);
    const __m128i c = _mm_adds_epi16(_mm_mulhi_epi16(r[7], tan1), r[1]);
    const __m128i d = _mm_subs_epi16(_mm_mulhi_epi16(r[1], tan1), r[7]);
    const __m128i p0 = _mm_adds_epi16(_mm_adds_epi16(o1, c), one);
    const __m128i p3 = _mm_adds_epi16(d, o2);
    const __m128i q = _mm_subs_epi16(c, o1);
    const __m128i e = _mm_adds_epi16(_mm_subs_epi16(d, o2), one);
    const __m128i g = _mm_adds_epi16(q, e);
    // The or sets the lowest bit, so it adds one to even values and leaves odd ones alone.
    const __m128i p1 = _mm_or_si128(_mm_adds_epi16(g, _mm_mulhi_epi16(g, cos4m1)), one);
    const __m128i h = _mm_subs_epi16(q, e);
    const __m128i p2 = _mm_or_si128(_mm_adds_epi16(_mm_mulhi_epi16(h, cos4m1), h), one);
    const __m128i t = _mm_adds_epi16(_mm_mulhi_epi16(r[6], tan2), r[2]);
    const __m128i w = _mm_subs_epi16(_mm_mulhi_epi16(r[2], tan2), r[6]);
    const __m128i s04 = _mm_adds_epi16(r[0], r[4]);
    const __m128i d04 = _mm_subs_epi16(r[0], r[4]);
    // The biases 32 and 31 round the later shift by 6. With r[0] = 640 and the other rows zero,
    // row 0 is (672 + 1) >> 6 = 10 and row 3 is 671 >> 6 = 10.
    const __m128i e0 = _mm_adds_epi16(_mm_adds_epi16(s04, t), _mm_set1_epi16(32));
    const __m128i e3 = _mm_adds_epi16(_mm_subs_epi16(s04, t), _mm_set1_epi16(31));
    const __m128i e1 = _mm_adds_epi16(_mm_adds_epi16(d04, w), _mm_set1_epi16(32));
    const __m128i e2 = _mm_adds_epi16(_mm_subs_epi16(d04, w), _mm_set1_epi16(31));

    const __m128i lv = _mm_set1_epi16(static_cast<int16_t>(level));
    // The level is added after the shift, and packus then clips to a byte: 140 + 128 = 268 is
    // stored as 255.
    const auto finish = [&](__m128i x) { return _mm_adds_epi16(_mm_srai_epi16(x, 6), lv); };
    const __m128i rows01 = _mm_packus_epi16(finish(_mm_adds_epi16(p0, e0)), finish(_mm_adds_epi16(e1, p1)));
    const __m128i rows23 = _mm_packus_epi16(finish(_mm_adds_epi16(e2, p2)), finish(_mm_adds_epi16(p3, e3)));
    // Rows 4 to 7 mirror rows 3 to 0: the same even and odd parts, subtracted instead of added.
    const __m128i rows45 = _mm_packus_epi16(finish(_mm_subs_epi16(e3, p3)), finish(_mm_subs_epi16(e2, p2)));
    const __m128i rows67 = _mm_packus_epi16(finish(_mm_subs_epi16(e1, p1)), finish(_mm_subs_epi16(e0, p0)));
    const auto store2 = [&](__m128i pair, int row) {
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + row * stride), pair);
        // The upper row of the pair is moved to the low half, so each store writes exactly 8 bytes
        // and leaves neighbouring blocks untouched.
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + (row + 1) * stride), _mm_unpackhi_epi64(pair, pair));
    };
    store2(rows01, 0);
    store2(rows23, 2);
    store2(rows45, 4);
    store2(rows67, 6);
}

// Zeroes slots 0 to 63 of a 16-byte aligned block. decodePlaneSegment reuses one array and relies
// on zeros at the start of each block, because run codes leave the slots they skip unwritten.
inline void clearBlock(int16_t *coef)
{
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < 8; ++i)
        _mm_store_si128(reinterpret_cast<__m128i *>(coef + 8 * i), zero);
}

// Colour conversion of 8 pixels given as 16-bit luma, chroma already repeated per pixel pair, and
// alpha; writes 32 bytes of B, G, R, A.
struct ColourConstants {
    // Each multiplier is spread over eight lanes once, so one object can serve many convert8
    // calls.
    __m128i ky, kr, kgu, kgv, kb;
    explicit ColourConstants(const InverseColorMatrix &m)
        : ky(_mm_set1_epi16(m.ky)), kr(_mm_set1_epi16(m.kr)), kgu(_mm_set1_epi16(m.kgu)), kgv(_mm_set1_epi16(m.kgv)),
          kb(_mm_set1_epi16(m.kb))
    {
    }
};

// u and v must already be centred on zero. dst needs no alignment.
inline void convert8(__m128i y, __m128i u, __m128i v, __m128i a, const ColourConstants &k, uint8_t *dst)
{
    const __m128i eight = _mm_set1_epi16(8);
    // Luma below 16 counts as 16. The largest input, (255 - 16) * 64 = 15296, still fits a signed
    // lane.
    const __m128i yp = _mm_mulhi_epi16(
        _mm_slli_epi16(_mm_max_epi16(_mm_sub_epi16(y, _mm_set1_epi16(16)), _mm_setzero_si128()), 6), k.ky);
    const __m128i u64 = _mm_slli_epi16(u, 6);
    const __m128i v64 = _mm_slli_epi16(v, 6);
    // Sums carry four fraction bits, and adding eight rounds to nearest: 104 becomes 112 >> 4 = 7.
    const __m128i r = _mm_srai_epi16(_mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(v64, k.kr), yp), eight), 4);
    const __m128i g = _mm_srai_epi16(_mm_adds_epi16(_mm_subs_epi16(_mm_subs_epi16(yp, _mm_mulhi_epi16(u64, k.kgu)),
                                                                   _mm_mulhi_epi16(v64, k.kgv)),
                                                    eight),
                                     4);
    // Blue shifts chroma by 7 rather than 6, so kb counts double here compared with the other
    // chroma multipliers.
    const __m128i b = _mm_srai_epi16(_mm_adds_epi16(_mm_adds_epi16(_mm_mulhi_epi16(_mm_slli_epi16(u, 7), k.kb), yp),
                                                    eight),
                                     4);
    const __m128i br = _mm_packus_epi16(b, r);
    const __m128i ga = _mm_packus_epi16(g, a);
    // Interleaving bytes gives B,G pairs and R,A pairs; interleaving those as 16-bit units then
    // yields B, G, R, A per pixel.
    const __m128i bg = _mm_unpacklo_epi8(br, ga);
    const __m128i ra = _mm_unpackhi_epi8(br, ga);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16), _mm_unpackhi_epi16(bg, ra));
}

// 8 pixels from x: luma y[x..x+7], chroma u/v[x/2..x/2+3] (x even).
inline void convertAt(const uint8_t *y, const uint8_t *u, const uint8_t *v, const uint8_t *a, uint8_t *dst, int x,
                      const ColourConstants &k)
{
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i yy = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(y + x)));
    int32_t u4, v4;
    // Copies just four chroma bytes, enough for eight pixels, with no alignment needed and no read
    // beyond them.
    __builtin_memcpy(&u4, u + x / 2, 4);
    __builtin_memcpy(&v4, v + x / 2, 4);
    __m128i uu = _mm_sub_epi16(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(u4)), bias);
    __m128i vv = _mm_sub_epi16(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(v4)), bias);
    // Doubles each chroma sample so that lanes 0 and 1 share the first, lanes 2 and 3 the second.
    uu = _mm_unpacklo_epi16(uu, uu);
    vv = _mm_unpacklo_epi16(vv, vv);
    // A null alpha plane gives fully opaque pixels.
    const __m128i aa = a ? _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + x)))
                         : _mm_set1_epi16(255);
    // With x = 8, luma 8 to 15 and chroma 4 to 7 fill output bytes 32 to 63.
    convert8(yy, uu, vv, aa, k, dst + 4 * x);
}

} // namespace
} // namespace vmx
