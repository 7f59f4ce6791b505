// Each SIMD kernel of the encoder against the plain one, on content chosen to reach the extremes of
// the 16-bit arithmetic, and the quantiser's reciprocal method against the division it replaces.
#include <gtest/gtest.h>

#include "common/Tables.h"
#include "encoder/BitWriter.h"
#include "encoder/EncoderDsp.h"
#include "encoder/QuantTable.h"
#include "tests/vmx/VmxVectors.h"

#include <random>
#include <set>
#include <utility>

namespace {

std::vector<vmx::CpuPath> simdPaths()
{
    std::vector<vmx::CpuPath> paths = vmxtest::availablePaths();
    paths.erase(paths.begin()); // scalar
    return paths;
}

// Every divisor of every level, every magnitude a 16-bit coefficient can have.
TEST(EncoderQuantiser, ReciprocalEqualsRoundedDivisionForEveryDivisor)
{
    std::set<uint32_t> checked;
    for (int level = 0; level < vmx::kLevelCount; ++level) {
        const vmx::QuantTable &q = vmx::quantTable(level);
        for (int i = 0; i < 64; ++i) {
            const uint32_t d = q.divisor[i];
            const int u = i / 8, v = i % 8; // column order
            if (!checked.insert(d).second)
                continue;
            for (uint32_t magnitude = 0; magnitude <= 32768; ++magnitude) {
                const uint32_t n = (magnitude + q.bias[u][v]) & 0xffff;
                const uint32_t viaReciprocal = (((n * q.multiplier[u][v]) >> 16) * q.scale[u][v]) >> 16;
                const uint32_t expected = (2 * magnitude + d) / (2 * d);
                ASSERT_EQ(viaReciprocal, expected) << "divisor " << d << " magnitude " << magnitude;
            }
        }
    }
    EXPECT_EQ(checked.size(), 345u);
}

// Blocks of 8x8 samples: random, flat at both ends, and the patterns with the largest transforms.
std::vector<uint8_t> testBlocks(int count, std::mt19937 &rng)
{
    const int stride = 8 * count;
    std::vector<uint8_t> samples(static_cast<size_t>(stride) * 8);
    for (int b = 0; b < count; ++b)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t value = 0;
                switch (b % 8) {
                case 0:
                    value = static_cast<uint8_t>(rng());
                    break;
                case 1:
                    value = 255;
                    break;
                case 2:
                    value = 0;
                    break;
                case 3:
                    value = (x + y) % 2 ? 255 : 0;
                    break;
                case 4:
                    value = x < 4 ? 255 : 0;
                    break;
                case 5:
                    value = (y % 2) ? 0 : 255;
                    break;
                case 6:
                    value = rng() % 2 ? 255 : 0;
                    break;
                case 7:
                    value = static_cast<uint8_t>(128 + static_cast<int>(rng() % 5) - 2);
                    break;
                }
                samples[static_cast<size_t>(y) * stride + 8 * b + x] = value;
            }
    return samples;
}

TEST(EncoderDsp, ForwardBlocksMatchPlainOnEveryPath)
{
    std::mt19937 rng(2024);
    const int count = 11; // odd: the two-block kernels also run their single-block tail
    const vmx::EncoderDsp &plain = vmx::encoderDsp(vmx::CpuPath::Scalar);
    for (vmx::CpuPath path : simdPaths()) {
        const vmx::EncoderDsp &simd = vmx::encoderDsp(path);
        for (int round = 0; round < 40; ++round) {
            const std::vector<uint8_t> samples = testBlocks(count, rng);
            for (int level : {0, 13, 24})
                for (int shift : {0, 128}) {
                    std::vector<int16_t> expected(64 * count), actual(64 * count, 0x5555);
                    std::vector<uint64_t> expectedMasks(count), actualMasks(count, ~uint64_t{0});
                    std::vector<uint8_t> expectedScan(64 * count), actualScan(64 * count, 0x55);
                    plain.forwardBlocks(samples.data(), 8 * count, count, shift, vmx::quantTable(level),
                                        expected.data(), expectedMasks.data(), expectedScan.data());
                    simd.forwardBlocks(samples.data(), 8 * count, count, shift, vmx::quantTable(level), actual.data(),
                                       actualMasks.data(), actualScan.data());
                    ASSERT_EQ(actual, expected) << vmx::cpuPathName(path) << " level " << level << " shift " << shift;
                    ASSERT_EQ(actualMasks, expectedMasks) << vmx::cpuPathName(path);
                    ASSERT_EQ(actualScan, expectedScan) << vmx::cpuPathName(path);
                }
        }
    }
}

