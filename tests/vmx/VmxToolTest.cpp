// vmxtool's main paths (encode, decode, preview, bench) and its refusals, run as a user would.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "tests/vmx/VmxVectors.h"
#include "tools/pngio/PngFile.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs the tool through a shell and waits for it to end. The arguments are pasted in unquoted, so
// the shell splits them at spaces. When popen fails, the result keeps its default exit code of -1
// and empty output.
ToolRun vmxtool(const std::string &arguments)
{
    const std::string command = std::string(ORVA_BIN_DIR) + "/vmxtool " + arguments + " 2>&1";
    ToolRun run;
    std::FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    size_t got = 0;
    // The pipe is drained to its end before pclose, so a tool with much to print is not cut off by
    // a closed pipe.
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), got);
    const int status = pclose(pipe);
    // A run that did not exit normally has no exit status and becomes -1. The tests here expect 0,
    // 1 or 2, so a crash cannot pass for a refusal.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Bitwise CRC-32 as PNG wants it: start from all ones, work lowest bit first, invert at the end.
uint32_t crc32Of(const std::string &bytes)
{
    uint32_t crc = 0xffffffffu;
    for (const unsigned char byte : bytes) {
        crc ^= byte;
        // The mask replaces a branch: 0 - 1 wraps to 0xffffffff and applies the polynomial, while
        // 0 - 0 leaves just the shift.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG stores its integers with the high byte first: 32767 becomes 00 00 7f ff.
std::string bigEndian32(uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// The length field counts the data alone, while the checksum covers type and data. An empty chunk
// such as IEND therefore has length 0 but still carries a checksum over its four type letters.
std::string pngChunk(const std::string &type, const std::string &data)
{
    return bigEndian32(uint32_t(data.size())) + type + data + bigEndian32(crc32Of(type + data));
}

// A PNG file of a few dozen bytes whose header announces a picture of width x height.
void writeAnnouncingPng(const std::string &path, uint32_t width, uint32_t height)
{
    // Width and height are followed by bit depth 8, colour type 6 (RGBA) and three zero method
    // bytes, 13 bytes in all. The braces keep the zeros, at which a plain string literal would
    // end.
    const std::string header = bigEndian32(width) + bigEndian32(height) + std::string{8, 6, 0, 0, 0};
    // The explicit lengths matter for the IDAT data, which contains zero bytes. The checksums are
    // real, so a reader gets past them to the announced size.
    const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header)
                              + pngChunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8))
                              + pngChunk("IEND", "");
    std::FILE *file = std::fopen(path.c_str(), "wb");
    // A failed ASSERT leaves just this helper. The calling test is marked as failed but runs on.
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Gives each test a directory named after it, so tests running side by side do not overwrite each
// other's files. The directory is removed afterwards, also when the test failed.
class VmxTool : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::path(testing::TempDir())
               / ("vmxtool-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string file(const std::string &name) const { return (dir_ / name).string(); }
    static std::string data(const std::string &name) { return std::string(ORVA_VMX_VECTOR_DIR) + "/" + name; }

    std::filesystem::path dir_;
};

TEST_F(VmxTool, EncodesLikeTheReferenceEncoder)
{
    for (const auto &[input, profile, alpha, expected] : {
             std::tuple{"desktop_640x360.png", "199", false, "desktop_640x360_p199.vmx"},
             std::tuple{"alpha_64x48.png", "133", true, "alpha_64x48_p133.vmx"},
         }) {
        // Both rounds write the same out.vmx. Asserting the exit code first keeps a failed second
        // run from being compared with the first round's file.
        const ToolRun run = vmxtool("encode " + data(input) + " " + file("out.vmx") + " --profile " + profile
                                    + (alpha ? " --alpha" : "") + " --threads 1");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The whole file has to match byte for byte, not just decode to a similar picture.
        EXPECT_EQ(vmxtest::readFile(file("out.vmx")), vmxtest::readFile(data(expected))) << input;
    }
}

TEST_F(VmxTool, DecodesPicturesAndPreviewsToPng)
{
    struct Case {
        const char *arguments;
        const char *reference;
        bool alpha;
    };
    const Case cases[] = {
        {"--size 96x64", "text_96x64_p166.dec.png", false},
        {"--size 96x64 --preview", "text_96x64_p166.preview.png", false},
        {"--size 64x48 --alpha", "alpha_64x48_p199.dec.png", true},
    };
    for (const Case &c : cases) {
        // The frame's name is the reference name up to its first dot:
        // "text_96x64_p166.preview.png" leads to "text_96x64_p166.vmx". The full picture and the
        // preview thus come from one frame.
        const std::string frame = std::string(c.reference).substr(0, std::string(c.reference).find('.')) + ".vmx";
        const ToolRun run = vmxtool("decode " + data(frame) + " " + file("out.png") + " " + c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        orva::png::BgraImage actual, expected;
        // readPng returns an error text, and an empty one means success.
        ASSERT_EQ(orva::png::readPng(file("out.png"), actual), "");
        ASSERT_EQ(orva::png::readPng(data(c.reference), expected), "");
        EXPECT_EQ(actual.hasAlpha, c.alpha) << c.arguments;
        // The sizes are compared first because the pixel vectors hold no shape: 96x64 and 64x96
        // have equally many bytes.
        ASSERT_EQ(actual.width, expected.width);
        ASSERT_EQ(actual.height, expected.height);
        EXPECT_EQ(actual.pixels, expected.pixels) << c.arguments;
    }
}

TEST_F(VmxTool, BenchReportsTimesSizeAndQuality)
{
    const ToolRun run = vmxtool("bench --size 64x48 --frames 3 --profile 133 --threads 1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Just the labels are looked for, since the times differ from machine to machine. The spaces
    // inside them are part of the match.
    for (const char *part : {"encode  median", "decode  median", "bytes   median", "quality "})
        EXPECT_NE(run.output.find(part), std::string::npos) << part << " missing in:\n" << run.output;
}

TEST_F(VmxTool, RefusesBadInputWithAReason)
{
    struct Case {
        std::string arguments;
        int exitCode;
        const char *reason;
    };
    const std::string frame = data("text_96x64_p166.vmx");
    // Refused from the header alone: decoding it first would take gigabytes.
    writeAnnouncingPng(file("huge.png"), 32767, 32767);
    // One grey buffer serves both pictures: tall.png takes all of its 64 * 4082 * 4 = 1044992
    // bytes, odd.png the first 63 * 32 * 4 = 8064.
    const std::vector<uint8_t> grey(64 * 4082 * 4, 128);
    ASSERT_EQ(orva::png::writePng(file("tall.png"), 64, 4082, grey.data(), 64 * 4, false), "");
    ASSERT_EQ(orva::png::writePng(file("odd.png"), 63, 32, grey.data(), 63 * 4, false), "");
    // Exit code 2 stands for a command line that is refused, 1 for a file, size or profile that
    // is. Hence --profile 500 gives 2, while 100 gets through the option parsing and is turned
    // down later with 1.
    const Case cases[] = {
        {"", 2, "usage"},
        {"transcode a b", 2, "unknown command"},
        {"encode " + data("text_96x64.png"), 2, "needs IN.png and OUT.vmx"},
        {"encode " + file("missing.png") + " " + file("x.vmx"), 1, "missing.png"},
        {"encode " + frame + " " + file("x.vmx"), 1, "PNG"},
        {"encode " + data("text_96x64.png") + " " + file("x.vmx") + " --profile 500", 2, "--profile"},
        {"encode " + file("huge.png") + " " + file("x.vmx"), 1,
         "cannot encode a 32767x32767 picture at profile 166 (the size must be within 16x16..7680x4320)"},
        {"encode " + file("tall.png") + " " + file("x.vmx"), 1,
         "(heights of 4081 to 4304 rows give a slice count no receiver accepts)"},
        {"encode " + file("odd.png") + " " + file("x.vmx"), 1, "(the width must be even)"},
        {"encode " + data("text_96x64.png") + " " + file("x.vmx") + " --profile 100", 1,
         "(the profile must be 0, 33, 66, 99, 133, 166 or 199)"},
        {"decode " + frame + " " + file("x.png"), 2, "--size WxH is required"},
        {"decode " + frame + " " + file("x.png") + " --size 96by64", 2, "must look like"},
        {"decode " + frame + " " + file("x.png") + " --size 96x48", 1, "invalid slice count"},
        {"decode " + frame + " " + file("x.png") + " --size 15x64", 1, "cannot decode"},
        {"decode " + data("text_96x64.png") + " " + file("x.png") + " --size 96x64", 1, "invalid codec format"},
        {"decode " + frame + " " + file("x.png") + " --size 96x64 --colour 709", 2, "unknown option --colour"},
        {"bench --frames 0", 2, "--frames"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after one fails.
    for (const Case &c : cases) {
        const ToolRun run = vmxtool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.arguments << "\n" << run.output;
    }
    // The cases share these two output names, so one look at the end shows whether a refused run
    // left a file behind.
    EXPECT_FALSE(std::filesystem::exists(file("x.png")));
    EXPECT_FALSE(std::filesystem::exists(file("x.vmx")));
}

} // namespace
