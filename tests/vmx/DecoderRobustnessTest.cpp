// Sizes and frames the decoder must refuse, the size extremes it must accept, and damaged data it
// must survive.
#include <gtest/gtest.h>

#include <vmx/Decoder.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "tests/vmx/FrameBuilder.h"
#include "tests/vmx/VmxVectors.h"

namespace {

// A tightly packed output buffer of four bytes per pixel. The 0x5A fill makes pixels the decoder
// never wrote stand out from a decoded picture.
std::vector<uint8_t> picture(const vmx::Decoder &decoder)
{
    return std::vector<uint8_t>(static_cast<size_t>(decoder.width()) * decoder.height() * 4, 0x5A);
}

// Every pixel equals the first; returns the first pixel's B, G, R, A.
std::array<uint8_t, 4> uniformColour(const std::vector<uint8_t> &pixels)
{
    std::array<uint8_t, 4> first{pixels[0], pixels[1], pixels[2], pixels[3]};
    for (size_t i = 0; i < pixels.size(); i += 4) {
        if (std::memcmp(&pixels[i], first.data(), 4) != 0) {
            // The failure is not fatal, so the caller still gets a colour to compare; stopping at
            // the first mismatch keeps a bad 8K picture from flooding the log.
            ADD_FAILURE() << "pixel " << i / 4 << " differs from the first";
            break;
        }
    }
    return first;
}

TEST(DecoderSizes, RefusesSizesOutsideTheCodecRange)
{
    struct Size {
        int width, height;
        bool accepted;
    };
    // Widths are even, heights may be odd. A slice is 16 rows and the frame stores the slice count
    // in one byte: 4080 rows make 255 slices, while 4081 to 4304 make 256 to 269, which wrap and
    // are refused. From 4305 rows the count is 270, the one wrapped value that is accepted.
    const Size sizes[] = {
        {16, 16, true},   {7680, 4320, true}, {18, 17, true},    {1366, 768, true}, {15, 16, false}, {17, 16, false},
        {14, 16, false},  {16, 15, false},    {7682, 16, false}, {16, 4321, false}, {0, 0, false},   {-16, 16, false},
        {64, 4080, true}, {64, 4081, false},  {64, 4304, false}, {64, 4305, true},
    };
    for (const Size &s : sizes)
        EXPECT_EQ(vmx::Decoder::create(s.width, s.height, false, 0) != nullptr, s.accepted)
            << s.width << "x" << s.height;
}

TEST(DecoderSizes, ChoosesTheColourMatrixByHeightUnlessTold)
{
    // A last argument of 0 lets the height decide, with 720 the first height to get 709. A nonzero
    // value wins over the height in both directions.
    EXPECT_EQ(vmx::Decoder::create(1280, 719, false, 0)->colorMatrix(), 601);
    EXPECT_EQ(vmx::Decoder::create(1280, 720, false, 0)->colorMatrix(), 709);
    EXPECT_EQ(vmx::Decoder::create(1280, 720, false, 601)->colorMatrix(), 601);
    EXPECT_EQ(vmx::Decoder::create(640, 360, false, 709)->colorMatrix(), 709);
}

TEST(DecoderLoad, RefusesMalformedFramesWithAReason)
{
    // Two slices of 16 rows each; the cases below are all variations of this one valid frame.
    const std::vector<uint8_t> good = vmxtest::FlatFrame{.width = 32, .height = 32}.build();
    const auto patched = [&](size_t offset, uint8_t value) {
        std::vector<uint8_t> f = good;
        f[offset] = value;
        return f;
    };
    const auto truncated = [&](size_t length) {
        return std::vector<uint8_t>(good.begin(), good.begin() + long(length));
    };
    // Short header: byte 2 is the slice count (2), the first DC length field is at 3.
    struct Case {
        const char *what;
        std::vector<uint8_t> frame;
        const char *reason; // part of the error text
    };
    std::vector<uint8_t> hugeDc = good;
    // The length is little-endian, so 0x10 in its second byte adds 4096, well over the limit of
    // 1024.
    hugeDc[3 + 1] = 0x10; // DC length of slice 0 becomes > 32 x 32 bytes
    // Cutting at 9 bytes leaves the 3-byte header, the 4-byte length and only 2 bytes of DC data.
    // The extended header has five bytes: 3, the DC shift, the format, the quality and the slice
    // count.
    const Case cases[] = {
        {"empty", {}, "no frame data"},
        {"four bytes", truncated(4), "buffer overflow"},
        {"unknown format", patched(0, 4), "invalid codec format"},
        {"zero format", patched(0, 0), "invalid codec format"},
        {"interlaced", patched(0, 2), "interlaced"},
        {"wrong slice count", patched(2, 3), "invalid slice count"},
        {"DC stream over the limit", hugeDc, "buffer overflow"},
        {"DC stream past the end", truncated(9), "buffer overflow"},
        {"cut inside the AC records", truncated(good.size() - 1), "buffer overflow"},
        {"extended header with DC shift 4", {3, 4, 1, 80, 2, 0, 0, 0, 0}, "DC shift"},
        {"extended header, unknown format byte", {3, 3, 5, 80, 2, 0, 0, 0, 0}, "invalid codec format"},
    };
    // One decoder takes all the cases in turn, so a refusal must also leave it fit for the next
    // load.
    auto decoder = vmx::Decoder::create(32, 32, false, 0);
    for (const Case &c : cases) {
        EXPECT_FALSE(decoder->load(c.frame.data(), c.frame.size())) << c.what;
        EXPECT_NE(decoder->lastError().find(c.reason), std::string::npos) << c.what << ": " << decoder->lastError();
        // A refused frame replaces the previous one: nothing is left to decode.
        std::vector<uint8_t> out = picture(*decoder);
        EXPECT_FALSE(decoder->decodeBgrx(out.data(), 4 * 32)) << c.what;
    }

    std::vector<uint8_t> trailing = good;
    // Extra bytes after the last record are tolerated: the stored lengths decide where the frame
    // ends.
    trailing.insert(trailing.end(), {1, 2, 3});
    EXPECT_TRUE(decoder->load(trailing.data(), trailing.size())) << decoder->lastError();
}

TEST(DecoderLoad, RefusesUnusableOutputBuffers)
{
    const std::vector<uint8_t> frame = vmxtest::FlatFrame{.width = 32, .height = 32}.build();
    auto decoder = vmx::Decoder::create(32, 32, false, 0);
    std::vector<uint8_t> out = picture(*decoder);
    EXPECT_FALSE(decoder->decodeBgrx(out.data(), 4 * 32));
    EXPECT_NE(decoder->lastError().find("no frame"), std::string::npos);
    ASSERT_TRUE(decoder->load(frame.data(), frame.size()));
    // One byte less than a full row of 128 is already too small. The preview call below is short
    // by one whole pixel.
    EXPECT_FALSE(decoder->decodeBgrx(out.data(), 4 * 32 - 1));
    EXPECT_FALSE(decoder->decodeBgra(nullptr, 4 * 32));
    EXPECT_FALSE(decoder->decodePreviewBgrx(out.data(), 4 * decoder->previewWidth() - 4));
    // The refused calls must not have used up or dropped the loaded frame.
    EXPECT_TRUE(decoder->decodeBgrx(out.data(), 4 * 32)) << decoder->lastError();
}

// The largest height has 270 slices, stored as 270 mod 256 = 14; any other byte is refused.
TEST(DecoderLoad, SliceCountWrapsForTheLargestHeight)
{
    auto tallest = vmx::Decoder::create(7680, 4320, false, 0);
    const std::vector<uint8_t> frame = vmxtest::FlatFrame{.width = 7680, .height = 4320}.build();
    ASSERT_EQ(frame[2], 14);
    ASSERT_TRUE(tallest->load(frame.data(), frame.size())) << tallest->lastError();
    std::vector<uint8_t> pixels = picture(*tallest);
    ASSERT_TRUE(tallest->decodeBgrx(pixels.data(), 4 * 7680)) << tallest->lastError();
    // Mid grey: luma 128 with neutral chroma gives 1.164 x (128 - 16) = 130.4 in each colour.
    EXPECT_EQ(uniformColour(pixels), (std::array<uint8_t, 4>{130, 130, 130, 255}));

    // Zero, and the neighbours on either side of 14; 13 is what 269 slices would wrap to.
    for (int byte : {0, 13, 15}) {
        std::vector<uint8_t> wrong = frame;
        wrong[2] = static_cast<uint8_t>(byte);
        EXPECT_FALSE(tallest->load(wrong.data(), wrong.size())) << byte;
    }
}

// An 8K-wide flat slice is one zero run of 122,880 positions (a 34-bit code); it must decode like
// the same run split into codes of at most 65,535.
TEST(DecoderRuns, LongRunsDecodeLikeSplitRuns)
{
    auto decoder = vmx::Decoder::create(7680, 32, false, 0);
    std::vector<std::vector<uint8_t>> pictures;
    // The first limit never splits. With 65,535 the run of 122,880 needs at least two codes, and
    // with 64 it needs at least 1,920, one for each block.
    for (uint64_t maxRun : {~uint64_t(0), uint64_t(65535), uint64_t(64)}) {
        const std::vector<uint8_t> frame = vmxtest::FlatFrame{.width = 7680, .height = 32, .maxRun = maxRun}.build();
        ASSERT_TRUE(decoder->load(frame.data(), frame.size())) << decoder->lastError();
        pictures.push_back(picture(*decoder));
        ASSERT_TRUE(decoder->decodeBgrx(pictures.back().data(), 4 * 7680)) << decoder->lastError();
    }
    EXPECT_EQ(uniformColour(pictures[0]), (std::array<uint8_t, 4>{130, 130, 130, 255}));
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0], pictures[2]);
}

