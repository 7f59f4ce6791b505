/*
 * Holds the portable kernels that turn coefficients into pixels and samples into B, G, R, A bytes,
 * plus the selector that hands the decoder a kernel table for a CPU path. The inverse transform
 * runs a weighted row pass in 32 bits, then a column pass in saturating 16-bit steps. Because
 * those steps saturate and truncate, the order of operations is part of the result and can't be
 * rearranged freely.
 */
#include "decoder/DecoderDsp.h"

#include <cstring>

#include "decoder/Fixed16.h"

namespace vmx {

using namespace fixed16;

namespace scalar {

void inverseTransform(int16_t *coef, const uint16_t *divisors, int level, uint8_t *dst, ptrdiff_t stride)
{
    int16_t rows[8][8];
    for (int v = 0; v < 8; ++v) {
        int16_t x[8];
        // The product is cut to 16 bits before the shift: 3000 * 16 = 48000 wraps to -17536, which
        // gives -1096.
        for (int u = 0; u < 8; ++u)
            x[u] = static_cast<int16_t>(wrap(int32_t(coef[8 * v + u]) * divisors[8 * v + u]) >> 4);
        const auto &weights = kRowWeights[kRowClass[v]];
        for (int j = 0; j < 8; ++j) {
            // The sum is taken modulo 2^32, as a 32-bit multiply-add does.
            uint32_t sum = 1024;
            for (int u = 0; u < 8; ++u)
                sum += static_cast<uint32_t>(int32_t(x[u]) * weights[u][j]);
            // The initial 1024 is half of 2^11, so the shift rounds to nearest: a weighted sum of
            // 3000 becomes 4024 >> 11 = 1.
            rows[v][j] = sat(static_cast<int32_t>(sum) >> 11);
        }
    }
    // Done once the row pass has read everything; callers rely on a zeroed block for the next
    // coefficients.
    std::memset(coef, 0, 64 * sizeof(int16_t));

    for (int j = 0; j < 8; ++j) {
        const int16_t r0 = rows[0][j], r1 = rows[1][j], r2 = rows[2][j], r3 = rows[3][j];
        const int16_t r4 = rows[4][j], r5 = rows[5][j], r6 = rows[6][j], r7 = rows[7][j];
        // Adding the operand back to hi(x, k) multiplies by 1 + k / 65536, which reaches factors a
        // signed 16-bit constant can't express alone.
        const int16_t a5 = add(hi(r5, kTan3m1), r5);
        const int16_t a3 = add(hi(r3, kTan3m1), r3);
        const int16_t o1 = add(a5, r3);
        const int16_t o2 = sub(r5, a3);
        const int16_t c = add(hi(r7, kTan1), r1);
        const int16_t d = sub(hi(r1, kTan1), r7);
        const int16_t p0 = add(add(o1, c), 1);
        const int16_t p3 = add(d, o2);
        const int16_t q = sub(c, o1);
        const int16_t e = add(sub(d, o2), 1);
        const int16_t g = add(q, e);
        const int16_t p1 = odd(add(g, hi(g, kCos4m1)));
        const int16_t h = sub(q, e);
        const int16_t p2 = odd(add(hi(h, kCos4m1), h));
        const int16_t t = add(hi(r6, kTan2), r2);
        const int16_t w = sub(hi(r2, kTan2), r6);
        const int16_t s04 = add(r0, r4);
        const int16_t d04 = sub(r0, r4);
        // The 32 and 31 are rounding offsets for the final >> 6. With r0 = 100 and the other rows
        // zero, e0 is 132 and e3 is 131, and both give 2.
        const int16_t e0 = add(add(s04, t), 32);
        const int16_t e3 = add(sub(s04, t), 31);
        const int16_t e1 = add(add(d04, w), 32);
        const int16_t e2 = add(sub(d04, w), 31);
        // Outputs i and 7 - i share one even and one odd term, added for the upper half and
        // subtracted for the lower.
        const int16_t out[8] = {
            static_cast<int16_t>(add(p0, e0) >> 6), static_cast<int16_t>(add(e1, p1) >> 6),
            static_cast<int16_t>(add(e2, p2) >> 6), static_cast<int16_t>(add(p3, e3) >> 6),
            static_cast<int16_t>(sub(e3, p3) >> 6), static_cast<int16_t>(sub(e2, p2) >> 6),
            static_cast<int16_t>(sub(e1, p1) >> 6), static_cast<int16_t>(sub(e0, p0) >> 6),
        };
        for (int i = 0; i < 8; ++i)
            dst[i * stride + j] = clip8(add(out[i], static_cast<int16_t>(level)));
    }
}

void yuvToBgra(const uint8_t *y, const uint8_t *u, const uint8_t *v, const uint8_t *a, uint8_t *dst, int width,
               const InverseColorMatrix &m)
{
    for (int x = 0; x < width; ++x) {
        const int luma = y[x] - 16;
        // Luma below 16 counts as black. The scaling stays within 16 bits: 235 gives 219 * 64 =
        // 14016.
        const int16_t yp = hi(static_cast<int16_t>((luma > 0 ? luma : 0) * 64), m.ky);
        const auto cb = static_cast<int16_t>(u[x >> 1] - 128);
        const auto cr = static_cast<int16_t>(v[x >> 1] - 128);
        // Sums carry four fraction bits, so the 8 rounds the later >> 4.
        const int16_t r = add(add(hi(static_cast<int16_t>(cr * 64), m.kr), yp), 8);
        const int16_t g = add(sub(sub(yp, hi(static_cast<int16_t>(cb * 64), m.kgu)),
                                  hi(static_cast<int16_t>(cr * 64), m.kgv)),
                              8);
        // Blue scales by 128 instead of 64, so m.kb weighs twice as much per unit as the other
        // chroma constants.
        const int16_t b = add(add(hi(static_cast<int16_t>(cb * 128), m.kb), yp), 8);
        dst[4 * x + 0] = clip8(b >> 4);
        dst[4 * x + 1] = clip8(g >> 4);
        dst[4 * x + 2] = clip8(r >> 4);
        dst[4 * x + 3] = a ? a[x] : 255;
    }
}

} // namespace scalar

const DecoderDsp &decoderDsp(CpuPath path)
{
    static const DecoderDsp reference{scalar::inverseTransform, scalar::yuvToBgra};
    switch (path) {
    case CpuPath::Avx2:
        return decoderDspAvx2();
    case CpuPath::Sse41:
        return decoderDspSse41();
    case CpuPath::Scalar:
        // Leaves the switch for the portable table, which also serves any value not listed.
        break;
    }
    return reference;
}

} // namespace vmx
