#include <vmx/Encoder.h>

#include <cstdio>

#include "tools/pngio/PngFile.h"
#include "tools/vmxtool/Arguments.h"
#include "tools/vmxtool/Commands.h"

namespace vmxtool {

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

    orva::png::BgraImage picture;
    error = orva::png::readPng(args.positional()[0], picture);
    if (!error.empty())
        return fail(kExitFailure, error);

    auto encoder = vmx::Encoder::create(picture.width, picture.height, profile, vmx::ColorSpaceUndefined);
    if (!encoder)
        return fail(kExitFailure, "cannot encode a " + std::to_string(picture.width) + "x"
                + std::to_string(picture.height) + " picture at profile " + std::to_string(profile)
                + " (the width must be even, the size within 16x16..7680x4320, the profile 133, 166 or 199)");
    if (threads > 0)
        encoder->setThreads(threads);
    if (args.value("quality"))
        encoder->setQuality(quality);
    const int codedQuality = encoder->quality();
    const bool alpha = args.flag("alpha");
    const int result = alpha ? encoder->encodeBgra(picture.pixels.data(), picture.stride(), false)
                             : encoder->encodeBgrx(picture.pixels.data(), picture.stride(), false);
    if (result != 0)
        return fail(kExitFailure, "encoding failed: " + encoder->lastError());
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
