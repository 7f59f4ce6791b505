#include "sender/capture/CursorMasks.h"
#include "sender/capture/OpaquePixels.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orva::sender;

// Rows with padding after them and an undefined fourth byte: each row lands at its place,
// the padding is left behind, every pixel comes out opaque.
TEST(OpaquePixels, PitchedRowsBecomeAnOpaqueImage)
{
    const int width = 3;
    const int height = 2;
    const qsizetype pitch = 16; // one pixel of padding a row
    std::vector<uchar> bits(size_t(pitch * height), 0xee);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uchar *p = bits.data() + y * pitch + x * 4;
            p[0] = uchar(10 * x);      // blue
            p[1] = uchar(100 + y);     // green
            p[2] = uchar(200 + x + y); // red
            p[3] = 0;                  // what the system leaves there
        }
    const QImage image = copyOpaqueRows(bits.data(), pitch, QSize(width, height));
    ASSERT_EQ(image.size(), QSize(width, height));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(reinterpret_cast<const QRgb *>(image.constScanLine(y))[x],
                      qRgba(200 + x + y, 100 + y, 10 * x, 255))
                << x << "," << y;

    EXPECT_TRUE(copyOpaqueRows(bits.data(), 11, QSize(width, height)).isNull()); // shorter than a row
    EXPECT_TRUE(copyOpaqueRows(bits.data(), pitch, QSize(0, height)).isNull());
    EXPECT_TRUE(copyOpaqueRows(nullptr, pitch, QSize(width, height)).isNull());
}

// The system's two drawings of one cursor, pixel by pixel: opaque, half see-through,
// untouched background, and an inverting part.
TEST(CursorMasks, BackgroundsGiveTheCursorsAlpha)
{
    struct Case
    {
        QRgb onBlack;
        QRgb onWhite;
        QRgb cursor; // premultiplied
    };
    const Case cases[] = {
        {qRgb(255, 0, 0), qRgb(255, 0, 0), qRgba(255, 0, 0, 255)},       // opaque red
        {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgba(0, 0, 0, 0)},         // background
        {qRgb(64, 64, 64), qRgb(191, 191, 191), qRgba(64, 64, 64, 128)}, // half grey
        {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgba(255, 255, 255, 255)}, // inverting
        {qRgb(0, 0, 0), qRgb(0, 0, 0), qRgba(0, 0, 0, 255)},             // opaque black
    };
    QImage black(int(std::size(cases)), 1, QImage::Format_RGB32);
    QImage white(black.size(), QImage::Format_RGB32);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        black.setPixel(i, 0, cases[i].onBlack);
        white.setPixel(i, 0, cases[i].onWhite);
    }
    const QImage cursor = cursorFromBackgrounds(black, white);
    ASSERT_EQ(cursor.format(), QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(reinterpret_cast<const QRgb *>(cursor.constScanLine(0))[i], cases[i].cursor) << i;

    EXPECT_TRUE(cursorFromBackgrounds(black, QImage(2, 2, QImage::Format_RGB32)).isNull());
}
