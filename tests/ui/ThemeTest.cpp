/*
 * Pins down the look of the program: the exact style sheet, the palette colours, the application
 * and tray icons and the check mark images. The icons are rendered to images and sampled at points
 * given as fractions of the side length, so one list of points serves several sizes. iconImage()
 * renders, at() splits a pixel into colour and opacity, and near() compares colours with a
 * tolerance, because anti-aliasing and rounding shift them slightly.
 */
#include "sender/ui/Theme.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// The conversion to ARGB32 gives colours that are not multiplied by their opacity. A
// half-transparent white edge pixel then still reads as white and not as grey, and colour and
// opacity can be checked apart.
QImage iconImage(const QIcon &icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Colour (without alpha) and opacity of one pixel.
struct Pixel
{
    QRgb rgb;
    int alpha;
};

// The colour is rebuilt with qRgb(), which sets full opacity, so two pixels of the same colour
// compare alike however transparent they are. The position must lie inside the image.
Pixel at(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRgb(qRed(p), qGreen(p), qBlue(p)), qAlpha(p)};
}

// Compares each channel on its own, limits included: with the default of 6, a red of 0xf2 accepts
// 0xec to 0xf8. Alpha is ignored, so expected colours can be written as plain 0xffffff.
bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

TEST(Theme, StyleSheetIsTheTwentyTwoRules)
{
    // One element is one rule, and neighbouring literals without a comma between them join into
    // one. Order is part of what is checked, because among equally specific rules the later one
    // wins: a pressed button is usually hovered too, so its rule has to follow the hover rule.
    const char *rules[] = {
        "QBalloonTip QLabel { color: #000000; }",
        "QLabel#title { font-size: 17px; font-weight: 700; }",
        "QLabel#dim, QLabel#status { color: #8d959e; }",
        "QLabel#badge { border-radius: 10px; padding: 2px 10px; font-weight: 700; }",
        "QFrame#panel { background: #131619; border: 1px solid #30363d; border-radius: 6px; }",
        "QLineEdit, QComboBox, QSpinBox { background: #131619; border: 1px solid #3a4148; border-radius: 4px; "
        "padding: 4px 6px; min-height: 22px; }",
        "QComboBox QAbstractItemView { background: #131619; border: 1px solid #3a4148; "
        "selection-background-color: #2a6dc0; }",
        "QPushButton { background: #363c43; border: 1px solid #4d555e; border-radius: 4px; padding: 5px 12px; }",
        "QPushButton:hover { background: #444b54; }",
        "QPushButton:pressed { background: #2a2f35; }",
        "QPushButton#send { background: #c8222b; border: 1px solid #e0464d; font-size: 15px; font-weight: 700; "
        "padding: 9px; }",
        "QPushButton#send:hover { background: #d6343c; }",
        R"(QPushButton#send[sending="true"] { background: #363c43; border: 1px solid #4d555e; })",
        "QRadioButton, QCheckBox { spacing: 7px; }",
        "QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; border: 1px solid #6b737c; "
        "background: #131619; }",
        "QCheckBox::indicator { border-radius: 3px; }",
        "QRadioButton::indicator { border-radius: 8px; }",
        "QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: #9aa1a9; }",
        "QCheckBox::indicator:checked { background: #c8222b; border-color: #e0464d; image: url(:/ui/check.png); }",
        "QRadioButton::indicator:checked { border-color: #e0464d; background: qradialgradient(cx:0.5, cy:0.5, "
        "radius:0.5, fx:0.5, fy:0.5, stop:0 #ffffff, stop:0.32 #ffffff, stop:0.42 #c8222b, stop:1 #c8222b); }",
        "QToolButton { border: none; color: #8d959e; }",
        "QToolButton:hover { color: #e8eaed; }",
    };
    // The rules are joined with nothing between them, so even an added space or line break in the
    // theme makes the comparison fail.
    QString expected;
    for (const char *rule : rules)
        expected += QString::fromLatin1(rule);
    EXPECT_EQ(themeStyleSheet(), expected);
    EXPECT_EQ(themeStyleSheet().size(), 1709);
}

