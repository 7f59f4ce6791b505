/*
 * Precomputes the lookup tables that let the encoder quantise without dividing and turn
 * column-order coefficients back into scan order. Each level's divisors become bias, multiplier
 * and scale triples, built once for all levels and then handed out by reference.
 */
#include "encoder/QuantTable.h"

#include "common/Tables.h"

#include <bit>

namespace vmx {

const std::array<uint8_t, 64> kScanToColumn = [] {
    std::array<uint8_t, 64> table{};
    for (int k = 0; k < 64; ++k)
        table[k] = static_cast<uint8_t>(columnIndex(kScanToNatural[k]));
    return table;
}();

namespace {

QuantTable makeQuantTable(int level)
{
    const Divisors &natural = divisorsForLevel(level);
    QuantTable table{};
    for (int n = 0; n < 64; ++n) {
        const int u = n & 7;
        const int v = n >> 3;
        // Natural index 10 gives u = 2, v = 1, so its divisor is stored at column index 17.
        const uint32_t d = natural[n];
        const int log2 = static_cast<int>(std::bit_width(d)) - 1;
        uint16_t multiplier = 0;
        uint16_t scale = 0;
        if (std::has_single_bit(d)) {
            // 2^16 / d does not fit: halve first, then shift by the rest.
            multiplier = 1u << 15;
            // For d = 16 this is 8192: the first product halves, the second divides by 8. It fits
            // 16 bits only when d is at least 4.
            scale = static_cast<uint16_t>(1u << (17 - log2));
        } else {
            // Rounded up so exact multiples survive truncation: with d = 24, 120 * 43691 >> 16 is
            // 80, then 5; 43690 would end at 4.
            multiplier = static_cast<uint16_t>(((1u << (16 + log2)) + d - 1) / d);
            scale = static_cast<uint16_t>(1u << (16 - log2));
        }
        table.divisor[columnIndex(n)] = static_cast<uint16_t>(d);
        for (int copy = 0; copy < 16; copy += 8) {
            table.bias[u][copy + v] = static_cast<uint16_t>(d / 2);
            table.multiplier[u][copy + v] = multiplier;
            table.scale[u][copy + v] = scale;
        }
    }
    return table;
}

const std::array<QuantTable, kLevelCount> kQuantTables = [] {
    std::array<QuantTable, kLevelCount> tables{};
    for (int level = 0; level < kLevelCount; ++level)
        tables[level] = makeQuantTable(level);
    return tables;
}();

} // namespace

const std::array<std::array<uint64_t, 256>, 8> kColumnByteToScan = [] {
    std::array<std::array<uint64_t, 256>, 8> table{};
    for (int k = 0; k < 64; ++k) {
        const int v = kScanToNatural[k] >> 3;
        const int c = kScanToNatural[k] & 7;
        // Entries hold disjoint bits per column, so ORing eight lookups yields a whole block's
        // scan mask.
        for (int b = 0; b < 256; ++b)
            if (b & (1 << v))
                table[c][b] |= uint64_t{1} << k;
    }
    return table;
}();

// The level is not range-checked; it must lie in [0, kLevelCount).
const QuantTable &quantTable(int level) { return kQuantTables[level]; }

} // namespace vmx