// The SIMD kernels skip the transform for blocks of equal samples: every sample value, next to a
// flat block of another value, at every quality level and both plane levels.
TEST(EncoderDsp, FlatBlocksMatchPlainOnEveryPath)
{
    const int count = 257; // odd: the two-block kernels also run their single-block tail
    const int stride = 8 * count;
    std::vector<uint8_t> samples(static_cast<size_t>(stride) * 8);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i % stride / 8 * 97); // 97 is odd: blocks 0..255 take every value
    const vmx::EncoderDsp &plain = vmx::encoderDsp(vmx::CpuPath::Scalar);
    for (vmx::CpuPath path : simdPaths()) {
        for (int level = 0; level < vmx::kLevelCount; ++level)
            for (int shift : {0, 128}) {
                std::vector<int16_t> expected(64 * count), actual(64 * count, 0x5555);
                std::vector<uint64_t> expectedMasks(count), actualMasks(count, ~uint64_t{0});
                std::vector<uint8_t> expectedScan(64 * count), actualScan(64 * count, 0x55);
                plain.forwardBlocks(samples.data(), stride, count, shift, vmx::quantTable(level), expected.data(),
                                    expectedMasks.data(), expectedScan.data());
                vmx::encoderDsp(path).forwardBlocks(samples.data(), stride, count, shift, vmx::quantTable(level),
                                                    actual.data(), actualMasks.data(), actualScan.data());
                ASSERT_EQ(actual, expected) << vmx::cpuPathName(path) << " level " << level << " shift " << shift;
                ASSERT_EQ(actualMasks, expectedMasks) << vmx::cpuPathName(path) << " level " << level;
                ASSERT_EQ(actualScan, expectedScan) << vmx::cpuPathName(path) << " level " << level;
            }
    }
}

TEST(EncoderDsp, ForwardBlocksListTheNonZeroCoefficientsAndTheirCappedValuesInScanOrder)
{
    std::mt19937 rng(7);
    const vmx::EncoderDsp &plain = vmx::encoderDsp(vmx::CpuPath::Scalar);
    const std::vector<uint8_t> samples = testBlocks(8, rng);
    bool capped = false;
    for (int level : {0, vmx::kLevelCount - 1}) {
        std::vector<int16_t> values(64 * 8);
        std::vector<uint64_t> masks(8);
        std::vector<uint8_t> scan(64 * 8, 0x55);
        plain.forwardBlocks(samples.data(), 64, 8, 128, vmx::quantTable(level), values.data(), masks.data(),
                            scan.data());
        for (int b = 0; b < 8; ++b) {
            uint64_t expected = 0;
            EXPECT_EQ(scan[64 * b], 0) << "block " << b;
            for (int k = 1; k < 64; ++k) {
                const int value = values[64 * b + vmx::columnIndex(vmx::kScanToNatural[k])];
                if (value != 0)
                    expected |= uint64_t{1} << k;
                EXPECT_EQ(scan[64 * b + k], std::min(value, 127)) << "block " << b << " position " << k;
                capped = capped || value > 127;
            }
            EXPECT_EQ(masks[b], expected) << "block " << b;
        }
    }
    EXPECT_TRUE(capped) << "no value above the cap: the blocks do not test it";
}

