#include "common/CpuFeatures.h"
#include "decoder/DecoderDsp.h"
#include "decoder/SimdKernels.h"

// The run-time CPU check must cover everything this file is compiled with.
static_assert(vmx::compiledWithin(vmx::compiledFeatures(), vmx::kSse41PathFeatures));

namespace vmx {

namespace {

// Row-pass weights arranged for pmaddwd: for class c, coefficient pair p (u = 2p, 2p + 1) and output
// half h (j = 4h .. 4h + 3), four (M[c][2p][j], M[c][2p + 1][j]) pairs.
// Built at compile time: code of this file must not run before the CPU check has chosen it, and a
// table built at load would run here on every CPU.
struct PairWeights {
    alignas(16) int16_t w[4][4][2][8];
};
constexpr PairWeights pairWeights = [] {
    PairWeights table{};
    for (int c = 0; c < 4; ++c)
        for (int p = 0; p < 4; ++p)
            for (int h = 0; h < 2; ++h)
                for (int j = 0; j < 4; ++j) {
                    table.w[c][p][h][2 * j] = kRowWeights[c][2 * p][4 * h + j];
                    table.w[c][p][h][2 * j + 1] = kRowWeights[c][2 * p + 1][4 * h + j];
                }
    return table;
}();

void inverseTransformSse41(int16_t *coef, const uint16_t *divisors, int level, uint8_t *dst, ptrdiff_t stride)
{
    const __m128i rounding = _mm_set1_epi32(1024);
    __m128i r[8];
    for (int v = 0; v < 8; ++v) {
        // An aligned load: coef must lie on a 16-byte boundary.
        const __m128i raw = _mm_load_si128(reinterpret_cast<const __m128i *>(coef + 8 * v));
        // An all-zero row stays zero through the row pass: (0 + 1024) >> 11 = 0.
        if (_mm_testz_si128(raw, raw)) {
            r[v] = _mm_setzero_si128();
            continue;
        }
        const __m128i x = dequantRow(coef + 8 * v, divisors + 8 * v);
        const auto &w = pairWeights.w[kRowClass[v]];
        __m128i lo = rounding, hi = rounding;
        // Each shuffle repeats one coefficient pair in all four 32-bit lanes; 0x55, for example,
        // repeats coefficients 2 and 3.
        const __m128i x0 = _mm_shuffle_epi32(x, 0x00), x1 = _mm_shuffle_epi32(x, 0x55);
        const __m128i x2 = _mm_shuffle_epi32(x, 0xAA), x3 = _mm_shuffle_epi32(x, 0xFF);
        const auto weight = [&](int p, int h) { return _mm_load_si128(reinterpret_cast<const __m128i *>(w[p][h])); };
        // Each multiply-add yields one pair's share of four outputs, lo for 0 to 3 and hi for 4 to
        // 7. The additions wrap modulo 2^32, like the unsigned sum in the scalar kernel.
        lo = _mm_add_epi32(lo, _mm_madd_epi16(x0, weight(0, 0)));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(x0, weight(0, 1)));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(x1, weight(1, 0)));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(x1, weight(1, 1)));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(x2, weight(2, 0)));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(x2, weight(2, 1)));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(x3, weight(3, 0)));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(x3, weight(3, 1)));
        // Packing saturates to 16 bits, as sat() does in the scalar kernel.
        r[v] = _mm_packs_epi32(_mm_srai_epi32(lo, 11), _mm_srai_epi32(hi, 11));
    }
    // Must follow the loop, which still reads later rows from coef.
    clearBlock(coef);
    columnPassAndStore(r, level, dst, stride);
}

void yuvToBgraSse41(const uint8_t *y, const uint8_t *u, const uint8_t *v, const uint8_t *a, uint8_t *dst, int width,
                    const InverseColorMatrix &matrix)
{
    const ColourConstants k(matrix);
    int x = 0;
    for (; x + 8 <= width; x += 8)
        convertAt(y, u, v, a, dst, x, k);
    // Here x is a multiple of 8, so x / 2 is the matching chroma sample. A width of 1924 leaves 4
    // pixels.
    if (x < width)
        scalar::yuvToBgra(y + x, u + x / 2, v + x / 2, a ? a + x : nullptr, dst + 4 * x, width - x, matrix);
}

} // namespace

const DecoderDsp &decoderDspSse41()
{
    static const DecoderDsp table{inverseTransformSse41, yuvToBgraSse41};
    return table;
}

} // namespace vmx
