#include "sender/ui/Theme.h"
#include "sender/ui/UiLanguage.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

using namespace orva::sender;

TEST(Theme, ApplyThemeSetsFontPaletteStyleAndSheet)
{
    installLanguage(QStringLiteral("de"));
    applyTheme(*qApp);
    const QStringList families = QApplication::font().families();
    ASSERT_EQ(families.size(), 4);
    EXPECT_EQ(families.first(), QStringLiteral("Noto Sans KR")); // the embedded face
    EXPECT_EQ(families.mid(1), fallbackFontFamilies());
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
    EXPECT_EQ(qApp->styleSheet(), themeStyleSheet());
    qApp->setStyleSheet(QString()); // the style under the style sheet
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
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
    const auto middleLeft = [&button] { return button.grab().toImage().pixel(6, button.height() / 2); };
    EXPECT_EQ(middleLeft(), qRgb(0xc8, 0x22, 0x2b));
    button.setProperty("sending", true);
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
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 20 && x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            red += p == qRgb(0xc8, 0x22, 0x2b);
            white += qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240;
        }
    EXPECT_GT(red, 40);
    EXPECT_GT(white, 6);
}