TEST(Theme, PaletteRoles)
{
    const QPalette palette = themePalette();
    // Disabled differs from active only for WindowText, Text and ButtonText, which turn to
    // 0x5d646c. The other roles, tool tip and highlighted text among them, keep their colour.
    const struct
    {
        QPalette::ColorRole role;
        QRgb active;
        QRgb disabled;
    } roles[] = {
        {QPalette::Window, 0x1d2126, 0x1d2126},
        {QPalette::WindowText, 0xe8eaed, 0x5d646c},
        {QPalette::Base, 0x131619, 0x131619},
        {QPalette::AlternateBase, 0x1d2126, 0x1d2126},
        {QPalette::Text, 0xe8eaed, 0x5d646c},
        {QPalette::Button, 0x363c43, 0x363c43},
        {QPalette::ButtonText, 0xe8eaed, 0x5d646c},
        {QPalette::Highlight, 0x2a6dc0, 0x2a6dc0},
        {QPalette::HighlightedText, 0xffffff, 0xffffff},
        {QPalette::ToolTipBase, 0x131619, 0x131619},
        {QPalette::ToolTipText, 0xe8eaed, 0xe8eaed},
        {QPalette::PlaceholderText, 0x8d959e, 0x8d959e},
    };
    for (const auto &r : roles) {
        // The table leaves alpha out, while rgb() returns an opaque value, so the top byte is
        // added before comparing.
        EXPECT_EQ(palette.color(QPalette::Active, r.role).rgb(), 0xff000000 | r.active) << r.role;
        // An inactive window must look the same as an active one, so both groups are checked
        // against the same column.
        EXPECT_EQ(palette.color(QPalette::Inactive, r.role).rgb(), 0xff000000 | r.active) << r.role;
        EXPECT_EQ(palette.color(QPalette::Disabled, r.role).rgb(), 0xff000000 | r.disabled) << r.role;
    }
}

TEST(Theme, AppIconAtEverySize)
{
    const QIcon icon = appIcon();
    QList<QSize> sizes;
    for (int s : {16, 24, 32, 48, 64, 128, 256})
        sizes << QSize(s, s);
    // Compares the list as a whole, so a missing size, an extra one or another order fails.
    EXPECT_EQ(icon.availableSizes(), sizes);

    // The smallest and the largest size and one between. Fractions are cut to whole pixels: at 64,
    // the point (0.17, 0.44) is pixel (10, 28).
    for (int d : {16, 64, 256}) {
        SCOPED_TRACE(d);
        const QImage image = iconImage(icon, d);
        ASSERT_EQ(image.size(), QSize(d, d));
        EXPECT_EQ(at(image, 0, 0).alpha, 0); // rounded corner
        EXPECT_EQ(at(image, d - 1, d - 1).alpha, 0);
        // Background: the red gradient, lighter at the top left than at the bottom right.
        const Pixel upper = at(image, int(0.1 * d), int(0.5 * d));
        const Pixel lower = at(image, int(0.9 * d), int(0.9 * d));
        EXPECT_EQ(upper.alpha, 255);
        EXPECT_GT(qRed(upper.rgb), qRed(lower.rgb));
        // Red must be more than twice green even at the darker end, so the gradient fades to a
        // deep red and not to grey.
        EXPECT_GT(qRed(lower.rgb), 2 * qGreen(lower.rgb));
        // White: the screen's left edge, the play triangle, the stand and the base (at
        // 16 px these thin lines fall between pixel columns and blend with the red).
        for (const QPointF &p : {QPointF(0.17, 0.44), QPointF(0.47, 0.44), QPointF(0.5, 0.72), QPointF(0.5, 0.8)}) {
            const Pixel px = at(image, int(p.x() * d), int(p.y() * d));
            if (d < 64)
                continue;
            // The wide tolerance of 40 accepts thin white lines that have taken on a little of the
            // red around them.
            EXPECT_TRUE(near(px.rgb, 0xffffff, 40)) << p.x() << "," << p.y() << " " << std::hex << px.rgb;
        }
        // Inside the screen beside the triangle: the background shows through.
        EXPECT_FALSE(near(at(image, int(0.3 * d), int(0.44 * d)).rgb, 0xffffff, 60));
    }
}

