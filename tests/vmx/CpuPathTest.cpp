// Which kernel path a CPU gets: only one whose every compiled-in extension it has.
#include <gtest/gtest.h>

#include "common/CpuFeatures.h"

namespace {

using namespace vmx;

constexpr uint32_t kEverything = 0xffffffffu;

TEST(CpuPath, EveryFeatureAPathIsCompiledWithIsRequired)
{
    const struct {
        const char *cpu;
        uint32_t features;
        CpuPath path;
    } cases[] = {
        {"everything", kEverything, CpuPath::Avx2},
        {"exactly the AVX2 path's list", kAvx2PathFeatures, CpuPath::Avx2},
        {"AVX2 but no LZCNT", kEverything & ~FeatureLzcnt, CpuPath::Sse41},
        {"AVX2 but no BMI1", kEverything & ~FeatureBmi1, CpuPath::Sse41},
        {"AVX2 but no BMI2", kEverything & ~FeatureBmi2, CpuPath::Sse41},
        {"AVX2 but no POPCNT", kEverything & ~FeaturePopcnt, CpuPath::Sse41},
        {"AVX2 but the OS does not save the AVX registers", kEverything & ~FeatureOsAvxState, CpuPath::Sse41},
        {"AVX2 but no XSAVE", kEverything & ~FeatureXsave, CpuPath::Sse41},
        {"exactly the SSE4.1 path's list", kSse41PathFeatures, CpuPath::Sse41},
        {"SSE4.1 without SSSE3", kSse41PathFeatures & ~FeatureSsse3, CpuPath::Scalar},
        {"a plain x86-64", 0, CpuPath::Scalar},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cpuPathFor(c.features), c.path) << c.cpu;
    // Taking any one feature of a path's list away loses that path.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (kAvx2PathFeatures & bit) {
            EXPECT_NE(cpuPathFor(kEverything & ~bit), CpuPath::Avx2) << "feature bit " << bit;
        }
        if (kSse41PathFeatures & bit) {
            EXPECT_EQ(cpuPathFor(kEverything & ~bit), CpuPath::Scalar) << "feature bit " << bit;
        }
    }
}

TEST(CpuPath, ThisMachineGetsThePathItsFeaturesAllow)
{
    EXPECT_EQ(detectedCpuPath(), cpuPathFor(probeCpuFeatures()));
    // Where the compiler targets a CPU with these extensions, this CPU runs them.
    EXPECT_EQ(probeCpuFeatures() & compiledFeatures(), compiledFeatures());
    EXPECT_TRUE(compiledWithin(kSse41PathFeatures, kAvx2PathFeatures));
}

} // namespace
