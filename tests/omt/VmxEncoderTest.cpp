/*
 * Drives VmxEncoder with generated pictures and checks the bytes it writes, either by decoding
 * them again with vmx::Decoder or by comparing the output of two encoders. Other tests watch the
 * encoder's state from outside: instancesCreated() shows whether a call kept or replaced the codec
 * instance, while profile(), quality(), threads() and bufferSize() show what the encoder is set up
 * with. State carries over from one call to the next, so the order of calls inside a test matters.
 */
#include "vamu/omt/OmtSender.h"
#include "vamu/omt/VmxEncoder.h"

#include "tests/omt/QtPrinters.h"
#include "tests/omt/TestPictures.h"

#include "vmx/Decoder.h"

#include <gtest/gtest.h>

using namespace vamu::omt;

namespace {

// Encodes at offset 0. Tests that only care about success or encoder state may leave out the
// outputs; local variables then take them, so encode() still gets valid pointers.
bool encodePicture(VmxEncoder &encoder, const QImage &picture, int quality, int fps, QByteArray *out = nullptr,
                   int *previewLength = nullptr)
{
    QByteArray ignored;
    int ignoredLength = 0;
    return encoder.encode(picture.constBits(), int(picture.bytesPerLine()), picture.width(), picture.height(), false,
                          quality, fps, out ? out : &ignored, 0, previewLength ? previewLength : &ignoredLength);
}

} // namespace

TEST(VmxEncoder, EncodesPicturesTheDecoderReads)
{
    const QImage picture = testPicture(640, 360);
    VmxEncoder encoder;
    QByteArray compressed;
    int previewLength = 0;
    ASSERT_TRUE(encodePicture(encoder, picture, OmtQualityDefault, 60, &compressed, &previewLength));
    EXPECT_EQ(encoder.profile(), VmxEncoder::kProfileStandard);
    EXPECT_GT(previewLength, 0);
    EXPECT_LT(previewLength, compressed.size());

    auto decoder = vmx::Decoder::create(640, 360, false, 0);
    ASSERT_TRUE(decoder);
    ASSERT_TRUE(decoder->load(reinterpret_cast<const uint8_t *>(compressed.constData()), size_t(compressed.size())))
        << decoder->lastError();
    // On a little-endian machine RGB32 lies in memory as B, G, R and an unused byte, which is the
    // layout decodeBgrx() fills.
    QImage decoded(640, 360, QImage::Format_RGB32);
    ASSERT_TRUE(decoder->decodeBgrx(decoded.bits(), int(decoded.bytesPerLine())));
    double squaredError = 0;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) {
            const QRgb a = picture.pixel(x, y);
            const QRgb b = decoded.pixel(x, y);
            for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
                squaredError += d * d;
        }
    }
    // Peak signal-to-noise ratio over all 640 * 360 * 3 channel values. The 35 dB limit allows a
    // mean squared error of about 20.6, or roughly 4.5 levels out of 255 per channel.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squaredError / (640.0 * 360 * 3)));
    EXPECT_GT(psnr, 35.0);
    // The preview prefix alone loads as a preview.
    ASSERT_TRUE(decoder->load(reinterpret_cast<const uint8_t *>(compressed.constData()), size_t(previewLength)));
    // The preview is an eighth of the picture on each side: 640 / 8 = 80 and 360 / 8 = 45.
    EXPECT_EQ(decoder->previewWidth(), 80);
    EXPECT_EQ(decoder->previewHeight(), 45);
}

TEST(VmxEncoder, WritesBehindTheFrameHeadersIntoTheBufferItIsGiven)
{
    const QImage picture = testPicture(640, 360);
    // The reference bytes come from a separate encoder, because the codec's quality can move from
    // picture to picture. Both encoders compress this picture as their first, so their output can
    // be compared byte for byte.
    VmxEncoder alone;
    QByteArray compressed;
    ASSERT_TRUE(encodePicture(alone, picture, OmtQualityDefault, 60, &compressed));

    VmxEncoder behind;
    // prepare() comes first because bufferSize() is needed for the reservation before anything is
    // encoded.
    ASSERT_TRUE(behind.prepare(640, 360, OmtQualityDefault, 60));
    const QByteArray headers(kVideoPayloadOffset, 'h');
    QByteArray frame = headers;
    // Until here frame shares its bytes with headers. Reserving gives it a block of its own, so
    // the address taken next stays the same unless encode() reallocates.
    frame.reserve(kVideoPayloadOffset + behind.bufferSize());
    const char *memory = frame.constData();
    int previewLength = 0;
    ASSERT_TRUE(behind.encode(picture.constBits(), int(picture.bytesPerLine()), 640, 360, false, OmtQualityDefault, 60,
                              &frame, kVideoPayloadOffset, &previewLength));
    EXPECT_EQ(frame.constData(), memory) << "written in place, not into a new allocation";
    EXPECT_EQ(frame.left(kVideoPayloadOffset), headers);
    EXPECT_EQ(frame.mid(kVideoPayloadOffset), compressed);
    EXPECT_GT(previewLength, 0);
}

