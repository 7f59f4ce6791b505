/*
 * Checks the theme by what widgets draw as well as by what the application reports. Each test
 * installs a language and then applies the theme to qApp, in that order, because the font list
 * follows the current language. The widget tests show a widget, wait for it, grab it as a picture
 * and look at its pixels; the balloon test measures contrast with the two helpers at the top.
 * Language, font, style and style sheet belong to the one application object, so a test must set
 * up its own state and not count on what an earlier one left.
 */
#include "sender/ui/Theme.h"
#include "sender/ui/UiLanguage.h"

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// The contrast ratio of two colours as the web's accessibility guidelines define it.
double contrast(QRgb a, QRgb b)
{
    // Relative luminance: each channel is scaled to 0..1, made linear and weighted, so black gives
    // 0 and white gives 1.
    const auto luminance = [](QRgb colour) {
        const auto channel = [](int value) {
            const double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) + 0.0722 * channel(qBlue(colour));
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, and black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Within a label's area of a picture: its background (the commonest colour) and the text
// colour farthest from it.
double textContrast(const QImage &picture, const QRect &area)
{
    QHash<QRgb, int> counts;
    // bottom() and right() of a QRect are the last row and column inside it, hence the <=. The
    // mask drops alpha, so a colour is counted by its red, green and blue alone.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y) & 0xffffff];
    // Black is only a starting guess: value() returns 0 for a colour that does not occur, so
    // without black in the area the first colour visited takes its place.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(background))
            background = it.key();
    // An area of a single colour returns 1, so invisible text fails the limit. The largest ratio
    // counts because smoothed glyph edges are mixtures and would understate the text colour.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(it.key(), background));
    return best;
}

} // namespace

TEST(Theme, ApplyThemeSetsFontPaletteStyleAndSheet)
{
    installLanguage(QStringLiteral("de"));
    applyTheme(*qApp);
    const QStringList families = QApplication::font().families();
    // The embedded face and three fallbacks. This one is an ASSERT because first() must not run on
    // an empty list.
    ASSERT_EQ(families.size(), 4);
    EXPECT_EQ(families.first(), QStringLiteral("Noto Sans KR")); // the embedded face
    EXPECT_EQ(families.mid(1), fallbackFontFamilies());
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
    EXPECT_EQ(qApp->styleSheet(), themeStyleSheet());
    // With a style sheet set, Qt wraps the application's style in one of its own, and the cast
    // below would not find the proxy.
    qApp->setStyleSheet(QString()); // the style under the style sheet
    const auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Text), QColor(0x5d646c));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Noto Sans KR")));

    // A language switch rebuilds the list for the new language and adds no fonts twice.
    const int fontsBefore = QFontDatabase::families().size();
    installLanguage(QStringLiteral("ja"));
    applyTheme(*qApp);
    EXPECT_EQ(QApplication::font().families(),
              QStringList({"Noto Sans KR", "Noto Sans CJK JP", "Noto Sans CJK KR", "Noto Sans CJK SC"}));
    EXPECT_EQ(QFontDatabase::families().size(), fontsBefore);
}

TEST(Theme, SendButtonFollowsItsSendingProperty)
{
    installLanguage(QStringLiteral("ko"));
    applyTheme(*qApp);
    QPushButton button(QStringLiteral("보내기 시작"));
    button.setObjectName(QStringLiteral("send"));
    button.resize(200, 44);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    // Near the left edge at half height, clear of the text and the corners, so the pixel shows the
    // button's fill. Every call grabs anew and sees the current style.
    const auto middleLeft = [&button] { return button.grab().toImage().pixel(6, button.height() / 2); };
    EXPECT_EQ(middleLeft(), qRgb(0xc8, 0x22, 0x2b));
    button.setProperty("sending", true);
    // Qt does not look at style sheet selectors again when a dynamic property changes. Without
    // this pair the button would stay red.
    button.style()->unpolish(&button);
    button.style()->polish(&button);
    EXPECT_EQ(middleLeft(), qRgb(0x36, 0x3c, 0x43));
}

TEST(Theme, CheckedBoxShowsTheTick)
{
    installLanguage(QStringLiteral("en"));
    applyTheme(*qApp);
    QCheckBox box(QStringLiteral("Send This Computer's Sound Too"));
    box.setChecked(true);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QImage picture = box.grab().toImage();
    // The 14 px indicator at the left: red with a white tick inside.
    int red = 0;
    int white = 0;
    // The scan stops at column 20 to keep the label's text out of the counts.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 20 && x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            // Each comparison adds 0 or 1. Red must match exactly, while white is given a margin
            // for the smoothed edges of the tick.
            red += p == qRgb(0xc8, 0x22, 0x2b);
            white += qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240;
        }
    EXPECT_GT(red, 40);
    EXPECT_GT(white, 6);
}

// Under XEmbed trays Qt draws the balloon itself, pale yellow with a palette of its own:
// its texts must stay dark whatever the program's theme says about text.
TEST(Theme, TrayBalloonIsReadable)
{
    installLanguage(QStringLiteral("ko"));
    applyTheme(*qApp);
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));
    QSystemTrayIcon icon(trayIcon(1));
    icon.show();
    icon.showMessage(QStringLiteral("ORVA 화면 보내기"), QStringLiteral("ORVA로 송출 중: ORVA에서 이 PC를 골랐습니다."),
                     QSystemTrayIcon::Information, 10000);
    QWidget *balloon = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&balloon] {
            // The balloon is a private widget of Qt, so it is looked up by class name among the
            // top-level widgets.
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (qstrcmp(widget->metaObject()->className(), "QBalloonTip") == 0 && widget->isVisible())
                    balloon = widget;
            return balloon != nullptr;
        },
        5000));
    const QImage picture = balloon->grab().toImage();
    // Label geometry is in logical pixels, the picture in device pixels: at a ratio of 2 a label
    // at (10, 8) starts at pixel (20, 16).
    const qreal scale = picture.devicePixelRatio();
    int labels = 0;
    for (const QLabel *label : balloon->findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        ++labels;
        const QRect area(label->geometry().topLeft() * scale, label->geometry().size() * scale);
        // 4.5 is the guidelines' minimum for text of normal size.
        EXPECT_GE(textContrast(picture, area), 4.5) << label->text().toStdString();
    }
    EXPECT_EQ(labels, 2); // the title and the message
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(ORVA_TEST_OUTPUT_DIR)));
    EXPECT_TRUE(picture.save(QStringLiteral(ORVA_TEST_OUTPUT_DIR "/tray-balloon.png")));
}
