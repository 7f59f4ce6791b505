#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vmx {

// Zig-zag scan: the natural index (8 * vertical frequency + horizontal frequency) at each scan position.
inline constexpr std::array<uint8_t, 64> kScanToNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};
// The scan position of each natural index.
inline constexpr std::array<uint8_t, 64> kNaturalToScan = [] {
    std::array<uint8_t, 64> inverse{};
    for (int k = 0; k < 64; ++k)
        inverse[kScanToNatural[static_cast<size_t>(k)]] = static_cast<uint8_t>(k);
    return inverse;
}();

// Quantisation matrix before scaling, natural order.
extern const std::array<uint8_t, 64> kBaseMatrix;

inline constexpr int kLevelCount = 25;
// Multiplier of each quantisation level; the level's quality is 100 - multiplier.
extern const std::array<uint8_t, kLevelCount> kLevelMultiplier;

inline constexpr int kDcDivisor = 16;
inline constexpr int kMaxQuality = 99;

// The level for a quality value: the first level whose multiplier is at least 100 - quality, i.e.
// the quality rounded down to a listed one. Qualities below the coarsest level (36) get level 0.
int levelForQuality(int quality);
// The listed quality of a level (100 - multiplier).
int qualityOfLevel(int level);

// Quantiser divisors (encoder) and dequantiser multipliers (decoder) of a level, natural order.
using Divisors = std::array<uint16_t, 64>;
const Divisors &divisorsForLevel(int level);

// Row-pass weights of the 8x8 transform: kRowWeights[class][u][k] (u: frequency, k: sample); the
// class of coefficient row v is kRowClass[v]. Each class's matrix repeats seven constants A..G in a
// fixed sign pattern.
using RowWeights = std::array<std::array<std::array<int16_t, 8>, 8>, 4>;
inline constexpr RowWeights kRowWeights = [] {
    constexpr int16_t constants[4][7] = {
        {16384, 22725, 21407, 19266, 12873, 8867, 4520},
        {22725, 31521, 29692, 26722, 17855, 12299, 6270},
        {21407, 29692, 27969, 25172, 16819, 11585, 5906},
        {19266, 26722, 25172, 22654, 15137, 10426, 5315},
    };
    // 1..7 pick A..G, negative entries negate it.
    constexpr int8_t pattern[8][8] = {
        {1, 1, 1, 1, 1, 1, 1, 1},     {2, 4, 5, 7, -7, -5, -4, -2}, {3, 6, -6, -3, -3, -6, 6, 3},
        {4, -7, -2, -5, 5, 2, 7, -4}, {1, -1, -1, 1, 1, -1, -1, 1}, {5, -2, 7, 4, -4, -7, 2, -5},
        {6, -3, 3, -6, -6, 3, -3, 6}, {7, -5, 4, -2, 2, -4, 5, -7},
    };
    RowWeights w{};
    for (int c = 0; c < 4; ++c)
        for (int u = 0; u < 8; ++u)
            for (int k = 0; k < 8; ++k) {
                const int p = pattern[u][k];
                const int value = constants[c][(p > 0 ? p : -p) - 1];
                w[c][u][k] = static_cast<int16_t>(p > 0 ? value : -value);
            }
    return w;
}();
inline constexpr std::array<uint8_t, 8> kRowClass = {0, 1, 2, 3, 0, 3, 2, 1};

// Fixed-point constants of the column pass (units of 2^-16).
inline constexpr int16_t kTan1 = 13036;    // tan(pi/16)
inline constexpr int16_t kTan3m1 = -21746; // tan(3pi/16) - 1
inline constexpr int16_t kTan2 = 27146;    // tan(pi/8)
inline constexpr int16_t kCos4m1 = -19195; // cos(pi/4) - 1
inline constexpr int16_t kCos4 = 23170;    // cos(pi/4)

// RGB -> limited-range YUV weights (encoder), in units of 1/256.
struct ForwardColorMatrix {
    int yr, yg, yb, ur, ug, ub, vr, vg, vb;
};
// Limited-range YUV -> RGB constants (decoder): used as high halves of 16-bit products.
struct InverseColorMatrix {
    int16_t ky, kr, kgu, kgv, kb;
};
const ForwardColorMatrix &forwardColorMatrix(int matrix); // matrix: 601 or 709
const InverseColorMatrix &inverseColorMatrix(int matrix);

// Frame header.
inline constexpr uint8_t kFormatProgressive = 1;
inline constexpr uint8_t kFormatInterlaced = 2;
inline constexpr uint8_t kFormatExtended = 3;
inline constexpr int kShortHeaderBytes = 3;
inline constexpr int kExtendedHeaderBytes = 5;
inline constexpr int kMinFrameBytes = 5;
inline constexpr int kMaxDcShift = 3;

} // namespace vmx
