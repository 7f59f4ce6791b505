#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <vmx/Cpu.h>

#include "tools/pngio/PngFile.h"

namespace vmxtest {

// One reference frame from the manifest in tests/data/vmx.
struct Vector {
    std::string tag;   // file stem, e.g. "desktop_640x360_p166"
    std::string input; // input picture file name
    int width = 0;
    int height = 0;
    int profile = 0;
    int quality = 0;
    int dcShift = 0;
    bool alpha = false;
    int colorSpace = 0;
    size_t size = 0;
    size_t previewLength = 0;
    bool qualityForced = false; // coded with a quality set before the first frame

    std::string path(const std::string &suffix) const; // e.g. path(".vmx")
};

const std::vector<Vector> &vectors();
std::vector<uint8_t> readFile(const std::string &path);

// The CPU paths this machine can run, scalar first.
std::vector<vmx::CpuPath> availablePaths();

// Every reference frame on every CPU path this machine can run: the parameters of the
// vector tests, named "<tag>_<path>".
struct VectorOnPath {
    Vector vector;
    vmx::CpuPath path;
};
std::vector<VectorOnPath> vectorsOnEveryPath();
std::string vectorOnPathName(const VectorOnPath &param);
void PrintTo(const VectorOnPath &param, std::ostream *out);

// Sets a forced CPU path for the lifetime of the object.
class ScopedCpuPath {
public:
    explicit ScopedCpuPath(vmx::CpuPath path) { vmx::forceCpuPath(path); }
    ~ScopedCpuPath() { vmx::forceCpuPath(std::nullopt); }
    ScopedCpuPath(const ScopedCpuPath &) = delete;
    ScopedCpuPath &operator=(const ScopedCpuPath &) = delete;
};

// First differing pixel between two BGRA pictures (in `columns` x height), "" when equal.
std::string firstDifference(const uint8_t *actual, int actualStride, const uint8_t *expected, int expectedStride,
                            int columns, int height, bool compareAlpha);

} // namespace vmxtest
