#pragma once

// The forward transform and quantiser on 16-bit lanes, for Vec128 (one block per call) and Vec256
// (two blocks side by side, one per half). Bit-exact with forwardBlocksScalar. Included only by the
// kernel files; see SimdVector.h for why everything is in an unnamed namespace.

#include "common/Tables.h"
#include "encoder/QuantTable.h"
#include "encoder/SimdVector.h"

namespace vmx {
namespace {

// Row-pass weights as (k, k + 1) pairs for madd: [u][pair][parity][rows v of that parity, 2 weights],
// stored twice for the two halves of a 256-bit vector.
// The weight rows are symmetric for even u and antisymmetric for odd u, so the row pass works on
// sums (even u) or differences (odd u) of columns k and 7 - k and needs weights for k = 0..3 only.
// Even and odd rows are summed apart so that the two 32-bit results interleave back into row order
// with a single blend (see rowPassColumn).
struct alignas(32) RowPairWeights {
    int16_t w[8][2][2][16];
};

constexpr RowPairWeights makeRowPairWeights()
{
    RowPairWeights t{};
    for (int u = 0; u < 8; ++u)
        for (int pair = 0; pair < 2; ++pair)
            for (int parity = 0; parity < 2; ++parity)
                for (int i = 0; i < 4; ++i) {
                    const auto &weights = kRowWeights[kRowClass[2 * i + parity]][u];
                    for (int copy = 0; copy < 16; copy += 8) {
                        t.w[u][pair][parity][copy + 2 * i] = weights[2 * pair];
                        t.w[u][pair][parity][copy + 2 * i + 1] = weights[2 * pair + 1];
                    }
                }
    return t;
}

inline constexpr RowPairWeights kRowPairWeights = makeRowPairWeights();

template <class V> inline void transpose8x8(typename V::T r[8])
{
    using T = typename V::T;
    const T a0 = V::unpacklo16(r[0], r[1]), a1 = V::unpackhi16(r[0], r[1]);
    const T a2 = V::unpacklo16(r[2], r[3]), a3 = V::unpackhi16(r[2], r[3]);
    const T a4 = V::unpacklo16(r[4], r[5]), a5 = V::unpackhi16(r[4], r[5]);
    const T a6 = V::unpacklo16(r[6], r[7]), a7 = V::unpackhi16(r[6], r[7]);
    const T b0 = V::unpacklo32(a0, a2), b1 = V::unpackhi32(a0, a2);
    const T b2 = V::unpacklo32(a1, a3), b3 = V::unpackhi32(a1, a3);
    const T b4 = V::unpacklo32(a4, a6), b5 = V::unpackhi32(a4, a6);
    const T b6 = V::unpacklo32(a5, a7), b7 = V::unpackhi32(a5, a7);
    r[0] = V::unpacklo64(b0, b4);
    r[1] = V::unpackhi64(b0, b4);
    r[2] = V::unpacklo64(b1, b5);
    r[3] = V::unpackhi64(b1, b5);
    r[4] = V::unpacklo64(b2, b6);
    r[5] = V::unpackhi64(b2, b6);
    r[6] = V::unpacklo64(b3, b7);
    r[7] = V::unpackhi64(b3, b7);
}

// In: rows of samples. Out: g[v] = vertical frequency v of every column, as if `level` had been
// taken from every sample first. Only G0 depends on the level (every other output is built from
// differences), so it is taken from G0 alone: 8 samples x 8 = 64 times the level.
template <class V> inline void columnPass(typename V::T c[8], int level)
{
    using T = typename V::T;
    const T one = V::set16(1);
    const T tan1 = V::set16(kTan1), tan2 = V::set16(kTan2), tan3m1 = V::set16(kTan3m1), cos4 = V::set16(kCos4);

    const T s07 = V::add16(c[0], c[7]), d07 = V::sub16(c[0], c[7]);
    const T s16 = V::add16(c[1], c[6]), d16 = V::sub16(c[1], c[6]);
    const T s25 = V::add16(c[2], c[5]), d25 = V::sub16(c[2], c[5]);
    const T s34 = V::add16(c[3], c[4]), d34 = V::sub16(c[3], c[4]);

    const T a = V::template slli16<3>(V::add16(s07, s34));
    const T b = V::template slli16<3>(V::add16(s16, s25));
    const T e = V::template slli16<3>(V::sub16(s07, s34));
    const T f = V::template slli16<3>(V::sub16(s16, s25));
    c[0] = V::sub16(V::add16(a, b), V::set16(static_cast<int16_t>(64 * level)));
    c[4] = V::sub16(a, b);
    c[2] = V::or_(V::add16(e, V::mulhi16(f, tan2)), one);
    c[6] = V::or_(V::sub16(V::mulhi16(e, tan2), f), one);

    const T p = V::template slli16<4>(d16);
    const T q = V::template slli16<4>(d25);
    const T m = V::mulhi16(V::sub16(p, q), cos4);
    const T n = V::or_(V::mulhi16(V::add16(p, q), cos4), one);
    const T d7 = V::template slli16<3>(d07);
    const T d4 = V::template slli16<3>(d34);
    const T t1 = V::sub16(d4, m), t2 = V::sub16(d7, n), t3 = V::add16(d7, n), t4 = V::add16(d4, m);
    c[1] = V::add16(t3, V::mulhi16(t4, tan1));
    c[3] = V::sub16(t2, V::add16(t1, V::mulhi16(t1, tan3m1)));
    c[5] = V::add16(t1, V::add16(t2, V::mulhi16(t2, tan3m1)));
    c[7] = V::sub16(V::mulhi16(t3, tan1), t4);
}

// One output column u of the row pass: F[v][u] for every v, from the column pairs (even: rows 0, 2,
// 4, 6, odd: rows 1, 3, 5, 7) of the sums or differences. Each row's rounded sum fits 16 bits in its
// upper half, so the odd rows' upper halves are already where row order wants them.
template <class V>
inline typename V::T rowPassColumn(int u, typename V::T even01, typename V::T even23, typename V::T odd01,
                                   typename V::T odd23, typename V::T round)
{
    using T = typename V::T;
    const auto &w = kRowPairWeights.w[u];
    const T even = V::add32(V::add32(V::madd(even01, V::loadConstant(w[0][0])),
                                     V::madd(even23, V::loadConstant(w[1][0]))),
                            round);
    const T odd = V::add32(V::add32(V::madd(odd01, V::loadConstant(w[0][1])), V::madd(odd23, V::loadConstant(w[1][1]))),
                           round);
    return V::blendOdd16(V::template srli32<16>(even), odd);
}

// Quantises column u and returns the value numbers (2q + 1, -2q or 0); `dc` receives the signed
// quantised values, of which only lane 0 of column 0, the DC, is kept.
template <class V>
inline typename V::T quantiseColumn(typename V::T f, const QuantTable &quant, int u, typename V::T &dc)
{
    using T = typename V::T;
    const T n = V::add16(V::abs16(f), V::loadConstant(quant.bias[u]));
    const T magnitude = V::mulhiu16(V::mulhiu16(n, V::loadConstant(quant.multiplier[u])),
                                    V::loadConstant(quant.scale[u]));
    dc = V::sign16(magnitude, f);
    return V::sub16(V::template slli16<1>(magnitude), V::cmpgt16(dc, V::zero()));
}

// The scan-order mask straight from the quantised values as bytes: columns u and u + 1 are bytes 0-15
// of columnBytes[u / 2] in each half, so column-order index i is byte i % 16 of vector i / 16, and
// scan chunk c (positions 16c..16c + 15) is gathered from the four vectors by byte shuffles, each
// taking only the bytes it holds (a control byte with its top bit set gives 0). Scan position 0, the
// DC's, gives 0 too. Saturated to signed bytes, the chunks are also the capped value numbers the AC
// coder reads.
struct alignas(32) ScanByteControls {
    int8_t c[4][4][32]; // [scan chunk][source vector][byte], once per 128-bit half
};

constexpr ScanByteControls makeScanByteControls()
{
    ScanByteControls t{};
    for (int chunk = 0; chunk < 4; ++chunk)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 16; ++i) {
                const int column = columnIndex(kScanToNatural[static_cast<size_t>(16 * chunk + i)]);
                const bool held = column / 16 == j && chunk + i > 0;
                const int8_t control = held ? static_cast<int8_t>(column % 16) : int8_t{-128};
                t.c[chunk][j][i] = t.c[chunk][j][16 + i] = control;
            }
    return t;
}

inline constexpr ScanByteControls kScanByteControls = makeScanByteControls();

// Flat blocks have values in column 0 only; their scan values skip the last chunk.
static_assert([] {
    for (int v = 1; v < 8; ++v)
        if (kNaturalToScan[static_cast<size_t>(8 * v)] >= 48)
            return false;
    return true;
}());

// The four scan chunks of each half to that half's block: 64 bytes each.
template <class V> inline void storeScanValues(const typename V::T scan[4], uint8_t *scanValues)
{
    V::storePairs(scanValues, 64, scan[0], scan[1]);
    V::storePairs(scanValues + 32, 64, scan[2], scan[3]);
}

// A block of 64 equal samples (backgrounds and window fills: about half the blocks of a desktop) needs
// no transform. Every difference in the column pass is 0, so each column comes out as
// (64c, 1, 1, -1, 0, t5, 1, t7) for the level-shifted sample c, and as the row weights of every u > 0
// sum to 0, the row pass of equal columns leaves only column u = 0: 128c for the DC, and under it
// values that do not depend on c.
struct alignas(32) FlatBlockColumn {
    int16_t f[16]; // F[v][0] for v = 1..7 (lane 0 is the DC's), once per 128-bit half
};

constexpr FlatBlockColumn makeFlatBlockColumn()
{
    const auto hi = [](int a, int k) { return (a * k) >> 16; };
    const int g[8] = {0, 1, 1, -1, 0, -1 + hi(-1, kTan3m1), 1, hi(1, kTan1)};
    FlatBlockColumn column{};
    for (int v = 1; v < 8; ++v) {
        int sum = 32768;
        for (int k = 0; k < 8; ++k)
            sum += kRowWeights[kRowClass[v]][0][k] * g[v];
        column.f[v] = column.f[8 + v] = static_cast<int16_t>(sum >> 16);
    }
    return column;
}

inline constexpr FlatBlockColumn kFlatBlockColumn = makeFlatBlockColumn();

// Bytes 0 and 1 (the first sample) of each half to every word of it.
alignas(32) inline constexpr int8_t kFirstWord[32] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
                                                      0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};

