#pragma once

#include <optional>

namespace vmx {

// The instruction-set path the codec kernels use. Every path gives identical output.
enum class CpuPath { Scalar, Sse41, Avx2 };

// The best path this CPU supports.
CpuPath detectedCpuPath();

// Forces a path for Encoders and Decoders created afterwards (tests and benchmarks); std::nullopt
// returns to the detected path. A path the CPU lacks is clamped to the best one it has.
void forceCpuPath(std::optional<CpuPath> path);

// The path new Encoders and Decoders will use: the forced one (clamped) or the detected one.
CpuPath activeCpuPath();

// "scalar", "sse4.1" or "avx2".
const char *cpuPathName(CpuPath path);

} // namespace vmx
