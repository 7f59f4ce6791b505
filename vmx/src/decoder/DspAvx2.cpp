#include <immintrin.h>

#include "common/CpuFeatures.h"
#include "decoder/DecoderDsp.h"
#include "decoder/SimdKernels.h"

// The run-time CPU check must cover everything this file is compiled with.
static_assert(vmx::compiledWithin(vmx::compiledFeatures(), vmx::kAvx2PathFeatures));

namespace vmx {

namespace {

// Row-pass weights for pmaddwd on 256 bits: for class c and coefficient pair p (u = 2p, 2p + 1),
// the eight (M[c][2p][j], M[c][2p + 1][j]) pairs of outputs j = 0 .. 7.
// Built at compile time: code of this file must not run before the CPU check has chosen it, and a
// table built at load would run here on every CPU.
struct PairWeights8 {
    alignas(32) int16_t w[4][4][16];
};
constexpr PairWeights8 pairWeights8 = [] {
    PairWeights8 table{};
    for (int c = 0; c < 4; ++c)
        for (int p = 0; p < 4; ++p)
            for (int j = 0; j < 8; ++j) {
                table.w[c][p][2 * j] = kRowWeights[c][2 * p][j];
                table.w[c][p][2 * j + 1] = kRowWeights[c][2 * p + 1][j];
            }
    return table;
}();

// Row pass of one dequantised row: eight 32-bit sums (rounded, shifted, not yet packed).
inline __m256i rowSums(__m128i x, int v)
{
    const __m256i xx = _mm256_broadcastsi128_si256(x);
    const auto &w = pairWeights8.w[kRowClass[v]];
    const auto weight = [&](int p) { return _mm256_load_si256(reinterpret_cast<const __m256i *>(w[p])); };
    __m256i sum = _mm256_set1_epi32(1024);
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi32(xx, 0x00), weight(0)));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi32(xx, 0x55), weight(1)));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi32(xx, 0xAA), weight(2)));
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi32(xx, 0xFF), weight(3)));
    return _mm256_srai_epi32(sum, 11);
}

void inverseTransformAvx2(int16_t *coef, const uint16_t *divisors, int level, uint8_t *dst, ptrdiff_t stride)
{
    __m128i r[8];
    for (int v = 0; v < 8; v += 2) {
        const __m256i raw = _mm256_load_si256(reinterpret_cast<const __m256i *>(coef + 8 * v));
        // All-zero rows stay zero through the row pass: (0 + 1024) >> 11 = 0.
        if (_mm256_testz_si256(raw, raw)) {
            r[v] = r[v + 1] = _mm_setzero_si128();
            continue;
        }
        const __m256i first = rowSums(dequantRow(coef + 8 * v, divisors + 8 * v), v);
        const __m256i second = rowSums(dequantRow(coef + 8 * v + 8, divisors + 8 * v + 8), v + 1);
        // packs works per 128-bit lane: reorder so that each row's eight values are contiguous.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(first, second), 0xD8);
        r[v] = _mm256_castsi256_si128(packed);
        r[v + 1] = _mm256_extracti128_si256(packed, 1);
    }
    const __m256i zero = _mm256_setzero_si256();
    for (int i = 0; i < 4; ++i)
        _mm256_store_si256(reinterpret_cast<__m256i *>(coef + 16 * i), zero);
    columnPassAndStore(r, level, dst, stride);
}

void yuvToBgraAvx2(const uint8_t *y, const uint8_t *u, const uint8_t *v, const uint8_t *a, uint8_t *dst, int width,
                   const InverseColorMatrix &m)
{
    const __m256i ky = _mm256_set1_epi16(m.ky), kr = _mm256_set1_epi16(m.kr), kgu = _mm256_set1_epi16(m.kgu);
    const __m256i kgv = _mm256_set1_epi16(m.kgv), kb = _mm256_set1_epi16(m.kb);
    const __m256i eight = _mm256_set1_epi16(8), sixteen = _mm256_set1_epi16(16), bias = _mm256_set1_epi16(128);
    const __m256i opaque = _mm256_set1_epi16(255);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i yy = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(y + x)));
        // Eight chroma samples, each repeated for its two pixels.
        const __m256i u8 =
            _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(u + x / 2))), bias);
        const __m256i v8 =
            _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + x / 2))), bias);
        // The eight samples sit in the low lane: move 0-3 and 4-7 to the two lanes, then unpacking
        // within each lane doubles every sample in place.
        const __m256i uOrder = _mm256_permute4x64_epi64(u8, 0x50);
        const __m256i vOrder = _mm256_permute4x64_epi64(v8, 0x50);
        const __m256i uu = _mm256_unpacklo_epi16(uOrder, uOrder);
        const __m256i vv = _mm256_unpacklo_epi16(vOrder, vOrder);
        const __m256i aa = a ? _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + x))) : opaque;

        const __m256i yp = _mm256_mulhi_epi16(
            _mm256_slli_epi16(_mm256_max_epi16(_mm256_sub_epi16(yy, sixteen), _mm256_setzero_si256()), 6), ky);
        const __m256i u64 = _mm256_slli_epi16(uu, 6);
        const __m256i v64 = _mm256_slli_epi16(vv, 6);
        const __m256i r = _mm256_srai_epi16(_mm256_adds_epi16(_mm256_adds_epi16(_mm256_mulhi_epi16(v64, kr), yp),
                                                              eight),
                                            4);
        const __m256i g =
            _mm256_srai_epi16(_mm256_adds_epi16(_mm256_subs_epi16(_mm256_subs_epi16(yp, _mm256_mulhi_epi16(u64, kgu)),
                                                                  _mm256_mulhi_epi16(v64, kgv)),
                                                eight),
                              4);
        const __m256i b = _mm256_srai_epi16(
            _mm256_adds_epi16(_mm256_adds_epi16(_mm256_mulhi_epi16(_mm256_slli_epi16(uu, 7), kb), yp), eight), 4);

        const __m256i br = _mm256_packus_epi16(b, r);  // per lane: B x8, R x8
        const __m256i ga = _mm256_packus_epi16(g, aa); // per lane: G x8, A x8
        const __m256i bg = _mm256_unpacklo_epi8(br, ga);
        const __m256i ra = _mm256_unpackhi_epi8(br, ga);
        const __m256i p0 = _mm256_unpacklo_epi16(bg, ra); // pixels 0-3 | 8-11
        const __m256i p1 = _mm256_unpackhi_epi16(bg, ra); // pixels 4-7 | 12-15
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 4 * x), _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 4 * x + 32), _mm256_permute2x128_si256(p0, p1, 0x31));
    }
    if (x < width)
        decoderDspSse41().yuvToBgra(y + x, u + x / 2, v + x / 2, a ? a + x : nullptr, dst + 4 * x, width - x, m);
}

} // namespace

const DecoderDsp &decoderDspAvx2()
{
    static const DecoderDsp table{inverseTransformAvx2, yuvToBgraAvx2};
    return table;
}

} // namespace vmx
