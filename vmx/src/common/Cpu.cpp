#include <vmx/Cpu.h>

#include <atomic>

namespace vmx {

namespace {
// -1: no forced path.
std::atomic<int> forcedPath{-1};

CpuPath probe()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt"))
        return CpuPath::Avx2;
    if (__builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("popcnt"))
        return CpuPath::Sse41;
#endif
    return CpuPath::Scalar;
}
} // namespace

CpuPath detectedCpuPath()
{
    static const CpuPath detected = probe();
    return detected;
}

void forceCpuPath(std::optional<CpuPath> path)
{
    forcedPath.store(path ? static_cast<int>(*path) : -1);
}

CpuPath activeCpuPath()
{
    const int forced = forcedPath.load();
    const CpuPath best = detectedCpuPath();
    if (forced < 0)
        return best;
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