// Whether the block in every half has 64 equal samples.
template <class V> inline bool allFlat(const typename V::T r[8])
{
    using T = typename V::T;
    const T first = V::shuffleBytes(r[0], V::loadConstant(kFirstWord));
    T differ = V::xor_(r[0], first);
    for (int i = 1; i < 8; ++i)
        differ = V::or_(differ, V::xor_(r[i], first));
    return V::zeroBytes(differ) == 0xffffffffu >> (32 - 16 * V::kHalves);
}

// forwardBlockGroup's output for flat blocks; `first` holds each block's sample in lane 0 of its half.
template <class V>
inline void flatBlockGroup(typename V::T first, int level, const QuantTable &quant, int16_t *coefs, uint64_t *masks,
                           uint8_t *scanValues)
{
    using T = typename V::T;
    const T dc = V::template slli16<7>(V::sub16(first, V::set16(static_cast<int16_t>(level))));
    T signedDc;
    const T column = quantiseColumn<V>(V::blendFirst16(V::loadConstant(kFlatBlockColumn.f), dc), quant, 0, signedDc);
    V::storePairs(coefs, 64, V::blendFirst16(column, signedDc), V::zero());
    for (int u = 2; u < 8; u += 2)
        V::storePairs(coefs + 8 * u, 64, V::zero(), V::zero());
    const T columnBytes = V::packs16(column, V::zero());
    const uint32_t zero = V::zeroBytes(columnBytes);
    for (int h = 0; h < V::kHalves; ++h)
        masks[h] = kColumnByteToScan[0][~(zero >> (16 * h)) & 0xffu] & ~uint64_t{1};
    // Only column 0 has values, which the first source vector of each chunk holds, and none of them
    // is in the last chunk.
    const T scan[4] = {V::shuffleBytes(columnBytes, V::loadConstant(kScanByteControls.c[0][0])),
                       V::shuffleBytes(columnBytes, V::loadConstant(kScanByteControls.c[1][0])),
                       V::shuffleBytes(columnBytes, V::loadConstant(kScanByteControls.c[2][0])), V::zero()};
    storeScanValues<V>(scan, scanValues);
}

