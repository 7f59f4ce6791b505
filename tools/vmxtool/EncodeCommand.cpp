/*
 * Codes one PNG as a single frame file. The options are checked first, then the size from the PNG
 * header together with the profile, and only then are the pixels read and encoded. The frame is
 * saved to memory and written to disk last, so a failure before that point leaves the output file
 * untouched.
 */
#include <vmx/Encoder.h>

#include <cstdio>

#include "tools/pngio/PngFile.h"
#include "tools/vmxtool/Arguments.h"
#include "tools/vmxtool/Commands.h"

namespace vmxtool {

namespace {

// The option parser accepts any profile from 0 to 255; this list decides which of them go on to
// the encoder.
constexpr int kKnownProfiles[] = {0, 33, 66, 99, 133, 166, 199};

// Why the encoder would refuse this size or profile, in the user's terms; empty when it takes them.
std::string refusalReason(int width, int height, int profile)
{
    // The first failing test names the reason: a 15x15 picture is reported as too small, not as
    // having an odd width.
    if (width < 16 || height < 16 || width > 7680 || height > 4320)
        return "the size must be within 16x16..7680x4320";
    if (width % 2 != 0)
        return "the width must be even";
    // Both ends are refused: 4080 and 4305 rows pass, 4081 and 4304 do not.
    if (height >= 4081 && height <= 4304)
        return "heights of 4081 to 4304 rows give a slice count no receiver accepts";
    for (const int known : kKnownProfiles) {
        if (profile == known)
            return {};
    }
    return "the profile must be 0, 33, 66, 99, 133, 166 or 199";
}

// For example: cannot encode a 1921x1080 picture at profile 166 (the width must be even).
std::string cannotEncode(int width, int height, int profile, const std::string &reason)
{
    return "cannot encode a " + std::to_string(width) + "x" + std::to_string(height) + " picture at profile "
           + std::to_string(profile) + " (" + reason + ")";
}

} // namespace

int encodeCommand(const std::vector<std::string> &words)
{
    Arguments args;
    std::string error = Arguments::parse(words, {"profile", "quality", "threads"}, {"alpha"}, args);
    if (error.empty() && args.positional().size() != 2)
        error = "encode needs IN.png and OUT.vmx";
    int profile = 0, quality = 0, threads = 0;
    if (error.empty())
        error = args.integer("profile", 0, 255, 166, profile);
    if (error.empty())
        error = args.integer("quality", 0, 100, 0, quality);
    if (error.empty())
        error = args.integer("threads", 0, 64, 0, threads);
    if (!error.empty())
        return fail(kExitUsage, error);

    // The size is checked from the header: a small file can announce a picture of gigabytes.
    int width = 0, height = 0;
    error = orva::png::readPngSize(args.positional()[0], width, height);
    if (!error.empty())
        return fail(kExitFailure, error);
    const std::string refusal = refusalReason(width, height, profile);
    if (!refusal.empty())
        return fail(kExitFailure, cannotEncode(width, height, profile, refusal));
    auto encoder = vmx::Encoder::create(width, height, profile, vmx::ColorSpaceUndefined);
    if (!encoder)
        return fail(kExitFailure, cannotEncode(width, height, profile, "the encoder refused it"));

    orva::png::BgraImage picture;
    error = orva::png::readPng(args.positional()[0], picture);
    if (!error.empty())
        return fail(kExitFailure, error);
    // The file is read twice, and the encoder was made for the size found the first time. A
    // picture of another size would not match the rows and columns it expects in the pixel buffer.
    if (picture.width != width || picture.height != height)
        return fail(kExitFailure, args.positional()[0] + ": the file changed while it was read");
    // Zero, the default, leaves the thread count to the encoder.
    if (threads > 0)
        encoder->setThreads(threads);
    // This asks whether the option was given, not what it holds, so an explicit 0 still reaches
    // setQuality() while leaving it out keeps the encoder's own setting.
    if (args.value("quality"))
        encoder->setQuality(quality);
    // Taken before the encode call, so the summary reports the quality the frame went in with, not
    // a value the encoder may hold afterwards.
    const int codedQuality = encoder->quality();
    const bool alpha = args.flag("alpha");
    const int result = alpha ? encoder->encodeBgra(picture.pixels.data(), picture.stride(), false)
                             : encoder->encodeBgrx(picture.pixels.data(), picture.stride(), false);
    if (result != 0)
        return fail(kExitFailure, "encoding failed: " + encoder->lastError());
    // The buffer is sized for the longest possible frame; only the first length bytes are written
    // to the file.
    std::vector<unsigned char> frame(static_cast<size_t>(encoder->maxFrameLength()));
    const int length = encoder->save(frame.data(), static_cast<int>(frame.size()));
    if (length <= 0)
        return fail(kExitFailure, "saving the frame failed: " + encoder->lastError());
    error = writeWholeFile(args.positional()[1], frame.data(), static_cast<size_t>(length));
    if (!error.empty())
        return fail(kExitFailure, error);
    std::printf("%s: %dx%d%s, profile %d, quality %d, %d bytes, preview %d bytes\n", args.positional()[1].c_str(),
                picture.width, picture.height, alpha ? " with alpha" : "", profile, codedQuality, length,
                encoder->previewLength());
    return 0;
}

} // namespace vmxtool
