/*
 * Holds the quantiser and colour constants and the lookups over them. A quality becomes a level,
 * and the level selects a divisor table built from the base matrix and that level's multiplier.
 */
#include "common/Tables.h"

namespace vmx {

const std::array<uint8_t, 64> kBaseMatrix = {
    16, 16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
};

const std::array<uint8_t, kLevelCount> kLevelMultiplier = {
    1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 52, 56, 64,
};

int levelForQuality(int quality)
{
    // Multipliers ascend, so the first match is the finest level not above the requested quality:
    // 89 needs at least 11, finds 12 at level 9 and so codes at 88.
    for (int level = 0; level < kLevelCount; ++level) {
        if (kLevelMultiplier[level] >= 100 - quality)
            return level;
    }
    return 0;
}

int qualityOfLevel(int level) { return 100 - kLevelMultiplier[level]; }

const Divisors &divisorsForLevel(int level)
{
    // Built once, on the first call. DC keeps the same divisor at every level; the largest AC
    // product, 83 * 64 = 5312, fits 16 bits.
    static const std::array<Divisors, kLevelCount> table = [] {
        std::array<Divisors, kLevelCount> all{};
        for (int l = 0; l < kLevelCount; ++l) {
            all[l][0] = kDcDivisor;
            for (int k = 1; k < 64; ++k)
                all[l][k] = static_cast<uint16_t>(kBaseMatrix[k] * kLevelMultiplier[l]);
        }
        return all;
    }();
    // The index is unchecked: level must be 0 to 24.
    return table[level];
}

namespace {
constexpr ForwardColorMatrix kForward601{66, 129, 25, -38, -74, 112, 112, -94, -18};
constexpr ForwardColorMatrix kForward709{47, 157, 16, -26, -86, 112, 112, -102, -10};
constexpr InverseColorMatrix kInverse601{19077, 26149, 6419, 13320, 16525};
constexpr InverseColorMatrix kInverse709{19077, 29372, 3494, 8731, 17305};
} // namespace

const ForwardColorMatrix &forwardColorMatrix(int matrix) { return matrix == 709 ? kForward709 : kForward601; }
const InverseColorMatrix &inverseColorMatrix(int matrix) { return matrix == 709 ? kInverse709 : kInverse601; }

} // namespace vmx
