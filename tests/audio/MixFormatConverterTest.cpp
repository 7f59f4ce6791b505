/*
 * Feeds blocks with known contents through MixFormatConverter and compares what comes out with the
 * stereo float at 48 kHz they should become. A converter that resamples carries on from one block
 * to the next, so the blocks of a stream go through the same converter in order, and each case
 * makes its own. The last two tests check the text made from a result code and the Windows version
 * from which process loopback is offered.
 */
#include "vamu/platform/audio/MixFormatConverter.h"
#include "vamu/platform/audio/ProcessLoopbackVersion.h"
#include "vamu/platform/audio/ResultCodeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace vamu::platform;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<float> convertAll(MixFormatConverter &converter, const void *data, int frames)
{
    // The frame count goes in as the input's and comes back as the output's, which differs when
    // the rate changes. The output has two floats a frame whatever the input had; null becomes an
    // empty vector.
    const float *out = converter.convert(data, &frames);
    return out ? std::vector<float>(out, out + size_t(frames) * 2) : std::vector<float>();
}

} // namespace

TEST(MixFormatConverter, ProgramFormatPassesThroughUntouched)
{
    MixFormatConverter converter({SampleEncoding::Float32, 2, 48000});
    EXPECT_TRUE(converter.passesThrough());
    const float block[] = {0.25f, -0.5f, 1.0f, 0.0f};
    int frames = 2;
    // Compares addresses, not samples: the caller's own block comes back without a copy.
    EXPECT_EQ(converter.convert(block, &frames), block);
    EXPECT_EQ(frames, 2);
}

// Each encoding's full scale and sign, mono on both sides, the first two of many channels.
TEST(MixFormatConverter, SamplesAndChannelsBecomeStereoFloat)
{
    {
        // The divisor is 32768: 16384 gives exactly 0.5 and -32768 exactly -1, while 32767 stays
        // just below 1 and is compared with a tolerance.
        const int16_t block[] = {16384, -32768, 32767, 0};
        MixFormatConverter converter({SampleEncoding::Int16, 2, 48000});
        const auto out = convertAll(converter, block, 2);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_FLOAT_EQ(out[0], 0.5f);
        EXPECT_FLOAT_EQ(out[1], -1.0f);
        EXPECT_NEAR(out[2], 1.0f, 1e-4);
        EXPECT_FLOAT_EQ(out[3], 0.0f);
    }
    {
        // 0x400000 is half of the 24-bit range, 0x800000 its lowest value.
        const uint8_t block[] = {0x00, 0x00, 0x40, 0x00, 0x00, 0x80};
        MixFormatConverter converter({SampleEncoding::Int24, 2, 48000});
        // Six bytes make one stereo frame, three a sample with the lowest byte first; the top bit
        // of the third is the sign.
        const auto out = convertAll(converter, block, 1);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_FLOAT_EQ(out[0], 0.5f);
        EXPECT_FLOAT_EQ(out[1], -1.0f);
    }
    {
        const int32_t block[] = {int32_t(0x40000000), -0x40000000};
        MixFormatConverter converter({SampleEncoding::Int32, 1, 48000});
        EXPECT_EQ(convertAll(converter, block, 2), (std::vector<float>{0.5f, 0.5f, -0.5f, -0.5f}));
    }
    {
        // The second frame starts at index 6. The 9.0 values would show at once if further
        // channels were mixed in.
        const float block[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, -0.1f, -0.2f, 9.0f, 9.0f, 9.0f, 9.0f};
        MixFormatConverter converter({SampleEncoding::Float32, 6, 48000});
        EXPECT_EQ(convertAll(converter, block, 2), (std::vector<float>{0.1f, 0.2f, -0.1f, -0.2f}));
    }
}

// A second of another rate, in blocks of odd sizes, becomes a second at 48 kHz, and a sine
// keeps its shape across the joins of the blocks.
TEST(MixFormatConverter, OtherRatesAreResampledSmoothlyAcrossBlocks)
{
    for (const int rate : {44100, 96000, 16000}) {
        MixFormatConverter converter({SampleEncoding::Float32, 2, rate});
        const double hz = 440.0;
        std::vector<float> input(size_t(rate) * 2);
        for (int i = 0; i < rate; ++i)
            input[size_t(i) * 2] = input[size_t(i) * 2 + 1] = float(std::sin(2 * kPi * hz * i / rate));
        std::vector<float> left;
        int offset = 0;
        for (int block = 0; offset < rate; ++block) {
            // The sizes run 97, 228, 359 and so on, and the last block is cut to what is left.
            const int frames = std::min(rate - offset, 97 + (block * 131) % 700);
            const auto out = convertAll(converter, input.data() + size_t(offset) * 2, frames);
            for (size_t i = 0; i < out.size(); i += 2)
                left.push_back(out[i]);
            offset += frames;
        }
        // The frames between the last input and the next block's first come with that block.
        EXPECT_NEAR(double(left.size()), 48000.0, 48000.0 / rate + 1) << rate;
        // Output frame n lies at input frame n * rate / 48000.
        double worst = 0;
        for (size_t n = 0; n < left.size(); ++n)
            worst = std::max(worst, std::fabs(left[n] - std::sin(2 * kPi * hz * double(n) / 48000.0)));
        // Losing or repeating one output frame at a join would shift the sine by 2 * pi * 440 /
        // 48000, an error of up to about 0.058, which is above both limits.
        EXPECT_LT(worst, rate < 48000 ? 0.02 : 0.005) << rate;
    }
}

TEST(ResultCodeText, WordsComeWithTheFullCode)
{
    EXPECT_EQ(resultCodeText(5, QString()), QStringLiteral("0x00000005"));
    // The line break at the end of the system's text is dropped, its full stop stays.
    EXPECT_EQ(resultCodeText(0x80070005u, QStringLiteral("Access is denied.\r\n")),
              QStringLiteral("Access is denied., 0x80070005"));
    EXPECT_EQ(resultCodeText(0x88890004u, QStringLiteral("the audio device was removed")),
              QStringLiteral("the audio device was removed, 0x88890004"));
}

TEST(ProcessLoopbackVersion, FromWindows10Version2004On)
{
    // The build decides only within version 10; version 11 passes even with build 0.
    EXPECT_FALSE(hasProcessLoopback(10, 19040));
    EXPECT_TRUE(hasProcessLoopback(10, 19041));
    EXPECT_TRUE(hasProcessLoopback(11, 0));
    EXPECT_FALSE(hasProcessLoopback(6, 9600));
}
