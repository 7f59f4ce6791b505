/*
 * Checks the step between a captured image and the picture handed to the encoder. framePixels
 * turns a CapturedFrame into a pixel view, or into nothing for an empty frame, and
 * preparePumpPicture then crops the view to the target and fits it to the allowed size. The tests
 * compare sizes, pixel addresses and colours, so they also fix when pixels are borrowed from the
 * captured image and when they are copied.
 */
#include "sender/core/FramePixels.h"
#include "sender/core/PumpPicture.h"
#include "sender/core/SenderSettings.h"

#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// A picture whose pixel (x, y) encodes its own position, so crops can be checked.
QImage positionPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8));
    }
    return image;
}

} // namespace

TEST(PumpPicture, SizesFollowTheFullHdCapAndEvenWidth)
{
    // Scaling keeps the aspect ratio: 1920x1200 is brought to 1080 rows, and 1920 * 1080 / 1200
    // gives 1728 columns. The region at -10,-10 sized 27x300 has 17x290 pixels on the picture, and
    // the odd column is dropped to give 16x290. 1921x1080 just loses one column.
    const struct
    {
        QSize picture;
        const char *target;
        bool fullHd;
        QSize sent;
    } cases[] = {
        {{2560, 1440}, "display:0", true, {1920, 1080}},
        {{2560, 1440}, "display:0", false, {2560, 1440}},
        {{1920, 1200}, "display:0", true, {1728, 1080}},
        {{1921, 1080}, "display:0", true, {1920, 1080}},
        {{1922, 1087}, "display:0", true, {1908, 1080}}, // scaled to 1909 wide, then cut to even
        {{1280, 720}, "display:0", true, {1280, 720}},
        {{1920, 1080}, "region:0:1800,1000,400,400", true, {120, 80}},   // cut to the picture
        {{1920, 1080}, "region:0:100,1070,400,400", true, {1920, 1080}}, // 10 rows on it: whole
        {{1920, 1080}, "region:0:-10,-10,27,300", true, {16, 290}},
        {{3840, 2160}, "region:0:0,0,3840,1080", true, {1920, 540}},
        {{100, 15}, "display:0", true, {100, 15}},
        // Sizes the codec refuses are cut to ones it takes, keeping the top left corner.
        {{1920, 4200}, "region:0:0,0,1920,4090", false, {1920, 4080}},
        {{1920, 4304}, "display:0", false, {1920, 4080}},
        {{1920, 4305}, "display:0", false, {1920, 4305}},
        {{1920, 4400}, "display:0", false, {1920, 4320}},
        {{7690, 100}, "display:0", false, {7680, 100}},
        {{1920, 4090}, "display:0", true, {506, 1080}},
    };
    for (const auto &c : cases) {
        const QImage image = positionPicture(c.picture.width(), c.picture.height());
        const auto view = framePixels(CapturedFrame{image, 0});
        ASSERT_TRUE(view);
        const FramePixels picture = preparePumpPicture(*view, targetFromString(QLatin1String(c.target)), c.fullHd);
        EXPECT_EQ(QSize(picture.width, picture.height), c.sent) << c.target << " " << c.picture.width();
        // Both sides need at least 16 pixels, so the 100x15 picture keeps its size but is not
        // sendable.
        EXPECT_EQ(isSendable(picture), c.sent.width() >= 16 && c.sent.height() >= 16);
    }
}

TEST(PumpPicture, CropIsAViewIntoTheCapturedPicture)
{
    const QImage image = positionPicture(640, 480);
    const auto view = framePixels(CapturedFrame{image, 0});
    ASSERT_TRUE(view);
    EXPECT_EQ(view->bits, image.constBits()); // no copy for a 32-bit picture

    // The region is 33 wide and is cut to 32. Its last pixel therefore lies at x = 101 + 31 = 132
    // and y = 50 + 19 = 69.
    const FramePixels picture = preparePumpPicture(*view, targetFromString("region:0:101,50,33,20"), true);
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.height, 20);
    // A null holder means the pixels still belong to image, which has to outlive the view. Rows
    // are stepped with the full picture's stride, not with 32 * 4 bytes.
    EXPECT_TRUE(picture.holder.isNull());
    EXPECT_EQ(picture.bytesPerLine, image.bytesPerLine());
    const auto *first = reinterpret_cast<const QRgb *>(picture.bits);
    EXPECT_EQ(first[0], image.pixel(101, 50));
    const auto *last = reinterpret_cast<const QRgb *>(picture.bits + 19 * picture.bytesPerLine);
    EXPECT_EQ(last[31], image.pixel(132, 69));
}

TEST(PumpPicture, OtherFormatsAreConvertedAndEmptyFramesRefused)
{
    QImage rgb888(64, 32, QImage::Format_RGB888);
    rgb888.fill(QColor(10, 20, 30));
    const auto view = framePixels(CapturedFrame{rgb888, 0});
    ASSERT_TRUE(view);
    // Three-byte pixels cannot be viewed as QRgb, so the view keeps a converted copy alive in its
    // holder.
    EXPECT_EQ(view->holder.format(), QImage::Format_RGB32);
    EXPECT_EQ(reinterpret_cast<const QRgb *>(view->bits)[0], qRgb(10, 20, 30));
    EXPECT_FALSE(framePixels(CapturedFrame{}));
}