TEST(DecoderDamage, ReportsRunsThatOverrunTheirPlane)
{
    // Slice 0's Y segment claims one position more than its blocks hold.
    vmxtest::BitWriter dc, ac;
    for (int p = 0; p < 3; ++p) {
        // A 16x16 slice holds four 8x8 luma blocks but two per chroma plane, as chroma is halved
        // only across.
        const int blocks = p == 0 ? 4 : 2;
        for (int b = 0; b < blocks; ++b)
            dc.dcDifference(b == 0 && p > 0 ? 1024 : 0);
        dc.align();
        // Y claims 64 x 4 + 1 = 257 positions where 256 exist; U and V claim their exact 128.
        // Aligning after each plane starts the next segment on a whole byte.
        ac.run(64 * uint64_t(blocks) + (p == 0 ? 1 : 0));
        ac.align();
    }
    // Short header: format 1, quality 80, one slice. The DC stream and then the AC stream follow,
    // each behind its length in four little-endian bytes.
    std::vector<uint8_t> frame{1, 80, 1};
    for (const std::vector<uint8_t> &stream : {dc.take(), ac.take()}) {
        const auto n = static_cast<uint32_t>(stream.size());
        frame.insert(frame.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)});
        frame.insert(frame.end(), stream.begin(), stream.end());
    }
    auto decoder = vmx::Decoder::create(16, 16, false, 0);
    // Loading succeeds because the stream lengths are consistent; the overrun shows only when the
    // codes are read.
    ASSERT_TRUE(decoder->load(frame.data(), frame.size())) << decoder->lastError();
    std::vector<uint8_t> out = picture(*decoder);
    EXPECT_FALSE(decoder->decodeBgrx(out.data(), 4 * 16));
    EXPECT_NE(decoder->lastError().find("damaged data in slice 0"), std::string::npos) << decoder->lastError();
}