// Runs `code(first block, count, last)` over `blocks` blocks cut into calls of `callSizes` (cycled), as
// a slice encoder hands a plane's blocks to the coders.
template <class Code> void inCalls(int blocks, const std::vector<int> &callSizes, Code code)
{
    size_t call = 0;
    for (int first = 0; first < blocks; ++call) {
        const int count = std::min(callSizes[call % callSizes.size()], blocks - first);
        code(static_cast<size_t>(first), count, first + count == blocks);
        first += count;
    }
}

// A plane's DC segment: DC values of one kind, cut into calls of the given sizes (cycled).
struct DcSegment {
    const char *name;
    int blocks;
    std::vector<int> callSizes;
    int dcShift;
    int16_t (*dc)(int block, std::mt19937 &rng);
};

std::vector<uint8_t> codeDcSegment(const vmx::EncoderDsp &dsp, const DcSegment &segment,
                                   const std::vector<int16_t> &coefs)
{
    vmx::ByteBuffer buffer;
    vmx::BitWriter writer(buffer);
    int previous = 0;
    inCalls(segment.blocks, segment.callSizes, [&](size_t first, int count, bool last) {
        dsp.writeDcCodes(writer, coefs.data() + 64 * first, count, segment.dcShift, previous, last);
    });
    writer.finish();
    std::vector<uint8_t> bytes(buffer.data(), buffer.data() + buffer.size());
    bytes.push_back(static_cast<uint8_t>(previous)); // the state handed on, too
    return bytes;
}

TEST(EncoderDsp, DcCodesMatchPlainOnEveryPath)
{
    const auto flat = [](int, std::mt19937 &) { return int16_t{-300}; };
    const auto small = [](int, std::mt19937 &rng) {
        return static_cast<int16_t>(100 + static_cast<int>(rng() % 9) - 4);
    };
    // Codes of 9 to 17 bits: groups of four around the most one put takes.
    const auto medium = [](int, std::mt19937 &rng) { return static_cast<int16_t>(rng() % 256); };
    const auto any = [](int, std::mt19937 &rng) { return static_cast<int16_t>(rng()); };
    const auto extremes = [](int b, std::mt19937 &) { return static_cast<int16_t>(b % 2 ? 32767 : -32768); };
    const std::vector<DcSegment> segments = {
        {"flat", 100, {32}, 0, flat},
        {"small differences", 1000, {32, 5}, 2, small},
        {"any", 1000, {1, 3, 4, 33}, 0, any},
        {"any, shifted", 1000, {32}, 3, any},
        {"largest differences", 99, {7}, 0, extremes},
        {"medium differences", 1000, {32}, 0, medium},
    };
    std::mt19937 rng(5);
    const vmx::EncoderDsp &plain = vmx::encoderDsp(vmx::CpuPath::Scalar);
    for (const DcSegment &segment : segments) {
        std::vector<int16_t> coefs(64 * static_cast<size_t>(segment.blocks));
        for (size_t i = 0; i < coefs.size(); ++i)
            coefs[i] = i % 64 == 0 ? segment.dc(static_cast<int>(i / 64), rng) : static_cast<int16_t>(rng());
        const std::vector<uint8_t> expected = codeDcSegment(plain, segment, coefs);
        for (vmx::CpuPath path : simdPaths())
            ASSERT_EQ(codeDcSegment(vmx::encoderDsp(path), segment, coefs), expected)
                << vmx::cpuPathName(path) << ", " << segment.name;
    }
}

// One plane's AC segment for the entropy coder: its blocks, cut into calls of the given sizes (cycled),
// and which coefficients are non-zero: either at random (a share of the blocks has values, and in those
// a share of the AC coefficients), or at the listed (block, scan position) places.
struct AcSegment {
    const char *name;
    int blocks;
    std::vector<int> callSizes;
    bool splitLongRuns;
    double blocksWithValues;
    double density;
    std::vector<std::pair<int, int>> values;
    // Mostly the small value numbers of real pictures, some around the cap of the byte copy, few of any
    // size; otherwise half of them large.
    bool smallValues = false;
};

