// Every reference frame must decode to exactly the reference pictures, on every CPU path.
#include <gtest/gtest.h>

#include <vmx/Decoder.h>

#include "tests/vmx/VmxVectors.h"

namespace {

using vmxtest::Vector;

using Case = vmxtest::VectorOnPath;

// Holds no state of its own: each test instance gets one reference frame paired with one CPU path.
class DecoderVectors : public testing::TestWithParam<Case> {};

// A read error is recorded but does not stop the test; the size checks on the returned image do
// that.
orva::png::BgraImage readReference(const std::string &path)
{
    orva::png::BgraImage image;
    const std::string error = orva::png::readPng(path, image);
    EXPECT_EQ(error, "");
    return image;
}

TEST_P(DecoderVectors, DecodesPictureAndPreviewExactly)
{
    const Vector &v = GetParam().vector;
    // Forces the path before the decoder exists, and for as long as this test body runs.
    vmxtest::ScopedCpuPath forced(GetParam().path);
    const std::vector<uint8_t> frame = vmxtest::readFile(v.path(".vmx"));
    // Catches a damaged or outdated vector file before it can look like a decoder fault.
    ASSERT_EQ(frame.size(), v.size);

    auto decoder = vmx::Decoder::create(v.width, v.height, v.alpha, 0);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->load(frame.data(), frame.size())) << decoder->lastError();
    EXPECT_EQ(decoder->quality(), v.quality);

    const orva::png::BgraImage expected = readReference(v.path(".dec.png"));
    ASSERT_EQ(expected.width, v.width);
    ASSERT_EQ(expected.height, v.height);
    // One worker and several must agree: slices are independent.
    for (int threads : {1, 3}) {
        decoder->setThreads(threads);
        // A fresh buffer for each thread count, so a slice left undecoded shows 0x5A and not the
        // previous pass's correct pixels.
        std::vector<uint8_t> picture(static_cast<size_t>(v.width) * v.height * 4, 0x5A);
        const bool decoded = v.alpha ? decoder->decodeBgra(picture.data(), 4 * v.width)
                                     : decoder->decodeBgrx(picture.data(), 4 * v.width);
        ASSERT_TRUE(decoded) << decoder->lastError();
        EXPECT_EQ(vmxtest::firstDifference(picture.data(), 4 * v.width, expected.pixels.data(), expected.stride(),
                                           v.width, v.height, true),
                  "")
            << threads << " threads";
    }
    if (v.alpha) {
        // An alpha frame decoded without alpha never reads the alpha plane: same colours, opaque.
        std::vector<uint8_t> opaque(static_cast<size_t>(v.width) * v.height * 4);
        ASSERT_TRUE(decoder->decodeBgrx(opaque.data(), 4 * v.width)) << decoder->lastError();
        // The reference holds the picture's real alpha while this output is opaque, so alpha is
        // left out of the comparison and checked separately below.
        EXPECT_EQ(vmxtest::firstDifference(opaque.data(), 4 * v.width, expected.pixels.data(), expected.stride(),
                                           v.width, v.height, false),
                  "");
        for (size_t i = 3; i < opaque.size(); i += 4)
            ASSERT_EQ(opaque[i], 255);
    }

    const orva::png::BgraImage preview = readReference(v.path(".preview.png"));
    ASSERT_EQ(preview.width, decoder->previewWidth());
    ASSERT_EQ(preview.height, decoder->previewHeight());
    // The last preview column has no luma block of its own when the width is 8 mod 16.
    const int comparedColumns = v.width % 16 == 8 ? preview.width - 1 : preview.width;
    // Works on whichever frame the decoder holds at the time, so it runs once per load. A failed
    // ASSERT inside it leaves only the lambda, and the test goes on.
    const auto checkPreview = [&](const char *what) {
        std::vector<uint8_t> small(static_cast<size_t>(preview.width) * preview.height * 4, 0x5A);
        const bool decoded = v.alpha ? decoder->decodePreviewBgra(small.data(), preview.stride())
                                     : decoder->decodePreviewBgrx(small.data(), preview.stride());
        ASSERT_TRUE(decoded) << what << ": " << decoder->lastError();
        EXPECT_EQ(vmxtest::firstDifference(small.data(), preview.stride(), preview.pixels.data(), preview.stride(),
                                           comparedColumns, preview.height, true),
                  "")
            << what;
    };
    checkPreview("whole frame");

    // The leading preview part alone is a valid frame for the preview, and only for the preview.
    ASSERT_TRUE(decoder->load(frame.data(), v.previewLength)) << decoder->lastError();
    checkPreview("preview part");
    std::vector<uint8_t> picture(static_cast<size_t>(v.width) * v.height * 4);
    // The data for the full picture is absent, so the full decode must fail with a reason even
    // though the load succeeded.
    EXPECT_FALSE(decoder->decodeBgrx(picture.data(), 4 * v.width));
    EXPECT_NE(decoder->lastError(), "");
}

INSTANTIATE_TEST_SUITE_P(AllVectors, DecoderVectors, testing::ValuesIn(vmxtest::vectorsOnEveryPath()),
                         [](const testing::TestParamInfo<Case> &test) {
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits and underscores.
                             return vmxtest::vectorOnPathName(test.param);
                         });

} // namespace
