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
        const int i = columnIndex(n);
        const uint32_t d = natural[n];
        const int log2 = std::bit_width(d) - 1;
        table.divisor[i] = static_cast<uint16_t>(d);
        table.bias[i] = static_cast<uint16_t>(d / 2);
        if (std::has_single_bit(d)) {
            // 2^16 / d does not fit: halve first, then shift by the rest.
            table.multiplier[i] = 1u << 15;
            table.scale[i] = static_cast<uint16_t>(1u << (17 - log2));
        } else {
            table.multiplier[i] = static_cast<uint16_t>(((1u << (16 + log2)) + d - 1) / d);
            table.scale[i] = static_cast<uint16_t>(1u << (16 - log2));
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
        for (int b = 0; b < 256; ++b)
            if (b & (1 << v))
                table[c][b] |= uint64_t{1} << k;
    }
    return table;
}();

const QuantTable &quantTable(int level) { return kQuantTables[level]; }

} // namespace vmx
