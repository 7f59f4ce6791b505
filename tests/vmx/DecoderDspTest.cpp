// The decoder kernels: the plain reference against a worked block, and every SIMD version against
// the reference, bit for bit, including inputs only damaged streams produce.
#include <gtest/gtest.h>

#include <vmx/Cpu.h>

#include <array>
#include <cstring>
#include <random>

#include "common/Tables.h"
#include "decoder/DecoderDsp.h"
#include "tests/vmx/VmxVectors.h"

namespace {

using vmx::DecoderDsp;

// The versions to compare with the reference, named for failure messages. On a CPU with only the
// scalar path the list is empty, and the SIMD tests pass without comparing anything.
std::vector<std::pair<const char *, const DecoderDsp *>> simdTables()
{
    std::vector<std::pair<const char *, const DecoderDsp *>> tables;
    for (vmx::CpuPath path : vmxtest::availablePaths())
        if (path != vmx::CpuPath::Scalar)
            tables.emplace_back(vmx::cpuPathName(path), &vmx::decoderDsp(path));
    return tables;
}

// A luma block of a real picture at quality 80, DC precision 3: coefficients as decoded (natural
// order, DC already scaled back) and the samples the transform must give.
TEST(DecoderDsp, ReferenceTransformReproducesAWorkedBlock)
{
    // The 48 values not listed are zero. The DC of 48 sets the mean: 128 + 48 / 8 = 134, which is
    // the average of the 64 expected samples.
    alignas(32) int16_t coef[64] = {48, -14, 0, 8, -8, 4, 0, -1, -3, -1, 0, 1, -1, 0, 0, 0};
    const uint8_t expected[64] = {
        82,  89,  85,  76,  94,  239, 235, 88,  84,  90,  87,  79,  96,  238, 235, 91,  89,  93,  91,  85,  99,  237,
        235, 96,  94,  97,  96,  93,  103, 235, 235, 102, 100, 101, 102, 102, 108, 233, 234, 109, 106, 104, 107, 110,
        112, 231, 234, 116, 110, 107, 111, 116, 115, 229, 234, 121, 112, 109, 114, 119, 117, 228, 233, 124,
    };
    const vmx::Divisors &divisors = vmx::divisorsForLevel(vmx::levelForQuality(80));
    for (vmx::CpuPath path : vmxtest::availablePaths()) {
        alignas(32) int16_t block[64];
        // The transform clears its input, so each path needs a fresh copy.
        std::memcpy(block, coef, sizeof block);
        uint8_t out[64];
        vmx::decoderDsp(path).inverseTransform(block, divisors.data(), 128, out, 8);
        EXPECT_EQ(0, std::memcmp(out, expected, 64)) << vmx::cpuPathName(path);
        for (int16_t c : block)
            ASSERT_EQ(c, 0) << "coefficients must be cleared for the next block";
    }
}

TEST(DecoderDsp, SimdTransformsMatchTheReference)
{
    // A fixed seed repeats the same inputs on each run. The sequence runs on from one table to the
    // next, so a failing round depends on the tables before it.
    std::mt19937 random(7);
    // Coefficient sources: realistic sparse blocks, then anything a damaged stream can hold.
    const auto sparse = [&](int16_t *c) {
        std::memset(c, 0, 128);
        // DC spans -2048 to 2047. Up to 11 AC values from -30 to 30 follow, at scan positions 1 to
        // 63, so they cannot overwrite the DC; two may land on the same position.
        c[0] = static_cast<int16_t>(static_cast<int>(random() % 4096) - 2048);
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            c[vmx::kScanToNatural[1 + random() % 63]] = static_cast<int16_t>(static_cast<int>(random() % 61) - 30);
    };
    const auto hostile = [&](int16_t *c) {
        // About a quarter of the values are the int16 extremes, where sums and products overflow
        // or saturate first; the rest are the low 16 bits of a random number.
        for (int i = 0; i < 64; ++i)
            c[i] = static_cast<int16_t>(random() % 4 == 0 ? (random() & 1 ? 32767 : -32768)
                                                          : static_cast<int>(random()));
    };
    std::array<uint16_t, 64> oddDivisors{};
    for (const auto &[name, dsp] : simdTables()) {
        for (int round = 0; round < 20000; ++round) {
            alignas(32) int16_t reference[64];
            if (round % 2)
                hostile(reference);
            else
                sparse(reference);
            const uint16_t *divisors = vmx::divisorsForLevel(static_cast<int>(random() % vmx::kLevelCount)).data();
            // Every seventh round uses arbitrary 16-bit divisors instead of a level's own. The
            // periods 2, 3 and 7 share no factor, so 42 rounds cover each mix of coefficient
            // source, level offset and divisor kind.
            if (round % 7 == 0) {
                for (uint16_t &d : oddDivisors)
                    d = static_cast<uint16_t>(random());
                divisors = oddDivisors.data();
            }
            const int level = round % 3 ? 128 : 0;
            alignas(32) int16_t copy[64];
            // Copied before the reference runs, because that call uses up its input.
            std::memcpy(copy, reference, sizeof copy);
            // Eight rows of 24 bytes with the block in columns 8 to 15. The 8 bytes on either side
            // keep 0xA5 in both buffers, so the comparison also catches a store outside the block.
            uint8_t expected[8 * 24], actual[8 * 24];
            std::memset(expected, 0xA5, sizeof expected);
            std::memset(actual, 0xA5, sizeof actual);
            vmx::scalar::inverseTransform(reference, divisors, level, expected + 8, 24);
            dsp->inverseTransform(copy, divisors, level, actual + 8, 24);
            ASSERT_EQ(0, std::memcmp(expected, actual, sizeof actual)) << name << " round " << round;
            for (int16_t c : copy)
                ASSERT_EQ(c, 0) << name;
        }
    }
}

TEST(DecoderDsp, SimdColourConversionMatchesTheReference)
{
    std::mt19937 random(11);
    for (const auto &[name, dsp] : simdTables()) {
        // Odd multiples of 2 exercise every tail length of the 8- and 16-pixel loops.
        for (int width : {2, 6, 8, 14, 16, 18, 30, 32, 46, 64, 102}) {
            for (int matrix : {601, 709}) {
                for (bool withAlpha : {false, true}) {
                    // Two neighbouring pixels share one U and one V sample, so the chroma rows are
                    // half as long and widths must be even.
                    std::vector<uint8_t> y(static_cast<size_t>(width)), u(static_cast<size_t>(width / 2)),
                        v(static_cast<size_t>(width / 2)), a(static_cast<size_t>(width));
                    for (auto *plane : {&y, &u, &v, &a})
                        for (uint8_t &s : *plane)
                            s = static_cast<uint8_t>(random());
                    // Extremes where saturation and clipping decide.
                    y[0] = 0;
                    u[0] = 0;
                    v[0] = 255;
                    y[width - 1] = 255;
                    // Eight spare bytes after the row hold 0xA5 in both vectors, so a tail loop
                    // that writes past the width fails the comparison.
                    std::vector<uint8_t> expected(static_cast<size_t>(4 * width + 8), 0xA5), actual = expected;
                    const vmx::InverseColorMatrix &m = vmx::inverseColorMatrix(matrix);
                    // A null alpha row asks for opaque output.
                    const uint8_t *alpha = withAlpha ? a.data() : nullptr;
                    vmx::scalar::yuvToBgra(y.data(), u.data(), v.data(), alpha, expected.data(), width, m);
                    dsp->yuvToBgra(y.data(), u.data(), v.data(), alpha, actual.data(), width, m);
                    ASSERT_EQ(expected, actual) << name << " width " << width << " matrix " << matrix;
                }
            }
        }
        // Every luma value against every chroma pair value, 256 pixels per row.
        std::vector<uint8_t> y(256), u(128), v(128), expected(1024), actual(1024);
        for (int i = 0; i < 256; ++i)
            y[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        // Cb takes 86 values, 0 to 255 in steps of 3. Cr rises along the row together with luma:
        // pixels 100 and 101 share v[50] = 100.
        for (int cb = 0; cb < 256; cb += 3) {
            for (int i = 0; i < 128; ++i) {
                u[static_cast<size_t>(i)] = static_cast<uint8_t>(cb);
                v[static_cast<size_t>(i)] = static_cast<uint8_t>(2 * i);
            }
            vmx::scalar::yuvToBgra(y.data(), u.data(), v.data(), nullptr, expected.data(), 256,
                                   vmx::inverseColorMatrix(709));
            dsp->yuvToBgra(y.data(), u.data(), v.data(), nullptr, actual.data(), 256, vmx::inverseColorMatrix(709));
            ASSERT_EQ(expected, actual) << name << " cb " << cb;
        }
    }
}

TEST(DecoderDsp, ReferenceColourConversionOfAWorkedPixel)
{
    // Orange 230, 120, 30 codes as Y, U, V = 139, 72, 182 and comes back as 229, 121, 30.
    const uint8_t y[2] = {139, 139}, u[1] = {72}, v[1] = {182};
    // The smallest row is two pixels, since they share the chroma pair. By hand, 1.164 x (139 -
    // 16) = 143.2, and adding 1.596 x (182 - 128) = 86.2 gives red 229. Bytes are stored in the
    // order B, G, R, A.
    uint8_t out[8];
    vmx::scalar::yuvToBgra(y, u, v, nullptr, out, 2, vmx::inverseColorMatrix(601));
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(out[1], 121);
    EXPECT_EQ(out[2], 229);
    EXPECT_EQ(out[3], 255);
}

} // namespace