struct AcInput {
    std::vector<int16_t> coefs;
    std::vector<uint64_t> masks;
    std::vector<uint8_t> scanValues;
};

// Value numbers: mostly small ones, some of any size, some the two largest.
uint16_t randomValueNumber(std::mt19937 &rng)
{
    switch (rng() % 4) {
    case 0:
        return static_cast<uint16_t>(4096 + rng() % 2);
    case 1:
        return static_cast<uint16_t>(1 + rng() % 4097);
    default:
        return static_cast<uint16_t>(1 + rng() % 8);
    }
}

uint16_t smallValueNumber(std::mt19937 &rng)
{
    const uint32_t kind = rng() % 100;
    if (kind < 2)
        return static_cast<uint16_t>(120 + rng() % 16);
    if (kind < 3)
        return static_cast<uint16_t>(1 + rng() % 4097);
    return static_cast<uint16_t>(1 + rng() % 12);
}

AcInput acInput(const AcSegment &segment, std::mt19937 &rng)
{
    const auto blocks = static_cast<size_t>(segment.blocks);
    AcInput in{std::vector<int16_t>(64 * blocks), std::vector<uint64_t>(blocks), std::vector<uint8_t>(64 * blocks)};
    const auto set = [&](int block, int k) {
        const uint16_t value = segment.smallValues ? smallValueNumber(rng) : randomValueNumber(rng);
        in.coefs[64 * static_cast<size_t>(block) + vmx::kScanToColumn[k]] = static_cast<int16_t>(value);
        in.scanValues[64 * static_cast<size_t>(block) + static_cast<size_t>(k)] = static_cast<uint8_t>(
            std::min<int>(value, vmx::kCappedValueNumber));
        in.masks[static_cast<size_t>(block)] |= uint64_t{1} << k;
    };
    std::uniform_real_distribution<double> chance(0, 1);
    for (int b = 0; b < segment.blocks; ++b) {
        in.coefs[64 * static_cast<size_t>(b)] = static_cast<int16_t>(rng()); // the DC: never coded here
        if (segment.values.empty() && chance(rng) < segment.blocksWithValues)
            for (int k = 1; k < 64; ++k)
                if (chance(rng) < segment.density)
                    set(b, k);
    }
    for (const auto &[block, k] : segment.values)
        set(block, k);
    return in;
}

// The whole segment through one path's kernel, call after call, ended with `last`.
std::vector<uint8_t> codeAcSegment(const vmx::EncoderDsp &dsp, const AcSegment &segment, const AcInput &in)
{
    vmx::ByteBuffer buffer;
    vmx::BitWriter writer(buffer);
    uint32_t run = 0;
    inCalls(segment.blocks, segment.callSizes, [&](size_t first, int count, bool last) {
        dsp.writeAcCodes(writer, in.coefs.data() + 64 * first, in.masks.data() + first,
                         in.scanValues.data() + 64 * first, count, run, segment.splitLongRuns, last);
    });
    EXPECT_EQ(run, 0u);
    writer.finish();
    return {buffer.data(), buffer.data() + buffer.size()};
}

