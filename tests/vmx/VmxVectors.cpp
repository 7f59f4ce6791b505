/*
 * Loads the reference frames' manifest and turns it into test parameters. vectors() parses the
 * manifest once, and vectorsOnEveryPath() pairs its entries with the paths from availablePaths().
 * vectorOnPathName() and PrintTo() label those pairs for the test framework. A missing or
 * malformed manifest throws, so the tests cannot pass with nothing to check.
 */
#include "tests/vmx/VmxVectors.h"

#include <cctype>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace vmxtest {

std::string Vector::path(const std::string &suffix) const
{
    return std::string(ORVA_VMX_VECTOR_DIR) + "/" + tag + suffix;
}

std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::vector<Vector> &vectors()
{
    // Parsed on the first call and kept for the program's life, so the returned reference stays
    // valid. If the parsing throws, the next call tries again.
    static const std::vector<Vector> all = [] {
        std::ifstream in(std::string(ORVA_VMX_VECTOR_DIR) + "/MANIFEST.txt");
        if (!in)
            throw std::runtime_error("cannot open the vector manifest");
        std::vector<Vector> list;
        std::string line;
        while (std::getline(in, line)) {
            // rfind with position 0 is a prefix test: lines that start with "vmx " are skipped
            // like comments.
            if (line.empty() || line[0] == '#' || line.rfind("vmx ", 0) == 0)
                continue;
            std::istringstream fields(line);
            Vector v;
            std::string file, alpha, psnr, md5;
            fields >> file >> v.width >> v.height >> v.profile >> v.quality >> v.dcShift >> alpha >> v.colorSpace
                >> v.size >> v.previewLength >> psnr >> md5;
            // Fails when a column is missing or a number does not parse; md5 is read last to prove
            // the line complete.
            if (!fields)
                throw std::runtime_error("bad manifest line: " + line);
            // "alpha_64x48_p133.vmx" gives the tag "alpha_64x48_p133" and, cut at "_p", the input
            // "alpha_64x48.png".
            v.tag = file.substr(0, file.size() - 4);
            v.alpha = alpha == "True";
            v.qualityForced = v.tag.find("_q") != std::string::npos;
            v.input = v.tag.substr(0, v.tag.find("_p")) + ".png";
            list.push_back(v);
        }
        if (list.empty())
            throw std::runtime_error("the vector manifest lists no frames");
        return list;
    }();
    return all;
}

std::vector<vmx::CpuPath> availablePaths()
{
    std::vector<vmx::CpuPath> paths{vmx::CpuPath::Scalar};
    const vmx::CpuPath best = vmx::detectedCpuPath();
    // Relies on the enumerators ascending from Scalar over Sse41 to Avx2.
    if (best >= vmx::CpuPath::Sse41)
        paths.push_back(vmx::CpuPath::Sse41);
    if (best >= vmx::CpuPath::Avx2)
        paths.push_back(vmx::CpuPath::Avx2);
    return paths;
}

std::string firstDifference(const uint8_t *actual, int actualStride, const uint8_t *expected, int expectedStride,
                            int columns, int height, bool compareAlpha)
{
    // Without compareAlpha the fourth byte is ignored, though the message still prints it.
    const int channels = compareAlpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < columns; ++x) {
            // Widened before multiplying, so large offsets do not overflow int.
            const uint8_t *a = actual + static_cast<ptrdiff_t>(y) * actualStride + 4 * x;
            const uint8_t *e = expected + static_cast<ptrdiff_t>(y) * expectedStride + 4 * x;
            for (int c = 0; c < channels; ++c) {
                if (a[c] != e[c]) {
                    std::ostringstream out;
                    out << "pixel (" << x << ", " << y << ") BGRA " << int(a[0]) << "," << int(a[1]) << "," << int(a[2])
                        << "," << int(a[3]) << " expected " << int(e[0]) << "," << int(e[1]) << "," << int(e[2]) << ","
                        << int(e[3]);
                    return out.str();
                }
            }
        }
    }
    return {};
}

std::vector<VectorOnPath> vectorsOnEveryPath()
{
    std::vector<VectorOnPath> cases;
    for (const Vector &v : vectors())
        for (vmx::CpuPath path : availablePaths())
            cases.push_back({v, path});
    return cases;
}

std::string vectorOnPathName(const VectorOnPath &param)
{
    std::string name = param.vector.tag + "_" + vmx::cpuPathName(param.path);
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_'; // test names take letters, digits and underscores only
    return name;
}

// Found by GoogleTest through the parameter's namespace.
void PrintTo(const VectorOnPath &param, std::ostream *out) { *out << vectorOnPathName(param); }

} // namespace vmxtest
