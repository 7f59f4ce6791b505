// Every reference frame must come out of the encoder byte for byte from its input picture, on every
// CPU path and with any number of worker threads.
#include <gtest/gtest.h>

#include <vmx/Encoder.h>

#include "tests/vmx/VmxVectors.h"

namespace {

using vmxtest::Vector;

using Case = vmxtest::VectorOnPath;

class EncoderVectors : public testing::TestWithParam<Case> {};

TEST_P(EncoderVectors, ReproducesFrameBytes)
{
    const Vector &v = GetParam().vector;
    // Stays in scope to the end of the test body, so both encoders below are created and run while
    // it is in place.
    vmxtest::ScopedCpuPath forced(GetParam().path);
    orva::png::BgraImage input;
    ASSERT_EQ(orva::png::readPng(std::string(ORVA_VMX_VECTOR_DIR) + "/" + v.input, input), "");
    ASSERT_EQ(input.width, v.width);
    ASSERT_EQ(input.height, v.height);
    const std::vector<uint8_t> expected = vmxtest::readFile(v.path(".vmx"));
    ASSERT_EQ(expected.size(), v.size);

    // Each thread count gets a fresh encoder, so the second pass cannot lean on state left by the
    // first.
    for (int threads : {1, 3}) {
        auto encoder = vmx::Encoder::create(v.width, v.height, v.profile, vmx::ColorSpaceUndefined);
        ASSERT_TRUE(encoder);
        encoder->setThreads(threads);
        // Without a forced quality the encoder's own default has to lead to the reference bytes.
        if (v.qualityForced)
            encoder->setQuality(v.quality);
        const int result = v.alpha ? encoder->encodeBgra(input.pixels.data(), input.stride(), false)
                                   : encoder->encodeBgrx(input.pixels.data(), input.stride(), false);
        ASSERT_EQ(result, 0) << encoder->lastError();
        EXPECT_EQ(static_cast<size_t>(encoder->previewLength()), v.previewLength);

        // The buffer starts at the encoder's upper bound and is cut to the length save() returns,
        // once that is known to be positive.
        std::vector<uint8_t> frame(static_cast<size_t>(encoder->maxFrameLength()));
        const int written = encoder->save(frame.data(), static_cast<int>(frame.size()));
        ASSERT_GT(written, 0) << encoder->lastError();
        frame.resize(static_cast<size_t>(written));
        // Must stop the test on a mismatch: the loop below indexes both vectors but checks only
        // the length of frame.
        ASSERT_EQ(frame.size(), expected.size()) << "threads " << threads;
        // Counts the equal leading bytes, so a failure reports an offset instead of dumping two
        // whole frames. If byte 7 differs first, at stops at 7; if none does, it reaches
        // frame.size().
        size_t at = 0;
        while (at < frame.size() && frame[at] == expected[at])
            ++at;
        EXPECT_EQ(at, frame.size()) << "first differing byte, threads " << threads;
    }
}

INSTANTIATE_TEST_SUITE_P(AllVectors, EncoderVectors, testing::ValuesIn(vmxtest::vectorsOnEveryPath()),
                         [](const testing::TestParamInfo<Case> &test) {
                             return vmxtest::vectorOnPathName(test.param);
                         });

} // namespace
