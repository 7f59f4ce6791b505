// The encoder's interface: sizes and profiles it refuses, quality and rate control from frame to
// frame, saving, threads, and the frames it writes where other encoders write undecodable ones.
#include <gtest/gtest.h>

#include <vmx/Decoder.h>
#include <vmx/Encoder.h>

#include "tests/vmx/VmxVectors.h"

#include <algorithm>
#include <utility>

namespace {

orva::png::BgraImage readPicture(const std::string &name)
{
    orva::png::BgraImage image;
    EXPECT_EQ(orva::png::readPng(std::string(ORVA_VMX_VECTOR_DIR) + "/" + name, image), "");
    return image;
}

uint32_t le32(const std::vector<uint8_t> &bytes, size_t at)
{
    return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | uint32_t{bytes.at(at + 3)} << 24;
}

std::vector<uint8_t> saveFrame(vmx::Encoder &encoder)
{
    std::vector<uint8_t> frame(static_cast<size_t>(encoder.maxFrameLength()));
    const int written = encoder.save(frame.data(), static_cast<int>(frame.size()));
    EXPECT_GT(written, 0) << encoder.lastError();
    frame.resize(static_cast<size_t>(std::max(written, 0)));
    return frame;
}

TEST(EncoderCreate, RefusesSizesProfilesAndColourSpacesItCannotCode)
{
    struct Refused {
        int width, height, profile, colorSpace;
    };
    // clang-format off
    for (const Refused &r : std::initializer_list<Refused>{
             {14, 16, 166, 0}, {16, 15, 166, 0}, {17, 16, 166, 0}, {7682, 16, 166, 0}, {16, 4321, 166, 0},
             // 256..269 slices: the slice-count byte wraps and every receiver refuses the frames.
             {16, 4081, 166, 0}, {16, 4304, 166, 0},
             {16, 16, 100, 0}, {16, 16, -1, 0}, {16, 16, 166, 700}}) {
        // clang-format on
        EXPECT_FALSE(vmx::Encoder::create(r.width, r.height, r.profile, r.colorSpace))
            << r.width << "x" << r.height << " profile " << r.profile << " colour space " << r.colorSpace;
    }
    for (const Refused &a : std::initializer_list<Refused>{
             {16, 16, 0, 0}, {16, 17, 33, 601}, {7680, 16, 199, 709}, {16, 4080, 66, 0}, {16, 4305, 99, 0}})
        EXPECT_TRUE(vmx::Encoder::create(a.width, a.height, a.profile, a.colorSpace)) << a.width << "x" << a.height;
}

TEST(EncoderQuality, SetQualityClampsToTheProfileAndRoundsDown)
{
    auto standard = vmx::Encoder::create(64, 64, 166, 0);
    auto legacy = vmx::Encoder::create(64, 64, 99, 0);
    ASSERT_TRUE(standard && legacy);
    EXPECT_EQ(standard->quality(), 80);
    EXPECT_EQ(legacy->quality(), 80);
    for (auto [requested, expected] :
         {std::pair{0, 52}, {53, 52}, {77, 76}, {74, 72}, {91, 90}, {93, 93}, {99, 98}, {150, 98}}) {
        standard->setQuality(requested);
        EXPECT_EQ(standard->quality(), expected) << requested;
    }
    legacy->setQuality(0);
    EXPECT_EQ(legacy->quality(), 80);
}

// The same picture coded again and again: the quality climbs or falls in the codec's steps until the
// frame size lands in the profile's window, and every frame's size is the one other encoders write.
TEST(EncoderRateControl, RepeatedPictureFollowsTheQualitySteps)
{
    struct Sequence {
        const char *picture;
        int profile;
        std::vector<std::pair<int, int>> frames; // quality, bytes
    };
    // clang-format off
    const std::vector<Sequence> sequences = {
        {"desktop_1920x1080.png", 133,
         {{80, 384121}, {78, 367714}, {76, 352322}, {72, 322725}, {68, 301244}, {64, 280671}, {60, 264702},
          {56, 253585}, {52, 242880}, {52, 242880}}},
        {"desktop_1920x1080.png", 166, {{80, 403501}, {82, 422036}, {82, 422036}}},
        {"desktop_1920x1080.png", 199,
         {{80, 403501}, {82, 422036}, {84, 448590}, {86, 474234}, {88, 507797}, {90, 552932}, {90, 552932}}},
        {"desktop_640x360.png", 133, {{80, 45997}, {82, 48202}, {84, 51200}, {84, 51200}}},
        {"desktop_640x360.png", 166,
         {{80, 45997}, {82, 48202}, {84, 51200}, {86, 53940}, {88, 57782}, {90, 62739}, {92, 68696}, {93, 72813},
          {94, 77939}, {94, 77939}}},
        {"desktop_640x360.png", 199,
         {{80, 48858}, {82, 51063}, {84, 54061}, {86, 56801}, {88, 60643}, {90, 65600}, {92, 71557}, {93, 75674},
          {94, 80800}, {95, 87152}, {96, 95150}, {97, 105667}, {98, 120929}, {98, 120929}}},
    };
    // clang-format on
    for (const Sequence &s : sequences) {
        const orva::png::BgraImage picture = readPicture(s.picture);
        auto encoder = vmx::Encoder::create(picture.width, picture.height, s.profile, 0);
        ASSERT_TRUE(encoder);
        for (size_t i = 0; i < s.frames.size(); ++i) {
            SCOPED_TRACE(std::string(s.picture) + " profile " + std::to_string(s.profile) + " frame "
                         + std::to_string(i + 1));
            EXPECT_EQ(encoder->quality(), s.frames[i].first);
            ASSERT_EQ(encoder->encodeBgrx(picture.pixels.data(), picture.stride(), false), 0);
            const std::vector<uint8_t> frame = saveFrame(*encoder);
            EXPECT_EQ(frame.size(), static_cast<size_t>(s.frames[i].second));
            EXPECT_EQ(frame.at(frame.at(0) == 3 ? 3 : 1), s.frames[i].first) << "quality byte";
        }
    }
}

TEST(EncoderSave, RefusesWithoutAFrameOrRoomAndThenLeavesTheQualityAlone)
{
    const orva::png::BgraImage picture = readPicture("desktop_640x360.png");
    auto encoder = vmx::Encoder::create(picture.width, picture.height, 166, 0);
    ASSERT_TRUE(encoder);
    std::vector<uint8_t> buffer(static_cast<size_t>(encoder->maxFrameLength()));

    EXPECT_EQ(encoder->save(buffer.data(), static_cast<int>(buffer.size())), 0);
    EXPECT_NE(encoder->lastError(), "");
    EXPECT_EQ(encoder->frameLength(), 0);
    EXPECT_EQ(encoder->previewLength(), 0);
    EXPECT_EQ(encoder->quality(), 80);

    ASSERT_EQ(encoder->encodeBgrx(picture.pixels.data(), picture.stride(), false), 0);
    const int length = encoder->frameLength();
    ASSERT_EQ(length, 45997);
    EXPECT_EQ(encoder->previewLength(), 4573);
    EXPECT_LE(length, encoder->maxFrameLength());
    for (auto [dst, capacity] : {std::pair{buffer.data(), length - 1},
                                 {buffer.data(), 0},
                                 {buffer.data(), -5},
                                 {static_cast<uint8_t *>(nullptr), length}}) {
        EXPECT_EQ(encoder->save(dst, capacity), 0) << capacity;
        EXPECT_EQ(encoder->quality(), 80) << "a failed save must not move the quality";
    }
    EXPECT_EQ(encoder->save(buffer.data(), length), length);
    EXPECT_EQ(encoder->quality(), 82);
}

TEST(EncoderInput, RowPaddingIsIgnoredAndBadArgumentsAreRefused)
{
    const orva::png::BgraImage picture = readPicture("mixed_100x56.png");
    const int stride = picture.stride() + 12;
    std::vector<uint8_t> padded(static_cast<size_t>(stride) * picture.height, 0xA5);
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.pixels.data() + y * picture.stride(), picture.stride(), padded.data() + y * stride);