// V::kHalves blocks side by side: block h at src + 8h, its coefficients at coefs + 64h, its mask masks[h],
// its scan-order values at scanValues + 64h.
template <class V>
inline void forwardBlockGroup(const uint8_t *src, ptrdiff_t stride, int level, const QuantTable &quant, int16_t *coefs,
                              uint64_t *masks, uint8_t *scanValues)
{
    using T = typename V::T;
    T r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = V::loadBytes(src + i * stride);
    if (allFlat<V>(r)) {
        flatBlockGroup<V>(r[0], level, quant, coefs, masks, scanValues);
        return;
    }
    columnPass<V>(r, level);
    // Rows in the order even then odd frequencies: every column comes out of the transpose with its
    // even rows in lanes 0-3 and its odd rows in lanes 4-7, which the unpacks below take apart.
    T c[8] = {r[0], r[2], r[4], r[6], r[1], r[3], r[5], r[7]};
    transpose8x8<V>(c);

    const T s0 = V::add16(c[0], c[7]), s1 = V::add16(c[1], c[6]), s2 = V::add16(c[2], c[5]), s3 = V::add16(c[3], c[4]);
    const T d0 = V::sub16(c[0], c[7]), d1 = V::sub16(c[1], c[6]), d2 = V::sub16(c[2], c[5]), d3 = V::sub16(c[3], c[4]);
    const T sEven01 = V::unpacklo16(s0, s1), sOdd01 = V::unpackhi16(s0, s1);
    const T sEven23 = V::unpacklo16(s2, s3), sOdd23 = V::unpackhi16(s2, s3);
    const T dEven01 = V::unpacklo16(d0, d1), dOdd01 = V::unpackhi16(d0, d1);
    const T dEven23 = V::unpacklo16(d2, d3), dOdd23 = V::unpackhi16(d2, d3);
    const T round = V::set32(32768);

    T q[8];
    T signedFirst;
    T signedOther;
    for (int u = 0; u < 8; u += 2) {
        q[u] = quantiseColumn<V>(rowPassColumn<V>(u, sEven01, sEven23, sOdd01, sOdd23, round), quant, u,
                                 u == 0 ? signedFirst : signedOther);
        q[u + 1] = quantiseColumn<V>(rowPassColumn<V>(u + 1, dEven01, dEven23, dOdd01, dOdd23, round), quant, u + 1,
                                     signedOther);
    }
    q[0] = V::blendFirst16(q[0], signedFirst);
    T columnBytes[4];
    for (int u = 0; u < 8; u += 2) {
        V::storePairs(coefs + 8 * u, 64, q[u], q[u + 1]);
        // Saturating to bytes keeps zero and non-zero apart.
        columnBytes[u / 2] = V::packs16(q[u], q[u + 1]);
    }
    uint64_t zero[V::kHalves] = {};
    T scan[4];
    for (int chunk = 0; chunk < 4; ++chunk) {
        const auto &control = kScanByteControls.c[chunk];
        scan[chunk] = V::shuffleBytes(columnBytes[0], V::loadConstant(control[0]));
        for (int j = 1; j < 4; ++j)
            scan[chunk] = V::or_(scan[chunk], V::shuffleBytes(columnBytes[j], V::loadConstant(control[j])));
        const uint32_t bits = V::zeroBytes(scan[chunk]);
        for (int h = 0; h < V::kHalves; ++h)
            zero[h] |= uint64_t{(bits >> (16 * h)) & 0xffffu} << (16 * chunk);
    }
    for (int h = 0; h < V::kHalves; ++h)
        masks[h] = ~zero[h] & ~uint64_t{1};
    storeScanValues<V>(scan, scanValues);
}

} // namespace
} // namespace vmx