// Random damage to real frames: every decode must finish and stay inside its buffers (the sanitizer
// build checks the latter); a refused or damaged frame always says why.
TEST(DecoderDamage, SurvivesRandomlyDamagedFrames)
{
    std::mt19937 random(20261216);
    for (const char *tag : {"mixed_18x34_p166", "alpha_64x48_p199", "text_96x64_p199"}) {
        const auto it = std::find_if(vmxtest::vectors().begin(), vmxtest::vectors().end(),
                                     [&](const vmxtest::Vector &v) { return v.tag == tag; });
        // The iterator is dereferenced below, so a missing tag has to end the test here.
        ASSERT_NE(it, vmxtest::vectors().end());
        const std::vector<uint8_t> original = vmxtest::readFile(it->path(".vmx"));
        auto decoder = vmx::Decoder::create(it->width, it->height, it->alpha, 0);
        // Both buffers are exactly as large as their pictures, so a write past the end leaves the
        // allocation, where a sanitizer can see it.
        std::vector<uint8_t> out = picture(*decoder);
        std::vector<uint8_t> small(static_cast<size_t>(decoder->previewWidth()) * decoder->previewHeight() * 4);
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> frame = original;
            const int edits = 1 + static_cast<int>(random() % 8);
            // XOR with 1 to 255 changes the byte at each edit, though two edits at one position
            // can cancel out.
            for (int e = 0; e < edits; ++e)
                frame[random() % frame.size()] ^= static_cast<uint8_t>(1 + random() % 255);
            // Every fifth round also cuts the frame to a random shorter length, which can be zero.
            if (round % 5 == 0)
                frame.resize(random() % frame.size());
            if (!decoder->load(frame.data(), frame.size())) {
                EXPECT_NE(decoder->lastError(), "");
                continue;
            }
            // Success is allowed too, as damage may still form valid codes; only a failure without
            // a reason is wrong.
            if (!decoder->decodeBgra(out.data(), 4 * it->width)) {
                EXPECT_NE(decoder->lastError(), "");
            }
            // Tried even after the full decode failed, since the preview has its own decoding
            // path.
            if (!decoder->decodePreviewBgra(small.data(), 4 * decoder->previewWidth())) {
                EXPECT_NE(decoder->lastError(), "");
            }
        }
    }
}

} // namespace
