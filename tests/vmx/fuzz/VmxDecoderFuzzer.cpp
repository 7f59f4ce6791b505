// Any byte string must load and decode without crashing, hanging or touching memory it does not own,
// and every CPU path must decode it to the same pixels, damaged or not.
#include <vmx/Cpu.h>
#include <vmx/Decoder.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/vmx/fuzz/FuzzInput.h"

namespace {

struct Result {
    bool loaded = false;
    bool picture = false;
    bool preview = false;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> small;
};

// Takes one frame through load, full picture and preview on the given path. The path is forced
// just around create() and released at once, so the global setting does not leak into the next
// call.
Result decode(vmx::CpuPath path, const vmxfuzz::Picture &p, const uint8_t *frame, size_t length, bool bgra)
{
    vmx::forceCpuPath(path);
    auto decoder = vmx::Decoder::create(p.width, p.height, p.alpha, p.colorSpace);
    vmx::forceCpuPath(std::nullopt);
    // pictureOf() bounds the size, so a refusal to create the decoder counts as a finding.
    if (!decoder)
        std::abort();
    decoder->setThreads(1);
    // Every refusal must say why, right after the call that failed.
    const auto checked = [&](bool ok) {
        if (!ok && decoder->lastError().empty())
            std::abort();
        return ok;
    };
    Result r;
    r.loaded = checked(decoder->load(frame, length));
    // Zeroed so that bytes the decoder leaves untouched compare equal between paths. Decoding is
    // tried even after a failed load, and must then refuse.
    r.pixels.assign(static_cast<size_t>(p.width) * p.height * 4, 0);
    r.small.assign(static_cast<size_t>(decoder->previewWidth()) * decoder->previewHeight() * 4, 0);
    r.picture = checked(bgra ? decoder->decodeBgra(r.pixels.data(), 4 * p.width)
                             : decoder->decodeBgrx(r.pixels.data(), 4 * p.width));
    r.preview = checked(bgra ? decoder->decodePreviewBgra(r.small.data(), 4 * decoder->previewWidth())
                             : decoder->decodePreviewBgrx(r.small.data(), 4 * decoder->previewWidth()));
    if ((r.picture || r.preview) && !r.loaded)
        std::abort();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < vmxfuzz::kPrefixBytes)
        return 0;
    const vmxfuzz::Picture picture = vmxfuzz::pictureOf(data);
    const uint8_t *frame = data + vmxfuzz::kPrefixBytes;
    const size_t length = size - vmxfuzz::kPrefixBytes;
    // pictureOf() ignores this flag bit; it selects the output format here.
    const bool bgra = (data[4] & 4) != 0;

    const Result reference = decode(vmx::CpuPath::Scalar, picture, frame, length, bgra);
    // A frame the scalar path refuses to load is not tried on the others.
    if (!reference.loaded)
        return 0;
    const vmx::CpuPath best = vmx::detectedCpuPath();
    for (vmx::CpuPath path : {vmx::CpuPath::Sse41, vmx::CpuPath::Avx2}) {
        // The list ascends, so the rest is out of reach too.
        if (path > best)
            break;
        const Result other = decode(path, picture, frame, length, bgra);
        // Pixels are compared even when decoding was refused: a partly written picture has to
        // match as well.
        if (other.picture != reference.picture || other.preview != reference.preview || other.pixels != reference.pixels
            || other.small != reference.small) {
            std::fprintf(stderr, "%s decodes differently from the scalar path\n", vmx::cpuPathName(path));
            std::abort();
        }
    }
    return 0;
}