TEST(Theme, TrayIconStatesAndSizes)
{
    QList<QSize> sizes;
    for (int s : {16, 20, 22, 32, 44, 64})
        sizes << QSize(s, s);
    // State 0 has a grey outline and no dot; the others have a light outline and a dot in their
    // own red. State 7 stands for a value with no look of its own and must come out like state 1.
    const struct
    {
        int state;
        QRgb outline;
        int dotAlpha;
        QRgb dot;
    } states[] = {{0, 0x9aa1a9, 0, 0},
                  {1, 0xf2f3f5, 255, 0xc8222b},
                  {2, 0xf2f3f5, 255, 0xe52b2b},
                  {7, 0xf2f3f5, 255, 0xc8222b}};
    for (const auto &s : states) {
        SCOPED_TRACE(s.state);
        const QIcon icon = trayIcon(s.state);
        EXPECT_EQ(icon.availableSizes(), sizes);
        for (int d : {16, 22, 64}) {
            SCOPED_TRACE(d);
            const QImage image = iconImage(icon, d);
            ASSERT_EQ(image.size(), QSize(d, d));
            EXPECT_EQ(at(image, 0, d - 1).alpha, 0);                    // no background
            EXPECT_EQ(at(image, int(0.3 * d), int(0.44 * d)).alpha, 0); // the screen is not filled
            // The screen's left edge: at 16 px the pen is little more than one pixel
            // wide and still draws a solid column.
            const Pixel edge = at(image, int(0.17 * d), int(0.44 * d));
            // The edge may be partly transparent from anti-aliasing, so 180 of 255 is enough. The
            // colour check still holds, because opacity is not mixed into the colour.
            EXPECT_GE(edge.alpha, 180);
            EXPECT_TRUE(near(edge.rgb, s.outline)) << std::hex << edge.rgb;
            // Inside the dot and above the screen's top edge.
            const Pixel dot = at(image, int(0.78 * d), int(0.1 * d));
            EXPECT_EQ(dot.alpha, s.dotAlpha);
            // A fully transparent pixel has no meaningful colour, so state 0 is checked by its
            // opacity alone.
            if (s.dotAlpha) {
                // The two dot colours differ by 29 in red (200 and 229), so a tolerance of 2 keeps
                // them well apart.
                EXPECT_TRUE(near(dot.rgb, s.dot, 2)) << std::hex << dot.rgb;
            }
        }
    }
}

TEST(Theme, CheckImagesArePaintedAtBothScales)
{
    for (const auto &[path, side] : {std::pair{":/ui/check.png", 12}, std::pair{":/ui/check@2x.png", 24}}) {
        SCOPED_TRACE(path);
        // An image that fails to load is null and has size 0×0, so the size check below stops the
        // test before a pixel is read.
        const QImage image = QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(side, side));
        int opaque = 0;
        int soft = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) > 0) {
                    // The soft edge pixels must be white as well, with only their opacity lowered;
                    // a darker colour there would leave a dirty rim around the tick. The tolerance
                    // of 1 allows for rounding.
                    EXPECT_TRUE(near(qRgb(qRed(p), qGreen(p), qBlue(p)), 0xffffff, 1)) << x << "," << y;
                }
                // Each comparison counts as 0 or 1. Fully transparent pixels fall into neither
                // count.
                opaque += qAlpha(p) == 255;
                soft += qAlpha(p) > 0 && qAlpha(p) < 255;
            }
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(side - 1, side - 1)), 0);
        // The bound grows with the side: more than 6 pixels at 12 and more than 12 at 24, which an
        // empty image or a single speck would not reach.
        EXPECT_GT(opaque, side / 2); // a tick, with anti-aliased edges
        EXPECT_GT(soft, side / 2);
        // The corner of the tick sits low in the middle.
        EXPECT_GT(qAlpha(image.pixel(side * 5 / 12, side * 8 / 12)), 128);
    }
}