TEST(VmxEncoder, FailuresLeaveTheOutputAlone)
{
    VmxEncoder encoder;
    const QImage picture = testPicture(640, 360);
    QByteArray out("untouched");
    // No real length is negative, so a surviving -5 proves that the failed calls did not write to
    // it.
    int previewLength = -5;
    struct Case
    {
        const char *what;
        const uint8_t *pixels;
        int stride;
        int width;
        int height;
    };
    // A row of 640 pixels at 4 bytes each takes 2560 bytes, so a stride of 2556 is one pixel
    // short. Each other row breaks just the pointer or a size limit.
    const Case cases[] = {
        {"no pixels", nullptr, 2560, 640, 360},
        {"too narrow", picture.constBits(), 2560, 15, 360},
        {"too wide", picture.constBits(), 2560, 7682, 4320},
        {"too tall", picture.constBits(), 2560, 640, 4322},
        {"stride below a row", picture.constBits(), 2556, 640, 360},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(encoder.encode(c.pixels, c.stride, c.width, c.height, false, 0, 60, &out, 0, &previewLength))
            << c.what;
        EXPECT_EQ(out, QByteArray("untouched")) << c.what;
        EXPECT_EQ(previewLength, -5) << c.what;
    }
    EXPECT_EQ(encoder.instancesCreated(), 1u) << "only the bad stride reached the codec";

    // An odd width is the codec's refusal: the old instance is gone and none replaces it.
    EXPECT_FALSE(encoder.encode(picture.constBits(), 2560, 639, 360, false, 0, 60, &out, 0, &previewLength));
    EXPECT_FALSE(encoder.hasInstance());
    // The refusal does not stick: the same encoder takes a valid picture right afterwards.
    EXPECT_TRUE(encodePicture(encoder, picture, 0, 60));
}

TEST(VmxEncoder, ReusesTheInstanceUntilProfileSizeOrRateChange)
{
    const QImage picture = testPicture(320, 240);
    VmxEncoder encoder;
    // Several pictures let the codec move its quality away from where a new instance starts.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(encodePicture(encoder, picture, OmtQualityDefault, 30));
    ASSERT_EQ(encoder.instancesCreated(), 1u);
    // Kept as the baseline, so the later checks compare thread counts with each other and not with
    // a fixed number.
    const int ownThreads = encoder.threads();

    ASSERT_TRUE(encodePicture(encoder, picture, OmtQualityMedium, 30));
    EXPECT_EQ(encoder.instancesCreated(), 1u) << "Default and Medium share a profile";
    EXPECT_EQ(encoder.profile(), VmxEncoder::kProfileStandard);

    const int beforeSwitch = encoder.quality();
    ASSERT_NE(beforeSwitch, 80) << "a new instance starts at 80; the carry-over would not show";
    ASSERT_TRUE(encoder.prepare(320, 240, OmtQualityHigh, 30));
    EXPECT_EQ(encoder.instancesCreated(), 2u);
    EXPECT_EQ(encoder.profile(), VmxEncoder::kProfileHigh);
    EXPECT_EQ(encoder.quality(), beforeSwitch) << "the reached quality carries over";

    ASSERT_TRUE(encoder.prepare(320, 240, OmtQualityLow, 30));
    EXPECT_EQ(encoder.profile(), VmxEncoder::kProfileLow);
    ASSERT_TRUE(encoder.prepare(320, 240, OmtQualityLow, 60));
    // Instances so far: the first at 30 fps, one for High, one for Low, and one for going from 30
    // to 60 fps.
    EXPECT_EQ(encoder.instancesCreated(), 4u);
    EXPECT_EQ(encoder.threads(), ownThreads);
    ASSERT_TRUE(encoder.prepare(320, 240, OmtQualityLow, 61));
    EXPECT_EQ(encoder.instancesCreated(), 5u);
    EXPECT_EQ(encoder.threads(), 2 * ownThreads) << "above 60 fps the codec gets twice its threads";
    ASSERT_TRUE(encoder.prepare(322, 240, OmtQualityLow, 61));
    EXPECT_EQ(encoder.instancesCreated(), 6u);
}

TEST(VmxEncoder, EncodableSizesAreOnesTheCodecTakes)
{
    VmxEncoder encoder;
    for (const int height : {4080, 4081, 4200, 4304, 4305, 4320, 5000}) {
        const QSize size = VmxEncoder::encodableSize(1920, height);
        EXPECT_EQ(size.width(), 1920);
        // Heights from 4081 to 4304 drop to 4080, and the rest are only capped at 4320: 4200 gives
        // 4080, 4305 stays, 5000 gives 4320.
        EXPECT_EQ(size.height(), height > 4080 && height < 4305 ? 4080 : std::min(height, 4320)) << height;
        EXPECT_TRUE(encoder.prepare(size.width(), size.height(), 0, 30)) << height;
        if (size.height() != height) {
            EXPECT_FALSE(encoder.prepare(1920, height, 0, 30)) << height << " is refused as it stands";
        }
    }
    EXPECT_EQ(VmxEncoder::encodableSize(8000, 100), QSize(7680, 100));
}

TEST(VmxEncoder, BufferHoldsWhatFitsIntoOneFrame)
{
    VmxEncoder encoder;
    ASSERT_TRUE(encoder.prepare(640, 360, 0, 60));
    // Four bytes per pixel plus 65536: 921600 + 65536 = 987136.
    EXPECT_EQ(encoder.bufferSize(), 640 * 360 * 4 + 65536);
    // Capped so that the picture plus its 32-byte video header stays within 10 MiB.
    ASSERT_TRUE(encoder.prepare(7680, 4320, 0, 60));
    // The uncapped sum would be over 132 million bytes for this size, so the limit decides.
    EXPECT_EQ(encoder.bufferSize(), 10485760 - 32);
}

TEST(VmxEncoder, FrameRateIsRoundedForTheEncoder)
{
    // 30000/1001 is about 29.97 and rounds to 30. A zero or negative denominator gives 60 instead
    // of a division.
    EXPECT_EQ(roundedFrameRate(60, 1), 60);
    EXPECT_EQ(roundedFrameRate(30000, 1001), 30);
    EXPECT_EQ(roundedFrameRate(60000, 1001), 60);
    EXPECT_EQ(roundedFrameRate(30, 0), 60);
    EXPECT_EQ(roundedFrameRate(30, -1), 60);
}