TEST(EncoderDsp, AcCodesMatchPlainOnEveryPath)
{
    // 65,535 zeros are the longest run one code takes when runs are split.
    const int longGap = 65536 / 64 + 1;
    const std::vector<AcSegment> segments = {
        {"desktop", 3000, {32}, true, 0.25, 0.3, {}, true},
        {"desktop, values of any size", 3000, {32}, true, 0.25, 0.3, {}},
        // Runs of up to a batch between small values: codes of 32 bits and over, groups over a put.
        {"sparse small values", 3000, {32, 3}, true, 0.2, 0.04, {}, true},
        {"dense small values", 300, {32}, true, 1.0, 0.9, {}, true},
        {"dense", 200, {32}, true, 1.0, 1.0, {}},
        {"sparse with empty batches", 3000, {32}, true, 0.03, 0.05, {}},
        {"odd call sizes", 700, {1, 7, 33, 64, 100}, true, 0.5, 0.2, {}},
        {"no values", 100, {32}, true, 0, 0, {}},
        {"one value per block", 500, {32}, true, 1.0, 1.0 / 63, {}},
        {"long runs split", 3 * longGap, {32}, true, 0, 0, {{0, 5}, {2 * longGap, 63}, {2 * longGap + 1, 1}}},
        {"long runs whole", 3 * longGap, {32}, false, 0, 0, {{0, 5}, {2 * longGap, 63}, {2 * longGap + 1, 1}}},
        {"long last run split", 3 * longGap, {32}, true, 0, 0, {{3, 1}}},
        {"long last run whole", 3 * longGap, {32}, false, 0, 0, {{3, 1}}},
        // Values after exactly 65,535, 65,534 and 65,536 zeros, across odd calls.
        {"longest single runs", 3100, {32, 5}, true, 0, 0, {{1023, 63}, {2047, 62}, {3071, 63}}},
        {"longest single runs whole", 3100, {32, 5}, false, 0, 0, {{1023, 63}, {2047, 62}, {3071, 63}}},
    };
    std::mt19937 rng(31);
    const vmx::EncoderDsp &plain = vmx::encoderDsp(vmx::CpuPath::Scalar);
    for (const AcSegment &segment : segments) {
        const AcInput in = acInput(segment, rng);
        const std::vector<uint8_t> expected = codeAcSegment(plain, segment, in);
        for (vmx::CpuPath path : simdPaths())
            ASSERT_EQ(codeAcSegment(vmx::encoderDsp(path), segment, in), expected)
                << vmx::cpuPathName(path) << ", " << segment.name;
    }
}

TEST(EncoderDsp, ConvertRowMatchesPlainOnEveryPath)
{
    std::mt19937 rng(99);
    // The corners of the RGB cube give the largest weighted sums, positive and negative: each next to
    // other corners, and each twice in a row, which also gives the extreme chroma pair averages.
    std::vector<uint8_t> corners, cornerPairs;
    for (int c = 0; c < 64; ++c)
        for (int i = 0; i < 4; ++i) {
            corners.push_back(c & (1 << (i + (c & 1))) ? 255 : 0);
            cornerPairs.push_back((c >> 1) & (1 << i) ? 255 : 0);
        }
    const vmx::EncoderDsp &plain = vmx::encoderDsp(vmx::CpuPath::Scalar);
    for (vmx::CpuPath path : simdPaths()) {
        const vmx::EncoderDsp &simd = vmx::encoderDsp(path);
        for (int width : {16, 18, 24, 30, 48, 56, 64, 1922})
            for (const std::vector<uint8_t> *lead : {&corners, &cornerPairs})
                for (int matrix : {601, 709}) {
                    std::vector<uint8_t> pixels(static_cast<size_t>(width) * 4);
                    for (size_t i = 0; i < pixels.size(); ++i)
                        pixels[i] = i < lead->size() && width < 1000 ? (*lead)[i] : static_cast<uint8_t>(rng());
                    std::vector<uint8_t> expected(static_cast<size_t>(width) * 3), actual(expected.size(), 0x33);
                    const size_t w = static_cast<size_t>(width);
                    auto run = [&](const vmx::EncoderDsp &dsp, std::vector<uint8_t> &out, bool alpha) {
                        dsp.convertRow(pixels.data(), width, vmx::forwardColorMatrix(matrix), out.data(),
                                       out.data() + w, out.data() + w + w / 2, alpha ? out.data() + 2 * w : nullptr);
                    };
                    for (bool alpha : {true, false}) {
                        run(plain, expected, alpha);
                        run(simd, actual, alpha);
                        ASSERT_EQ(actual, expected) << vmx::cpuPathName(path) << " width " << width << " matrix "
                                                    << matrix << (lead == &corners ? "" : ", corner pairs");
                    }
                }
    }
}

} // namespace