    auto packed = vmx::Encoder::create(picture.width, picture.height, 166, 0);
    auto strided = vmx::Encoder::create(picture.width, picture.height, 166, 0);
    ASSERT_TRUE(packed && strided);
    ASSERT_EQ(packed->encodeBgrx(picture.pixels.data(), picture.stride(), false), 0);
    ASSERT_EQ(strided->encodeBgrx(padded.data(), stride, false), 0);
    EXPECT_EQ(saveFrame(*strided), saveFrame(*packed));

    EXPECT_EQ(strided->encodeBgrx(padded.data(), picture.stride() - 4, false), vmx::EncodeInvalidParameters);
    EXPECT_NE(strided->lastError(), "");
    EXPECT_EQ(strided->encodeBgra(nullptr, stride, false), vmx::EncodeInvalidParameters);
}

TEST(EncoderThreads, DefaultCountsAndReplacement)
{
    auto small = vmx::Encoder::create(640, 360, 166, 0);
    auto tall = vmx::Encoder::create(2560, 1440, 166, 0);
    ASSERT_TRUE(small && tall);
    EXPECT_EQ(small->threads(), 2);
    EXPECT_EQ(tall->threads(), 4);
    small->setThreads(0);
    small->setThreads(-3);
    EXPECT_EQ(small->threads(), 2);
    small->setThreads(5);
    EXPECT_EQ(small->threads(), 5);
}

