/*
 * Turns CPUID and XCR0 answers into a feature mask, maps that mask to a kernel path and lets a
 * stored override lower the result. The probe runs once, at the first query, and later queries
 * share its answer. The override is a separate atomic read on each query, so changing it needs no
 * new probe.
 */
#include "common/CpuFeatures.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vmx {

namespace {
// -1: no forced path.
std::atomic<int> forcedPath{-1};

#if defined(__x86_64__) || defined(__i386__)
// Which register states the operating system saves (XCR0); only valid when OSXSAVE is set.
uint64_t enabledStates()
{
    uint32_t low = 0;
    uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t(high) << 32) | low;
}
#endif

CpuPath probe() { return cpuPathFor(probeCpuFeatures()); }
} // namespace

uint32_t probeCpuFeatures()
{
    uint32_t features = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Without leaf 1 the mask stays empty, which cpuPathFor() maps to Scalar.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    const struct {
        unsigned bit;
        CpuFeature feature;
    } leaf1[] = {{bit_SSE3, FeatureSse3},    {bit_SSSE3, FeatureSsse3},   {bit_SSE4_1, FeatureSse41},
                 {bit_SSE4_2, FeatureSse42}, {bit_POPCNT, FeaturePopcnt}, {bit_AVX, FeatureAvx},
                 {bit_FMA, FeatureFma},      {bit_F16C, FeatureF16c},     {bit_XSAVE, FeatureXsave}};
    for (const auto &entry : leaf1) {
        if (ecx & entry.bit)
            features |= entry.feature;
    }
    // XMM (bit 1) and YMM (bit 2) state.
    if ((ecx & bit_OSXSAVE) && (enabledStates() & 0x6) == 0x6)
        features |= FeatureOsAvxState;
    // __cpuid_count does not check that the leaf exists, unlike __get_cpuid, so the maximum is
    // compared first; otherwise unrelated register contents could be read as feature bits.
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        if (ebx & bit_AVX2)
            features |= FeatureAvx2;
        if (ebx & bit_BMI)
            features |= FeatureBmi1;
        if (ebx & bit_BMI2)
            features |= FeatureBmi2;
    }
    // Extended leaves have their own maximum, reported by leaf 0x80000000.
    if (__get_cpuid_max(0x80000000, nullptr) >= 0x80000001) {
        __cpuid(0x80000001, eax, ebx, ecx, edx);
        if (ecx & bit_LZCNT)
            features |= FeatureLzcnt;
    }
#endif
    return features;
}

CpuPath cpuPathFor(uint32_t features)
{
    // Each listed bit is required: a CPU with AVX2 but no LZCNT falls through to the SSE4.1 test.
    if ((features & kAvx2PathFeatures) == kAvx2PathFeatures)
        return CpuPath::Avx2;
    if ((features & kSse41PathFeatures) == kSse41PathFeatures)
        return CpuPath::Sse41;
    return CpuPath::Scalar;
}

CpuPath detectedCpuPath()
{
    static const CpuPath detected = probe();
    return detected;
}

void forceCpuPath(std::optional<CpuPath> path) { forcedPath.store(path ? static_cast<int>(*path) : -1); }

CpuPath activeCpuPath()
{
    const int forced = forcedPath.load();
    const CpuPath best = detectedCpuPath();
    if (forced < 0)
        return best;
    // Relies on CpuPath being declared from slowest to fastest: forced Avx2 (2) on a best of Sse41
    // (1) gives Sse41, while forced Scalar (0) stays Scalar.
    return static_cast<int>(best) < forced ? best : static_cast<CpuPath>(forced);
}

const char *cpuPathName(CpuPath path)
{
    switch (path) {
    case CpuPath::Scalar:
        return "scalar";
    case CpuPath::Sse41:
        return "sse4.1";
    case CpuPath::Avx2:
        return "avx2";
    }
    return "unknown";
}

} // namespace vmx
