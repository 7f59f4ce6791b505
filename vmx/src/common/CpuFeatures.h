#pragma once

#include <vmx/Cpu.h>

#include <cstdint>

namespace vmx {

// Instruction-set extensions, as bits, that decide which kernel path a CPU can run.
enum CpuFeature : uint32_t {
    FeatureSse3 = 1u << 0,
    FeatureSsse3 = 1u << 1,
    FeatureSse41 = 1u << 2,
    FeatureSse42 = 1u << 3,
    FeaturePopcnt = 1u << 4,
    FeatureAvx = 1u << 5,
    FeatureAvx2 = 1u << 6,
    FeatureBmi1 = 1u << 7,
    FeatureBmi2 = 1u << 8,
    FeatureLzcnt = 1u << 9,
    FeatureFma = 1u << 10,
    FeatureF16c = 1u << 11,
    FeatureXsave = 1u << 12,
    // The operating system saves the SSE and AVX registers on a task switch (OSXSAVE and
    // XCR0): without it AVX instructions fault even on a CPU that has them.
    FeatureOsAvxState = 1u << 13,
};

// What each path's kernel files are compiled with (the flags vmx/CMakeLists.txt gives the
// *Sse41.cpp and *Avx2.cpp files); the compiler may use any of it anywhere in those files,
// so a CPU must have all of it. Every kernel file checks at compile time that its flags
// enable nothing beyond its path's list.
inline constexpr uint32_t kSse41PathFeatures = FeatureSse3 | FeatureSsse3 | FeatureSse41;
inline constexpr uint32_t kAvx2PathFeatures = kSse41PathFeatures | FeatureSse42 | FeaturePopcnt | FeatureAvx
                                              | FeatureAvx2 | FeatureBmi1 | FeatureBmi2 | FeatureLzcnt | FeatureXsave
                                              | FeatureOsAvxState;

// The extensions the compiler may use in the file that calls this (its predefined macros).
constexpr uint32_t compiledFeatures()
{
    uint32_t features = 0;
#ifdef __SSE3__
    features |= FeatureSse3;
#endif
#ifdef __SSSE3__
    features |= FeatureSsse3;
#endif
#ifdef __SSE4_1__
    features |= FeatureSse41;
#endif
#ifdef __SSE4_2__
    features |= FeatureSse42;
#endif
#ifdef __POPCNT__
    features |= FeaturePopcnt;
#endif
#ifdef __AVX__
    features |= FeatureAvx | FeatureOsAvxState;
#endif
#ifdef __AVX2__
    features |= FeatureAvx2;
#endif
#ifdef __BMI__
    features |= FeatureBmi1;
#endif
#ifdef __BMI2__
    features |= FeatureBmi2;
#endif
#ifdef __LZCNT__
    features |= FeatureLzcnt;
#endif
#ifdef __FMA__
    features |= FeatureFma;
#endif
#ifdef __F16C__
    features |= FeatureF16c;
#endif
#ifdef __XSAVE__
    features |= FeatureXsave;
#endif
    return features;
}

// Whether a file compiled with `compiled` may serve as a kernel of `pathFeatures`.
constexpr bool compiledWithin(uint32_t compiled, uint32_t pathFeatures) { return (compiled & ~pathFeatures) == 0; }

// The best path a CPU with these features can run.
CpuPath cpuPathFor(uint32_t features);

// This CPU's and operating system's features.
uint32_t probeCpuFeatures();

} // namespace vmx
