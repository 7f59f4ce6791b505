/*
 * Opens the about box for real in Korean and in English and checks its size, heading, licence
 * tabs, painted colours and Close button. One helper does the whole pass, and the two language
 * tests differ only in the language, heading and window title they hand it. A third test reads the
 * first licence tab without showing the dialog. Each language pass also leaves a picture in the
 * test output folder.
 */
#include "OrvaVersion.h"
#include "sender/ui/AboutBox.h"
#include "sender/ui/Theme.h"
#include "sender/ui/UiLanguage.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// With title set this finds the label whose object name is "title", otherwise the first label with
// a different name. Without a match the text is empty, which fails both checks made on it.
QString labelText(QDialog &dialog, bool title)
{
    for (QLabel *label : dialog.findChildren<QLabel *>())
        if ((label->objectName() == QLatin1String("title")) == title)
            return label->text();
    return {};
}

// Shows the about box in a language, checks it and keeps a picture of it for people.
void checkAboutBox(const char *language, const QString &heading, const QString &windowTitle)
{
    installLanguage(QString::fromLatin1(language));
    applyTheme(*qApp);
    std::unique_ptr<QDialog> dialog = createAboutBox(nullptr);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

    EXPECT_EQ(dialog->size(), QSize(620, 460));
    EXPECT_EQ(dialog->windowTitle(), windowTitle);
    EXPECT_EQ(labelText(*dialog, true), heading);
    EXPECT_FALSE(labelText(*dialog, false).isEmpty());

    auto *tabs = dialog->findChild<QTabWidget *>();
    ASSERT_NE(tabs, nullptr);
    // One row per tab, in tab order. The titles are compared as they stand in both languages, so
    // they must not be translated.
    const struct
    {
        const char *title;
        const char *contains;
    } expected[] = {
        {"Open Media Transport / VMX (MIT)", "Permission is hereby granted, free of charge"},
        {"Qt 6 (LGPL v3)", "GNU LESSER GENERAL PUBLIC LICENSE"},
        {"GPL v3", "GNU GENERAL PUBLIC LICENSE"},
        {"Noto Sans KR (OFL 1.1)", "SIL OPEN FONT LICENSE Version 1.1"},
    };
    // Has to stop the test on a mismatch, because the loop below uses the same number to index
    // both the tabs and the table.
    ASSERT_EQ(tabs->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->tabText(i), QString::fromLatin1(expected[i].title));
        auto *view = qobject_cast<QPlainTextEdit *>(tabs->widget(i));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_TRUE(view->toPlainText().contains(QString::fromLatin1(expected[i].contains))) << expected[i].title;
    }

    const QImage picture = dialog->grab().toImage();
    const QString folder = QStringLiteral(ORVA_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(folder + QStringLiteral("/about-%1.png").arg(QLatin1String(language))));
    // A grab has device pixels: at a ratio of 2 the picture is 1240 by 920, and dividing gives 620
    // by 460 again.
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), QSize(620, 460));
    // Not blank: the dark window, the lighter text view and the text on both.
    QSet<QRgb> colours;
    // Every third pixel each way is enough: at a ratio of 1 that is 207 by 154, or 31878 samples.
    // Smoothed text brings in many shades, while a box without text would have only a few flat
    // colours.
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours << picture.pixel(x, y);
    EXPECT_GT(colours.size(), 20);
    // Two pixels from the left edge at half height lies in the margin beside the tabs, so this is
    // the bare window background of the theme.
    EXPECT_EQ(picture.pixel(2, picture.height() / 2), qRgb(0x1d, 0x21, 0x26));

    // Close closes it; its icon, where the desktop gives buttons icons, shows on the dark button.
    auto *close = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close);
    ASSERT_NE(close, nullptr);
    if (!close->icon().isNull()) {
        const QImage icon = close->icon().pixmap(close->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
        int shown = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QRgb p = icon.pixel(x, y);
                // Pixels that are less than about half opaque are soft edges or background and say
                // nothing about the icon's colour.
                if (qAlpha(p) < 128)
                    continue;
                ++shown;
                // The button's own grey is (11*54 + 16*60 + 5*67) / 32 = 59, so a value above 192
                // stands out clearly.
                EXPECT_GT(qGray(p), 0xc0) << x << "," << y; // the button is #363c43
            }
        // Without this an entirely transparent icon would pass, as the loop would have checked no
        // pixel.
        EXPECT_GT(shown, 4);
    }
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // Close has the reject role in a button box, so the dialog ends as rejected. It can still be
    // asked afterwards because the unique_ptr owns it and closing only hides it.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

} // namespace

TEST(AboutBox, KoreanWithTheLicenceTabs)
{
    checkAboutBox("ko", QStringLiteral("ORVA 화면 보내기 ") + QLatin1String(orva::kVersion), QStringLiteral("정보"));
}

TEST(AboutBox, EnglishKeepsTheTabTitles)
{
    checkAboutBox("en", QStringLiteral("ORVA Riradi Dezuro ") + QLatin1String(orva::kVersion), QStringLiteral("About"));
}

TEST(AboutBox, LicenceOfTheTransportSaysWhatThisProgramIs)
{
    std::unique_ptr<QDialog> dialog = createAboutBox(nullptr);
    const QString text = qobject_cast<QPlainTextEdit *>(dialog->findChild<QTabWidget *>()->widget(0))->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Open Media Transport (OMT)\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Copyright (c) Open Media Transport Contributors")));
    EXPECT_TRUE(text.contains(QStringLiteral("its own implementations")));
    // The notice has to describe this program's own code, so names of other code and references to
    // a source revision must not slip into it.
    EXPECT_FALSE(text.contains(QStringLiteral("sse2neon"), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("commit"), Qt::CaseInsensitive));
}
