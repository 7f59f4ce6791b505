/*
 * Turns one coded frame file into a PNG. The command line is checked first; then the input is read
 * whole, a decoder is made for the size the user gave, and the frame is loaded, decoded to 4-byte
 * pixels and written out. An empty error string means success, and each stage runs only when the
 * ones before it succeeded.
 */
#include <vmx/Decoder.h>

#include <cstdio>

#include "tools/pngio/PngFile.h"
#include "tools/vmxtool/Arguments.h"
#include "tools/vmxtool/Commands.h"

namespace vmxtool {

int decodeCommand(const std::vector<std::string> &words)
{
    Arguments args;
    std::string error = Arguments::parse(words, {"size", "colorspace"}, {"alpha", "preview"}, args);
    if (error.empty() && args.positional().size() != 2)
        error = "decode needs IN.vmx and OUT.png";
    int width = 0, height = 0, colorSpace = 0;
    if (error.empty())
        error = args.size("size", true, width, height);
    // The range 0 to 709 still admits values such as 500, so the test after it narrows the choice
    // to the three accepted ones.
    if (error.empty())
        error = args.integer("colorspace", 0, 709, 0, colorSpace);
    if (error.empty() && colorSpace != 0 && colorSpace != 601 && colorSpace != 709)
        error = "--colorspace must be 0, 601 or 709";
    if (!error.empty())
        return fail(kExitUsage, error);

    std::vector<unsigned char> frame;
    error = readWholeFile(args.positional()[0], frame);
    if (!error.empty())
        return fail(kExitFailure, error);
    const bool alpha = args.flag("alpha");
    auto decoder = vmx::Decoder::create(width, height, alpha, colorSpace);
    if (!decoder)
        return fail(
            kExitFailure,
            "cannot decode a " + std::to_string(width) + "x" + std::to_string(height)
                + " picture (the width must be even, the size within 16x16..7680x4320, the height not 4081..4304)");
    if (!decoder->load(frame.data(), frame.size()))
        return fail(kExitFailure, args.positional()[0] + ": " + decoder->lastError());

    const bool preview = args.flag("preview");
    const int outWidth = preview ? decoder->previewWidth() : width;
    const int outHeight = preview ? decoder->previewHeight() : height;
    // The cast makes the product a size_t rather than an int. A full 1920x1080 picture takes
    // 8,294,400 bytes with a stride of 7680.
    std::vector<unsigned char> pixels(static_cast<size_t>(outWidth) * outHeight * 4);
    bool decoded = false;
    // The alpha flag given to create() also picks the call here and the PNG layout below, so the
    // three must stay in step.
    if (preview)
        decoded = alpha ? decoder->decodePreviewBgra(pixels.data(), 4 * outWidth)
                        : decoder->decodePreviewBgrx(pixels.data(), 4 * outWidth);
    else
        decoded = alpha ? decoder->decodeBgra(pixels.data(), 4 * outWidth)
                        : decoder->decodeBgrx(pixels.data(), 4 * outWidth);
    if (!decoded)
        return fail(kExitFailure, args.positional()[0] + ": " + decoder->lastError());
    error = orva::png::writePng(args.positional()[1], outWidth, outHeight, pixels.data(), 4 * outWidth, alpha);
    if (!error.empty())
        return fail(kExitFailure, error);
    std::printf("%s: %dx%d%s, quality %d\n", args.positional()[1].c_str(), outWidth, outHeight,
                preview ? " preview" : "", decoder->quality());
    return 0;
}

} // namespace vmxtool
