/*
 * Picks the command from the first argument, passes it the remaining words and returns its result
 * as the process exit code. Usage errors caught here print the help text to stderr and return 2.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "tools/vmxtool/Commands.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  vmxtool encode IN.png OUT.vmx [--profile 133|166|199] [--alpha] [--quality Q] [--threads T]\n"
    "  vmxtool decode IN.vmx OUT.png --size WxH [--alpha] [--preview] [--colorspace 0|601|709]\n"
    "  vmxtool bench [IN.png] [--size WxH] [--profile P] [--frames N] [--threads T] [--quality Q]\n"
    "                [--cpu scalar|sse4.1|avx2]\n"
    "\n"
    "encode  codes one picture as the first frame of a sequence (quality 80 unless --quality).\n"
    "decode  writes the full picture, or the 1/8 preview, as PNG (RGBA with --alpha).\n"
    "bench   encodes and decodes IN.png, or a synthetic desktop picture (default 1920x1080), N times\n"
    "        (default 100) and prints the median milliseconds per frame, bytes per frame and the\n"
    "        quality reached; --quality holds the quality instead of letting rate control move it.\n";

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return vmxtool::kExitUsage;
    }
    const std::string command = argv[1];
    // At least two arguments are certain here, so the range is valid; it is empty when the command
    // stands alone, which each command has to handle itself.
    const std::vector<std::string> words(argv + 2, argv + argc);
    if (command == "encode")
        return vmxtool::encodeCommand(words);
    if (command == "decode")
        return vmxtool::decodeCommand(words);
    if (command == "bench")
        return vmxtool::benchCommand(words);
    // Help that was asked for is a result, so it goes to stdout with exit code 0.
    if (command == "help" || command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::fprintf(stderr, "vmxtool: unknown command \"%s\"\n\n%s", command.c_str(), kUsage);
    return vmxtool::kExitUsage;
}
