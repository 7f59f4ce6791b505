/*
 * Transforms and quantises 8 x 8 blocks in plain integer code, the reference that the vector
 * kernels match bit for bit. Each block takes a vertical pass, then a weighted row pass whose
 * results are quantised and stored column by column. A last walk in scan order builds the non-zero
 * mask and the capped values for the AC coder.
 */
#include "common/Tables.h"
#include "encoder/EncoderDsp.h"
#include "encoder/QuantTable.h"

#include <algorithm>
#include <cstdlib>

namespace vmx {

namespace {

// Upper half of a signed 16 x 16-bit product.
constexpr int hi(int a, int k) { return (a * k) >> 16; }
// Sets the lowest bit, so 0 becomes 1 and -2 becomes -1; the vector kernels do the same with an
// OR, and dropping it breaks the match.
constexpr int odd(int a) { return a | 1; }

// Vertical pass over one column of level-shifted samples; every value stays within 16 bits.
void columnPass(const int c[8], int g[8])
{
    const int s07 = c[0] + c[7], d07 = c[0] - c[7];
    const int s16 = c[1] + c[6], d16 = c[1] - c[6];
    const int s25 = c[2] + c[5], d25 = c[2] - c[5];
    const int s34 = c[3] + c[4], d34 = c[3] - c[4];

    const int a = 8 * (s07 + s34), b = 8 * (s16 + s25);
    const int e = 8 * (s07 - s34), f = 8 * (s16 - s25);
    g[0] = a + b;
    g[4] = a - b;
    g[2] = odd(e + hi(f, kTan2));
    g[6] = odd(hi(e, kTan2) - f);

    const int p = 16 * d16, q = 16 * d25;
    const int m = hi(p - q, kCos4);
    const int n = odd(hi(p + q, kCos4));
    const int d7 = 8 * d07, d4 = 8 * d34;
    const int t1 = d4 - m, t2 = d7 - n, t3 = d7 + n, t4 = d4 + m;
    g[1] = t3 + hi(t4, kTan1);
    // Adding t1 back makes the factor 1 + kTan3m1 / 65536.
    g[3] = t2 - (t1 + hi(t1, kTan3m1));
    g[5] = t1 + (t2 + hi(t2, kTan3m1));
    g[7] = hi(t3, kTan1) - t4;
}

int quantise(int f, int d)
{
    // Rounds to nearest with halves away from zero, the same for both signs: f = 15, d = 10 gives
    // 40 / 20 = 2, and f = -15 gives -2.
    const int magnitude = (2 * std::abs(f) + d) / (2 * d);
    return f < 0 ? -magnitude : magnitude;
}

// What the entropy coder sends for a coefficient: 2q + 1 for positive, -2q for negative values.
int valueNumber(int q) { return q > 0 ? 2 * q + 1 : -2 * q; }

void forwardBlock(const uint8_t *src, ptrdiff_t stride, int level, const QuantTable &quant, int16_t *coefs,
                  uint64_t *mask, uint8_t *scanValues)
{
    int g[8][8]; // g[v][column]
    for (int x = 0; x < 8; ++x) {
        int column[8];
        int out[8];
        for (int i = 0; i < 8; ++i)
            column[i] = src[i * stride + x] - level;
        columnPass(column, out);
        for (int v = 0; v < 8; ++v)
            g[v][x] = out[v];
    }
    for (int v = 0; v < 8; ++v) {
        const auto &weights = kRowWeights[kRowClass[v]];
        for (int u = 0; u < 8; ++u) {
            // Half of 65536, so the shift by 16 below rounds to nearest.
            int64_t sum = 32768;
            for (int k = 0; k < 8; ++k)
                sum += weights[u][k] * g[v][k];
            const int f = static_cast<int>(std::clamp<int64_t>(sum >> 16, -32768, 32767));
            const int i = 8 * u + v;
            const int q = quantise(f, quant.divisor[i]);
            // The DC keeps its sign because it is coded as a difference; the others become value
            // numbers, so 3 is stored as 7 and -3 as 6.
            coefs[i] = static_cast<int16_t>(i == 0 ? q : valueNumber(q));
        }
    }
    // Bit 0 stays clear even when the DC is non-zero, so the AC coder counts that slot as a zero.
    uint64_t scan = 0;
    scanValues[0] = 0;
    for (int k = 1; k < 64; ++k) {
        const int16_t value = coefs[kScanToColumn[k]];
        if (value != 0)
            scan |= uint64_t{1} << k;
        scanValues[k] = static_cast<uint8_t>(std::min<int>(value, kCappedValueNumber));
    }
    *mask = scan;
}

} // namespace

void forwardBlocksScalar(const uint8_t *src, ptrdiff_t stride, int count, int level, const QuantTable &quant,
                         int16_t *coefs, uint64_t *masks, uint8_t *scanValues)
{
    for (int b = 0; b < count; ++b)
        forwardBlock(src + 8 * b, stride, level, quant, coefs + 64 * b, masks + b, scanValues + 64 * b);
}

} // namespace vmx
