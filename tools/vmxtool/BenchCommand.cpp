/*
 * Measures how long coding one picture takes, by encoding and decoding it repeatedly and printing
 * median and best times. Arguments are checked first, then the picture is read from a PNG or
 * generated, and one encoder and one decoder are created for its size. Each round passes the
 * encoder's saved bytes straight to the decoder, so both sides are timed on the same frame. A
 * failure in any round ends the command without figures.
 */
#include <vmx/Cpu.h>
#include <vmx/Decoder.h>
#include <vmx/Encoder.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tools/pngio/PngFile.h"
#include "tools/vmxtool/Arguments.h"
#include "tools/vmxtool/Commands.h"
#include "tools/vmxtool/SyntheticDesktop.h"

namespace vmxtool {

namespace {

// Sorts its own copy, so the caller's order stays intact; the last frame size is still read from
// the back of its list afterwards. An even count averages the middle two: 4, 1, 3, 2 gives 2.5.
// The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Leaves path empty when --cpu is absent, which stands for the detected path. The text has to
// equal a name given by cpuPathName.
std::string parseCpuPath(const Arguments &args, std::optional<vmx::CpuPath> &path)
{
    const std::optional<std::string> text = args.value("cpu");
    if (!text)
        return {};
    for (vmx::CpuPath p : {vmx::CpuPath::Scalar, vmx::CpuPath::Sse41, vmx::CpuPath::Avx2}) {
        if (*text == vmx::cpuPathName(p)) {
            // Relies on the order of the enumerators: a path ranked above the detected one is
            // refused, a lower one may be chosen for comparison.
            if (p > vmx::detectedCpuPath())
                return std::string("this CPU has no ") + *text + " path";
            path = p;
            return {};
        }
    }
    return "--cpu must be scalar, sse4.1 or avx2";
}

} // namespace

int benchCommand(const std::vector<std::string> &words)
{
    Arguments args;
    std::string error = Arguments::parse(words, {"size", "profile", "frames", "threads", "quality", "cpu"}, {}, args);
    if (error.empty() && args.positional().size() > 1)
        error = "bench takes at most one picture";
    // Width and height start as the default size because args.size leaves them alone without
    // --size. The other zeros are replaced by the fallbacks passed to integer().
    int width = 1920, height = 1080, profile = 0, frames = 0, threads = 0, quality = 0;
    std::optional<vmx::CpuPath> path;
    // Each check runs only while no error is set, so the first problem is the one reported.
    if (error.empty())
        error = args.size("size", false, width, height);
    if (error.empty())
        error = args.integer("profile", 0, 255, 166, profile);
    if (error.empty())
        error = args.integer("frames", 1, 100000, 100, frames);
    if (error.empty())
        error = args.integer("threads", 0, 64, 0, threads);
    if (error.empty())
        error = args.integer("quality", 0, 100, 0, quality);
    if (error.empty())
        error = parseCpuPath(args, path);
    // A picture brings its own size, so accepting --size beside it would silently ignore one of
    // the two.
    if (error.empty() && !args.positional().empty() && args.value("size"))
        error = "give either a picture or --size, not both";
    if (!error.empty())
        return fail(kExitUsage, error);

    std::vector<uint8_t> pixels;
    std::string source = "synthetic desktop";
    if (!args.positional().empty()) {
        orva::png::BgraImage picture;
        error = orva::png::readPng(args.positional()[0], picture);
        if (!error.empty())
            return fail(kExitFailure, error);
        width = picture.width;
        height = picture.height;
        pixels = std::move(picture.pixels);
        source = args.positional()[0];
    } else {
        // These limits apply to the generated picture; for a file, it is left to the creation of
        // the encoder and decoder to refuse a size.
        if (width < 16 || height < 16 || width > 7680 || height > 4320)
            return fail(kExitUsage, "--size must be within 16x16..7680x4320");
        pixels = syntheticDesktop(width, height);
    }

    // The choice is put in force around the creation of both coders and withdrawn directly after,
    // before the failure check, so that an early return does not leave it set.
    vmx::forceCpuPath(path);
    auto encoder = vmx::Encoder::create(width, height, profile, vmx::ColorSpaceUndefined);
    auto decoder = vmx::Decoder::create(width, height, false, vmx::ColorSpaceUndefined);
    vmx::forceCpuPath(std::nullopt);
    if (!encoder || !decoder)
        return fail(kExitFailure, "cannot code a " + std::to_string(width) + "x" + std::to_string(height)
                                      + " picture at profile " + std::to_string(profile));
    // Without --threads, or with 0, the coders keep their own thread counts; the report asks them
    // for the actual numbers.
    if (threads > 0) {
        encoder->setThreads(threads);
        decoder->setThreads(threads);
    }

    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    // Both buffers are allocated once, outside the timed loop, so their allocation does not count.
    // The first is sized for the longest frame the encoder says it can produce.
    std::vector<uint8_t> frame(static_cast<size_t>(encoder->maxFrameLength()));
    std::vector<uint8_t> decoded(static_cast<size_t>(width) * height * 4);
    std::vector<double> encodeMs, decodeMs, sizes;
    int lastQuality = 0;
    for (int i = 0; i < frames; ++i) {
        // Tested by presence, not value, because 0 is both the fallback and a permitted setting.
        // When given, the quality is set again before each frame; otherwise the encoder's own
        // value stands.
        if (args.value("quality"))
            encoder->setQuality(quality);
        // Read before encoding, so the figure printed at the end is the setting the last frame
        // started with.
        lastQuality = encoder->quality();
        // Encoding time runs from t0 to t1 and includes save(); decoding time runs from t1 to t2
        // and includes load(). Setting the quality and storing the results fall outside both.
        const auto t0 = Clock::now();
        if (encoder->encodeBgrx(pixels.data(), 4 * width, false) != 0)
            return fail(kExitFailure, "encoding failed: " + encoder->lastError());
        const int length = encoder->save(frame.data(), static_cast<int>(frame.size()));
        const auto t1 = Clock::now();
        // A length of zero or less counts as a failure, which also keeps the conversion to size_t
        // below from wrapping.
        if (length <= 0)
            return fail(kExitFailure, "saving failed: " + encoder->lastError());
        if (!decoder->load(frame.data(), static_cast<size_t>(length))
            || !decoder->decodeBgrx(decoded.data(), 4 * width))
            return fail(kExitFailure, "decoding failed: " + decoder->lastError());
        const auto t2 = Clock::now();
        encodeMs.push_back(ms(t1 - t0));
        decodeMs.push_back(ms(t2 - t1));
        sizes.push_back(length);
    }
    // Without --cpu the detected path is named, since that is the one used when nothing is forced.
    std::printf("%s %dx%d, profile %d, %s path, %d encoder / %d decoder threads, %d frames\n", source.c_str(), width,
                height, profile, vmx::cpuPathName(path.value_or(vmx::detectedCpuPath())), encoder->threads(),
                decoder->threads(), frames);
    // Taking the smallest element needs a non-empty list, which holds because --frames is at least
    // 1 and a failed round returns early.
    std::printf("encode  median %.3f ms  best %.3f ms\n", median(encodeMs),
                *std::min_element(encodeMs.begin(), encodeMs.end()));
    std::printf("decode  median %.3f ms  best %.3f ms\n", median(decodeMs),
                *std::min_element(decodeMs.begin(), decodeMs.end()));
    std::printf("bytes   median %.0f per frame, last %.0f\n", median(sizes), sizes.back());
    std::printf("quality %d (last frame)\n", lastQuality);
    return 0;
}

} // namespace vmxtool
