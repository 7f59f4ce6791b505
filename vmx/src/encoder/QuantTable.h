#pragma once

#include <array>
#include <cstdint>

namespace vmx {

// Forward-transform kernels keep each block's coefficients in column order: index 8 * u + v, where u
// is the horizontal and v the vertical frequency. That is the order the row pass produces them in
// vector registers, so no transposition back is needed.
inline constexpr int columnIndex(int naturalIndex) { return (naturalIndex & 7) * 8 + (naturalIndex >> 3); }

// Column-order index of each scan position.
extern const std::array<uint8_t, 64> kScanToColumn;

// The quantiser of one level. q = sign(F) * floor((2|F| + d) / (2d)) equals floor((|F| + bias) / d)
// with bias = floor(d / 2), and that equals hi16(hi16(|F| + bias, multiplier), scale) (unsigned
// 16-bit high products) for every |F| up to 32768; the tests check it exhaustively.
struct alignas(32) QuantTable {
    std::array<uint16_t, 64> divisor; // column order
    // [u][v] for column u, and again [u][8 + v]: one copy per 128-bit half of a vector.
    uint16_t bias[8][16];
    uint16_t multiplier[8][16];
    uint16_t scale[8][16];
};
const QuantTable &quantTable(int level);

// kColumnByteToScan[c][b]: the scan-order bits of the rows v set in byte b of column c.
extern const std::array<std::array<uint64_t, 256>, 8> kColumnByteToScan;

} // namespace vmx