// Alternating alpha and no alpha on one encoder gives the frames fresh encoders give.
TEST(EncoderInput, AlphaCanChangeFromFrameToFrame)
{
    const orva::png::BgraImage picture = readPicture("alpha_64x48.png");
    auto reused = vmx::Encoder::create(picture.width, picture.height, 166, 0);
    ASSERT_TRUE(reused);
    for (bool alpha : {true, false, true}) {
        auto fresh = vmx::Encoder::create(picture.width, picture.height, 166, 0);
        ASSERT_TRUE(fresh);
        for (vmx::Encoder *e : {reused.get(), fresh.get()}) {
            e->setQuality(80);
            ASSERT_EQ(alpha ? e->encodeBgra(picture.pixels.data(), picture.stride(), false)
                            : e->encodeBgrx(picture.pixels.data(), picture.stride(), false),
                      0);
        }
        EXPECT_EQ(saveFrame(*reused), saveFrame(*fresh)) << "alpha " << alpha;
    }
}

// Reads plane segment 0 of the AC stream of slice 0 and returns its zero runs (positions covered
// must add up to `positions`).
std::vector<uint64_t> firstAcSegmentRuns(const std::vector<uint8_t> &frame, int slices, uint64_t positions)
{
    size_t at = frame.at(0) == 3 ? 5 : 3;
    for (int s = 0; s < slices; ++s) {
        at += 4 + le32(frame, at);
    }
    size_t bit = 8 * (at + 4);
    auto next = [&] {
        const int b = (frame.at(bit / 8) >> (7 - bit % 8)) & 1;
        ++bit;
        return b;
    };
    // A value code's first zero is part of its Exp-Golomb prefix, already read to tell it from a run.
    auto expGolomb = [&](int zeros) {
        while (next() == 0)
            ++zeros;
        uint64_t m = 1;
        for (int i = 0; i < zeros; ++i)
            m = m << 1 | static_cast<uint64_t>(next());
        return m;
    };
    std::vector<uint64_t> runs;
    uint64_t covered = 0;
    while (covered < positions) {
        if (next() == 1) {
            runs.push_back(expGolomb(0));
            covered += runs.back();
        } else {
            expGolomb(1);
            ++covered;
        }
    }
    EXPECT_EQ(covered, positions);
    return runs;
}

// An empty area wider than 1024 blocks makes one zero run of more than 65,535 positions. Some
// receivers misread its 34-bit code, so by default it is split; both forms decode to one picture.
TEST(EncoderLongRuns, SplitByDefaultAndOptionallyWhole)
{
    const int width = 4160, height = 16; // 1040 luma blocks in the slice: 66,560 positions
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x80);
    // Detail only in the lower block row, at its right end: the run from the start of the segment
    // covers the whole upper block row and most of the lower one.
    for (int y = 10; y < 14; ++y)
        std::fill_n(pixels.data() + (static_cast<size_t>(y) * width + width - 20) * 4, 4 * 6, uint8_t{0xF0});

    std::vector<uint8_t> frames[2];
    for (bool split : {true, false}) {
        auto encoder = vmx::Encoder::create(width, height, 166, 0);
        ASSERT_TRUE(encoder);
        encoder->setSplitLongRuns(split);
        ASSERT_EQ(encoder->encodeBgrx(pixels.data(), 4 * width, false), 0);
        frames[split] = saveFrame(*encoder);
        const std::vector<uint64_t> runs = firstAcSegmentRuns(frames[split], 1, 64 * 1040);
        const uint64_t longest = *std::max_element(runs.begin(), runs.end());
        if (split)
            EXPECT_LE(longest, 65535u);
        else
            EXPECT_GT(longest, 65535u);
    }

    std::vector<uint8_t> pictures[2];
    for (int i = 0; i < 2; ++i) {
        auto decoder = vmx::Decoder::create(width, height, false, 0);
        ASSERT_TRUE(decoder);
        ASSERT_TRUE(decoder->load(frames[i].data(), frames[i].size())) << decoder->lastError();
        pictures[i].resize(pixels.size());
        ASSERT_TRUE(decoder->decodeBgrx(pictures[i].data(), 4 * width)) << decoder->lastError();
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

// A picture found by searching for the largest AC stream: at quality 98 one of its slices exceeds what
// receivers accept (56 bytes per coded luma column). The encoder must code it one level coarser.
TEST(EncoderLimits, OversizedSliceIsCodedAtALowerQuality)
{
    const orva::png::BgraImage picture = readPicture("encoder/oversized_slice_16x16.png");
    auto encoder = vmx::Encoder::create(picture.width, picture.height, 199, 0);
    ASSERT_TRUE(encoder);
    encoder->setQuality(98);
    ASSERT_EQ(encoder->encodeBgra(picture.pixels.data(), picture.stride(), false), 0);
    const std::vector<uint8_t> frame = saveFrame(*encoder);
    EXPECT_EQ(frame.at(1), 97);
    EXPECT_LE(le32(frame, 3 + 4 + le32(frame, 3)), 56u * 16u);

    auto decoder = vmx::Decoder::create(picture.width, picture.height, true, 0);
    ASSERT_TRUE(decoder);
    EXPECT_TRUE(decoder->load(frame.data(), frame.size())) << decoder->lastError();
}

} // namespace
