// Writes the reference frames as fuzzer seeds (picture prefix + frame) into a directory.
#include <cstdio>
#include <fstream>

#include "tests/vmx/VmxVectors.h"
#include "tests/vmx/fuzz/FuzzInput.h"

// Writes each frame twice, once per output format, into a directory that must exist already.
// Returns 2 for wrong usage and 1 when a seed cannot be written.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vmx_fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    int written = 0;
    for (const vmxtest::Vector &v : vmxtest::vectors()) {
        // pictureOf() would map a longer side to another size, and the seed would no longer fit
        // its frame.
        if (v.width > vmxfuzz::kMaxSide || v.height > vmxfuzz::kMaxSide)
            continue;
        const std::vector<uint8_t> frame = vmxtest::readFile(v.path(".vmx"));
        for (int bgra = 0; bgra < 2; ++bgra) {
            // Low byte first: 640 is stored as 0x80, 0x02. The flag value 4 asks the fuzzer for
            // BGRA output.
            const uint8_t prefix[vmxfuzz::kPrefixBytes] = {
                static_cast<uint8_t>(v.width), static_cast<uint8_t>(v.width >> 8), static_cast<uint8_t>(v.height),
                static_cast<uint8_t>(v.height >> 8),
                static_cast<uint8_t>((v.alpha ? 1 : 0) | (v.colorSpace == 709 ? 2 : 0) | (bgra ? 4 : 0))};
            const std::string name = std::string(argv[1]) + "/" + v.tag + (bgra ? "_bgra" : "_bgrx");
            std::ofstream out(name, std::ios::binary);
            out.write(reinterpret_cast<const char *>(prefix), sizeof prefix);
            out.write(reinterpret_cast<const char *>(frame.data()), static_cast<std::streamsize>(frame.size()));
            // Checked after both writes, which also catches a failed open.
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", name.c_str());
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d seeds written to %s\n", written, argv[1]);
    return 0;
}
