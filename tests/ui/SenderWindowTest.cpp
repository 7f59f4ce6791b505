/*
 * Drives the sender's window with simulated keys and clicks, then checks what arrives in the
 * core's settings, in the window's signals and, for the StoredWindow tests, in an ini file. Both
 * fixtures have an open() that applies stored settings to the core, builds the window on it and
 * gathers the widgets in a Controls. The display and window lists reach the window through
 * callbacks, so a test can change the window list while the window is open. StoredWindow also
 * connects the signals to saving and language switching. Widgets are found by their Korean texts,
 * so Korean has to be showing whenever a Controls is built.
 */
#include "sender/capture/PatternCapture.h"
#include "sender/core/SenderCore.h"
#include "sender/core/SenderSettings.h"
#include "sender/system/Autostart.h"
#include "sender/shell/WindowAssembly.h"
#include "sender/ui/SenderWindow.h"
#include "sender/ui/TargetComboBox.h"
#include "sender/ui/UiLanguage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// 100 characters: 40 a, 40 b, 20 c. The list shows the first 60, which are 40 a and 20 b, while
// the entry's data keeps all 100.
const QString kLongTitle = QString(40, QLatin1Char('a')) + QString(40, QLatin1Char('b'))
                           + QString(20, QLatin1Char('c'));

// The window's controls, found the way a user sees them: by kind and text.
struct Controls
{
    // Collects plain pointers that are valid only as long as this window lives, so a new window
    // needs a new Controls. The texts matter only during this search: the pointers remain usable
    // after the window changes its language.
    explicit Controls(SenderWindow &window)
    {
        target = window.findChild<TargetComboBox *>();
        // The search for QComboBox also finds the target box, as a subclass. Whatever else turns
        // up is taken for the language box, so there must be just one other.
        for (QComboBox *box : window.findChildren<QComboBox *>())
            if (box != target)
                language = box;
        // Spin boxes have no text to tell them apart, so their order among the window's children
        // decides. A missing one becomes null, which complete() then reports.
        const auto spins = window.findChildren<QSpinBox *>();
        x = spins.value(0);
        y = spins.value(1);
        width = spins.value(2);
        height = spins.value(3);
        // The inner line edits of the spin boxes turn up here as well and match neither test. The
        // name field is known by its limit of 48 characters.
        for (QLineEdit *edit : window.findChildren<QLineEdit *>()) {
            if (edit->maxLength() == 48)
                name = edit;
            else if (edit->placeholderText() == QStringLiteral("모든 ORVA (비워 두기)"))
                orvaOnly = edit;
        }
        // The native button is whichever one has none of the three known texts. A further radio
        // button in the window would be taken for it too.
        for (QRadioButton *radio : window.findChildren<QRadioButton *>()) {
            if (radio->text() == QStringLiteral("30 fps"))
                fps30 = radio;
            else if (radio->text() == QStringLiteral("60 fps"))
                fps60 = radio;
            else if (radio->text() == QStringLiteral("1080p"))
                fullHd = radio;
            else
                native = radio;
        }
        // Here too the last branch takes any other box, so the window may hold only these two
        // check boxes.
        for (QCheckBox *box : window.findChildren<QCheckBox *>()) {
            if (box->text() == QStringLiteral("이 컴퓨터의 소리도 보내기"))
                audio = box;
            else
                autostart = box;
        }
        advanced = window.findChild<QToolButton *>();
    }

    // The tests use the pointers unchecked, so open() asks this first. A changed text or
    // placeholder shows up here.
    bool complete() const
    {
        return target && language && x && y && width && height && name && orvaOnly && fps30 && fps60 && native && fullHd
               && audio && autostart && advanced;
    }

    QStringList targetTexts() const
    {
        QStringList texts;
        for (int i = 0; i < target->count(); ++i)
            texts << target->itemText(i);
        return texts;
    }

    QStringList targetData() const
    {
        QStringList data;
        for (int i = 0; i < target->count(); ++i)
            data << target->itemData(i).toString();
        return data;
    }

    TargetComboBox *target = nullptr;
    QComboBox *language = nullptr;
    QSpinBox *x = nullptr, *y = nullptr, *width = nullptr, *height = nullptr;
    QLineEdit *name = nullptr, *orvaOnly = nullptr;
    QRadioButton *fps30 = nullptr, *fps60 = nullptr, *native = nullptr, *fullHd = nullptr;
    QCheckBox *audio = nullptr, *autostart = nullptr;
    QToolButton *advanced = nullptr;
};

// The core lives for the whole test, while open() may replace the window on it several times. It
// is declared before the window and so outlives it.
class SenderWindowTest : public testing::Test
{
protected:
    SenderWindowTest()
        : core(std::make_unique<PatternCapture>(QSize(64, 36)))
    {
    }

    // May be called again within a test. The new window is built before the assignment destroys
    // the old one, and a signal spy made on the old window gets nothing from the new one.
    SenderWindow &open(const SenderSettings &stored)
    {
        core.applySettings(stored);
        // The callbacks read the fixture's lists at the time of the call, so a later change to
        // them reaches a window that is already open.
        window = std::make_unique<SenderWindow>(&core, CaptureTargetLists{[this] { return displays; },
                                                                          [this] { return windows; }});
        window->show();
        controls = std::make_unique<Controls>(*window);
        EXPECT_TRUE(controls->complete());
        return *window;
    }

    // Everything but the target keeps its default.
    static SenderSettings withTarget(const QString &target)
    {
        SenderSettings s;
        s.target = targetFromString(target);
        return s;
    }

    // Types into a field as a user does: select what is there, type, leave with Enter.
    static void typeInto(QWidget *field, const QString &text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // Deleting first makes an empty text work: typing nothing would leave the selected text in
        // place.
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        // Enter ends the edit, which makes line edits and spin boxes report it as finished.
        QTest::keyClick(field, Qt::Key_Return);
    }

    // Where a user clicks a check box or radio button: on its mark, not the empty space
    // the form stretches it over.
    static void click(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }

    // Displays are numbered from 0 in targets and from 1 in texts: index 1 is "display:1" and is
    // shown as display 2.
    QList<DisplayInfo> displays{{0, QStringLiteral("DP-1"), {1920, 1080}, {}},
                                {1, QStringLiteral("HDMI-1"), {3840, 2160}, {}}};
    // The second string is the application's name. The list puts it before a title that lacks it,
    // as in "Konsole — Terminal", but leaves "Firefox - Start" as it is.
    QList<WindowInfo> windows{{QStringLiteral("notes.txt - Editor"), QString()},
                              {QStringLiteral("Terminal"), QStringLiteral("Konsole")},
                              {QStringLiteral("Firefox - Start"), QStringLiteral("Firefox")},
                              {kLongTitle, QString()}};
    SenderCore core;
    std::unique_ptr<SenderWindow> window;
    std::unique_ptr<Controls> controls;
};

// Stands in for a compiled translation: a few entries of the English one.
class EnglishTexts : public QTranslator
{
public:
    // A null string tells Qt that there is no translation here, so texts missing from this short
    // list stay in Korean. The context has to match as well as the text.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "orva::sender::SenderWindow") != 0)
            return {};
        const QString text = QString::fromUtf8(source);
        if (text == QStringLiteral("디스플레이 %1 (%2×%3)"))
            return QStringLiteral("Display %1 (%2×%3)");
        if (text == QStringLiteral("창: %1"))
            return QStringLiteral("Window: %1");
        if (text == QStringLiteral("창: %1 (열려 있지 않음)"))
            return QStringLiteral("Window: %1 (not open)");
        if (text == QStringLiteral("영역 지정 (디스플레이 %1)"))
            return QStringLiteral("Region (Display %1)");
        if (text == QStringLiteral("보낼 화면"))
            return QStringLiteral("Screen to Send");
        return {};
    }
    // A QTranslator with no file loaded counts as empty, and installTranslator then reports
    // failure. This override makes it count as filled.
    bool isEmpty() const override { return false; }
};

} // namespace

TEST_F(SenderWindowTest, TargetListHasDisplaysWindowsAndRegionInOrder)
{
    open(withTarget(QStringLiteral("window:Terminal")));
    EXPECT_EQ(controls->targetTexts(), QStringList({
                                           QStringLiteral("디스플레이 1 (1920×1080)"),
                                           QStringLiteral("디스플레이 2 (3840×2160)"),
                                           QStringLiteral("창: notes.txt - Editor"),
                                           QStringLiteral("창: Konsole — Terminal"),
                                           QStringLiteral("창: Firefox - Start"),
                                           QStringLiteral("창: ") + kLongTitle.left(60),
                                           QStringLiteral("영역 지정 (디스플레이 1)"),
                                       }));
    // The entry's data is what identifies it: the whole title, without the application name.
    EXPECT_EQ(controls->targetData(), QStringList({
                                          QStringLiteral("display:0"),
                                          QStringLiteral("display:1"),
                                          QStringLiteral("window:notes.txt - Editor"),
                                          QStringLiteral("window:Terminal"),
                                          QStringLiteral("window:Firefox - Start"),
                                          QStringLiteral("window:") + kLongTitle,
                                          QStringLiteral("region:0:0,0,1280,720"),
                                      }));
    // The displays take entries 0 and 1, so Terminal, the second window, is entry 3.
    EXPECT_EQ(controls->target->currentIndex(), 3);
}

// On Wayland the desktop's sharing dialog picks the screen or window: the list offers
// what it picks, and a stored display number or window title only says which kind.
TEST_F(SenderWindowTest, DesktopChosenTargetsOnWayland)
{
    // Only the kind before the first colon decides the entry: display 0, window 1, region 2.
    const struct
    {
        const char *stored;
        int selected;
    } cases[] = {{"display:1", 0}, {"window:Terminal", 1}, {"region:1:10,20,640,480", 2}};
    for (const auto &c : cases) {
        core.applySettings(withTarget(QString::fromLatin1(c.stored)));
        CaptureTargetLists lists{[this] { return displays; }, [this] { return windows; }};
        lists.desktopChooses = true;
        // Built here instead of through open(), which has no way to set desktopChooses.
        window = std::make_unique<SenderWindow>(&core, lists);
        window->show();
        controls = std::make_unique<Controls>(*window);
        EXPECT_EQ(controls->targetTexts(),
                  QStringList({QStringLiteral("화면 공유 창에서 고른 화면"), QStringLiteral("화면 공유 창에서 고른 창"),
                               QStringLiteral("영역 지정 (화면 공유 창에서 고른 화면)")}));
        EXPECT_EQ(controls->target->currentIndex(), c.selected) << c.stored;
    }
    // Picking the window entry asks the portal for a window.
    QTest::keyClick(controls->target, Qt::Key_Up);
    // The last case left entry 2 selected, so one step up lands on the window entry. Its title is
    // empty because the list does not know which window will be picked.
    EXPECT_EQ(targetToString(core.settings().target), QStringLiteral("window:"));
    EXPECT_EQ(core.settings().target.kind, CaptureKind::Window);
}

TEST_F(SenderWindowTest, StoredTargetSelectsItsEntry)
{
    struct Case
    {
        const char *stored;
        const char *selectedData;
        int count; // entries in the list
    };
    // Two displays, four windows and the region make 7 entries. Only the closed window adds one of
    // its own, while a missing display falls back to the first.
    const Case cases[] = {
        {"display:1", "display:1", 7},
        {"display:5", "display:0", 7},                           // a display that is gone
        {"region:1:10,20,300,200", "region:1:10,20,300,200", 7}, // on display 2
        {"window:Closed Window", "window:Closed Window", 8},     // kept, marked as not open
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        open(withTarget(QString::fromLatin1(c.stored)));
        EXPECT_EQ(controls->target->count(), c.count);
        EXPECT_EQ(controls->target->currentData().toString(), QString::fromLatin1(c.selectedData));
    }
    // The controls still belong to the last case, the closed window.
    EXPECT_EQ(controls->target->currentText(), QStringLiteral("창: Closed Window (열려 있지 않음)"));
    // Displays and open windows fill entries 0 to 5. With the region still at 6, the closed
    // window's entry comes after it, at 7.
    EXPECT_EQ(controls->target->itemText(6), QStringLiteral("영역 지정 (디스플레이 1)"));

    // Committing something else keeps the closed window as the target.
    click(controls->fps60);
    EXPECT_EQ(targetToString(core.settings().target), QStringLiteral("window:Closed Window"));
    EXPECT_EQ(core.settings().fps, 60);
}

// A display that remembers its monitor is that monitor wherever it is listed; one that is
// not connected stays the choice, marked as such, and never becomes another display.
TEST_F(SenderWindowTest, RememberedMonitorSelectsItsEntryOrStaysChosen)
{
    // In the first row the name wins over the number: HDMI-1 is listed as display 1, although 0
    // was stored. In the second, DP-3 is not listed, so an eighth entry is added, even though a
    // display 1 exists. Two entries then carry the data "display:1", and the text tells which one
    // is selected.
    const struct
    {
        const char *stored;
        const char *monitor;
        const char *selectedData;
        int count;
        const char *selectedText;
    } cases[] = {
        {"display:0", "HDMI-1", "display:1", 7, "디스플레이 2 (3840×2160)"},
        {"display:1", "DP-3", "display:1", 8, "디스플레이 DP-3 (연결되어 있지 않음)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        SenderSettings s = withTarget(QString::fromLatin1(c.stored));
        s.target.monitor = QString::fromLatin1(c.monitor);
        open(s);
        EXPECT_EQ(controls->target->count(), c.count);
        EXPECT_EQ(controls->target->currentData().toString(), QString::fromLatin1(c.selectedData));
        EXPECT_EQ(controls->target->currentText(), QString::fromUtf8(c.selectedText));
        // Any commit writes the target back. In the first row this corrects the stored number from
        // 0 to 1, and in both rows the monitor's name must survive.
        click(controls->fps60);
        EXPECT_EQ(core.settings().target.monitor, QString::fromLatin1(c.monitor));
        EXPECT_EQ(targetToString(core.settings().target), QString::fromLatin1(c.selectedData));
    }
}

TEST_F(SenderWindowTest, PickingAnEntryCommitsItsTarget)
{
    open(withTarget(QStringLiteral("display:0")));
    QSignalSpy changed(window.get(), &SenderWindow::settingsChanged);
    controls->target->setFocus();
    QTest::keyClick(controls->target, Qt::Key_Down);
    EXPECT_EQ(targetToString(core.settings().target), QStringLiteral("display:1"));
    EXPECT_EQ(changed.count(), 1);
    // isVisibleTo asks whether the field would show along with its window, so the answer does not
    // depend on what is on the screen.
    EXPECT_FALSE(controls->width->isVisibleTo(window.get()));

    // The region is the last entry, so End reaches it however many windows are listed.
    QTest::keyClick(controls->target, Qt::Key_End);
    EXPECT_EQ(targetToString(core.settings().target), QStringLiteral("region:0:0,0,1280,720"));
    EXPECT_TRUE(controls->width->isVisibleTo(window.get()));
}

TEST_F(SenderWindowTest, RegionEditsAreCommittedAndNarrowRegionsWidened)
{
    open(withTarget(QStringLiteral("region:1:10,20,300,200")));
    ASSERT_TRUE(controls->width->isVisibleTo(window.get()));
    const QString shown = controls->target->currentText();

    typeInto(controls->width, QStringLiteral("5"));
    // 5 lies below the least width of 16 and is raised to it. Position and height stay as they
    // were stored.
    EXPECT_EQ(core.settings().target.region, QRect(10, 20, 16, 200));
    typeInto(controls->x, QStringLiteral("1900"));
    // Changing x keeps the width of 16 from the step before, so an edit starts from the corrected
    // region and not from the stored one.
    EXPECT_EQ(core.settings().target.region, QRect(1900, 20, 16, 200));
    // The entry now names the new region; what it shows stays.
    EXPECT_EQ(controls->target->currentData().toString(), QStringLiteral("region:1:1900,20,16,200"));
    EXPECT_EQ(controls->target->currentText(), shown);

    // Negative values cannot be typed.
    typeInto(controls->y, QStringLiteral("-40"));
    // Only the lower bound is checked, because the value that is left depends on how the spin box
    // treats the refused minus sign.
    EXPECT_GE(core.settings().target.region.y(), 0);
}

TEST_F(SenderWindowTest, NameIsTrimmedAndEmptyShowsTheDefault)
{
    open(withTarget(QStringLiteral("display:1")));
    typeInto(controls->name, QStringLiteral("  Studio PC  "));
    EXPECT_EQ(core.settings().name, QStringLiteral("Studio PC"));
    // Blanks alone are trimmed to nothing, which counts as no name, and the default then appears
    // as the placeholder.
    typeInto(controls->name, QStringLiteral("   "));
    EXPECT_EQ(core.settings().name, QString());
    EXPECT_EQ(controls->name->placeholderText(), defaultSourceName(core.settings()));
    // The default name follows the target: display:1 is the second display, so the name ends in 2.
    EXPECT_TRUE(controls->name->placeholderText().endsWith(QStringLiteral("2")));

    typeInto(controls->name, QString(60, QLatin1Char('n')));
    // Of the 60 characters typed, the field takes the first 48.
    EXPECT_EQ(core.settings().name.size(), 48);
}

TEST_F(SenderWindowTest, FrameRateResolutionAndSoundAreCommitted)
{
    open(SenderSettings{});
    QSignalSpy changed(window.get(), &SenderWindow::settingsChanged);
    click(controls->fps60);
    EXPECT_EQ(core.settings().fps, 60);
    // Full HD is the default, so native is clicked first. Otherwise the click on 1080p below would
    // change nothing.
    click(controls->native);
    EXPECT_FALSE(core.settings().fullHd);
    click(controls->audio);
    EXPECT_TRUE(core.settings().audio);
    click(controls->fps30);
    EXPECT_EQ(core.settings().fps, 30);
    click(controls->fullHd);
    EXPECT_TRUE(core.settings().fullHd);
    // Switching between two radio buttons changes the state of both, yet five clicks give five
    // signals, so each switch is committed once.
    EXPECT_EQ(changed.count(), 5);
}

TEST_F(SenderWindowTest, LoadingShowsTheStoredChoicesWithoutCommittingThem)
{
    // Several values here are ones the controls cannot show as they are: a display that is not
    // listed, 45 fps, and a name with blanks around it.
    SenderSettings stored = withTarget(QStringLiteral("display:9"));
    stored.fps = 45;
    stored.fullHd = false;
    stored.audio = true;
    stored.autostart = true;
    stored.name = QStringLiteral("  spaced  ");
    stored.orvaOnly = QStringLiteral("MIXER-PC");
    stored.language = QStringLiteral("de");
    open(stored);

    // 45 fps matches neither button, and 30 fps is the one shown as checked.
    EXPECT_TRUE(controls->fps30->isChecked());
    EXPECT_FALSE(controls->fps60->isChecked());
    EXPECT_TRUE(controls->native->isChecked());
    EXPECT_TRUE(controls->audio->isChecked());
    EXPECT_TRUE(controls->autostart->isChecked());
    EXPECT_EQ(controls->language->currentText(), QStringLiteral("Deutsch"));
    EXPECT_EQ(controls->orvaOnly->text(), QStringLiteral("MIXER-PC"));
    // A stored entry in this field opens the advanced panel at the start, since nothing was
    // clicked here.
    EXPECT_TRUE(controls->orvaOnly->isVisibleTo(window.get()));
    // Nothing was turned into settings: the odd stored values are still there.
    const SenderSettings now = core.settings();
    // Reading the settings back proves that loading set the controls without going through a
    // commit, which would have stored 30 fps and a trimmed name.
    EXPECT_EQ(now.fps, 45);
    EXPECT_EQ(now.name, QStringLiteral("  spaced  "));
    EXPECT_EQ(targetToString(now.target), QStringLiteral("display:9"));

    // Language codes are compared with their case: "de" selects Deutsch above, but "DE" falls back
    // to entry 0, as do an empty code and one that is not listed.
    for (const char *unknown : {"", "DE", "pt"}) {
        stored.language = QString::fromLatin1(unknown);
        open(stored);
        EXPECT_EQ(controls->language->currentIndex(), 0) << unknown;
    }
}

TEST_F(SenderWindowTest, LanguageEntryIsReportedNotApplied)
{
    open(SenderSettings{});
    QSignalSpy chosen(window.get(), &SenderWindow::languageChosen);
    QSignalSpy changed(window.get(), &SenderWindow::settingsChanged);
    controls->language->setFocus();
    // Entry 0 is the system language, reported as an empty code. Two steps down pass Korean and
    // English, and Home goes back to entry 0.
    QTest::keyClick(controls->language, Qt::Key_Down);
    QTest::keyClick(controls->language, Qt::Key_Down);
    QTest::keyClick(controls->language, Qt::Key_Home);
    ASSERT_EQ(chosen.count(), 3);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("ko"));
    EXPECT_EQ(chosen.at(1).at(0).toString(), QStringLiteral("en"));
    EXPECT_EQ(chosen.at(2).at(0).toString(), QString());
    // The window itself stores nothing. Whoever listens to languageChosen has to do that, as the
    // StoredWindow fixture shows.
    EXPECT_EQ(core.settings().language, QString());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SenderWindowTest, AdvancedPanelOpensAndStaysOpenWhenCleared)
{
    open(SenderSettings{});
    EXPECT_FALSE(controls->orvaOnly->isVisibleTo(window.get()));
    QTest::mouseClick(controls->advanced, Qt::LeftButton);
    ASSERT_TRUE(controls->orvaOnly->isVisibleTo(window.get()));
    EXPECT_EQ(controls->advanced->arrowType(), Qt::DownArrow);
    typeInto(controls->orvaOnly, QStringLiteral(" MIXER-PC "));
    EXPECT_EQ(core.settings().orvaOnly, QStringLiteral("MIXER-PC"));
    typeInto(controls->orvaOnly, QString());
    EXPECT_EQ(core.settings().orvaOnly, QString());
    // An empty field keeps the panel shut at the start, but emptying it by hand must not close the
    // panel under the user.
    EXPECT_TRUE(controls->orvaOnly->isVisibleTo(window.get()));
    QTest::mouseClick(controls->advanced, Qt::LeftButton);
    EXPECT_FALSE(controls->orvaOnly->isVisibleTo(window.get()));
    EXPECT_EQ(controls->advanced->arrowType(), Qt::RightArrow);
}

TEST_F(SenderWindowTest, RetranslateRebuildsTheListAndKeepsTheChoices)
{
    open(withTarget(QStringLiteral("region:1:10,20,300,200")));
    click(controls->fps60);
    // The edited height makes the region differ from the stored one, so the rebuilt list must take
    // its data from the current settings.
    typeInto(controls->height, QStringLiteral("400"));
    const SenderSettings before = core.settings();

    EnglishTexts english;
    // Needed only while retranslate() looks the texts up. They stay in English after the
    // translator is removed, which has to happen before the local object goes out of scope.
    QCoreApplication::installTranslator(&english);
    window->retranslate();
    QCoreApplication::removeTranslator(&english);

    EXPECT_EQ(controls->targetTexts().first(), QStringLiteral("Display 1 (1920×1080)"));
    // The region lies on display index 1, which the text counts as 2.
    EXPECT_EQ(controls->target->currentText(), QStringLiteral("Region (Display 2)"));
    EXPECT_EQ(controls->target->currentData().toString(), QStringLiteral("region:1:10,20,300,400"));
    EXPECT_TRUE(controls->fps60->isChecked());
    EXPECT_EQ(controls->height->value(), 400);
    EXPECT_EQ(targetToString(core.settings().target), targetToString(before.target));
    // EnglishTexts has no entry for the title, so it stays in Korean.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ORVA 화면 보내기"));

    // A window that closed in the meantime stays chosen, now marked.
    open(withTarget(QStringLiteral("window:Terminal")));
    // Index 1 is Terminal. The window learns of the change only when retranslate() asks for the
    // list again.
    windows.removeAt(1);
    QCoreApplication::installTranslator(&english);
    window->retranslate();
    QCoreApplication::removeTranslator(&english);
    EXPECT_EQ(controls->target->currentText(), QStringLiteral("Window: Terminal (not open)"));
}

TEST_F(SenderWindowTest, OpeningTheListShowsWindowsThatCameAndWent)
{
    open(withTarget(QStringLiteral("window:Firefox - Start")));
    windows = {{QStringLiteral("New Window"), QString()},
               {QStringLiteral("Firefox - Start"), QStringLiteral("Firefox")}};
    // Opening the list makes it ask for the windows again. It is closed at once, as only the
    // refreshed entries matter.
    controls->target->showPopup();
    controls->target->hidePopup();
    // The first two entries are the displays, so the windows start at entry 2.
    EXPECT_EQ(controls->targetData().mid(2, 2),
              QStringList({QStringLiteral("window:New Window"), QStringLiteral("window:Firefox - Start")}));
    // Firefox moved from entry 4 to entry 3 and is still selected, so the choice is found again by
    // its data and not by its position.
    EXPECT_EQ(controls->target->currentData().toString(), QStringLiteral("window:Firefox - Start"));
}

TEST_F(SenderWindowTest, ClosingAsksToHideAndKeepsTheWindow)
{
    open(SenderSettings{});
    QSignalSpy hide(window.get(), &SenderWindow::hideRequested);
    // close() returns false when the window refuses the close event. Hiding is left to whoever
    // receives the signal.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(hide.count(), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SenderWindowTest, TabMovesThroughTheControlsTopToBottom)
{
    // The region fields show only for a region target, and the advanced field starts open only
    // when it holds a text. Both are set so that the walk can reach them.
    SenderSettings stored = withTarget(QStringLiteral("region:0:0,0,640,480"));
    stored.orvaOnly = QStringLiteral("MIXER-PC");
    open(stored);
    // Focus is reported only for a widget in the active window, so the window has to be made
    // active before the first key.
    QApplication::setActiveWindow(window.get());
    controls->target->setFocus();
    // Each pair of radio buttons counts as one stop, so one button stands here for each pair.
    const QList<QWidget *> expected = {controls->x,         controls->y,
                                       controls->width,     controls->height,
                                       controls->name,      controls->fps30,
                                       controls->native,    controls->audio,
                                       controls->autostart, controls->advanced,
                                       controls->orvaOnly,  static_cast<QWidget *>(window->sendButton()),
                                       controls->language};
    for (QWidget *next : expected) {
        // The key goes to whatever has the focus now, so each step carries on from where the last
        // one ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // A spin box's focus sits on its line edit.
        while (focus && focus != next && focus->parentWidget() && focus->parentWidget() != window.get()
               && qobject_cast<QSpinBox *>(focus->parentWidget()))
            focus = focus->parentWidget();
        // The message names the class of the widget that got the focus, or "none" if the focus was
        // lost.
        EXPECT_EQ(focus, next) << (focus ? focus->metaObject()->className() : "none") << " instead of "
                               << next->metaObject()->className();
    }
}

// The start-with-system box writes the autostart entry itself; when that fails the box
// springs back, nothing is stored, and the reason is kept for the status line.
TEST_F(SenderWindowTest, StartWithSystemFollowsTheAutostartEntry)
{
    QTemporaryDir config;
    // The environment is shared by the whole test process, so the old value is kept for the last
    // line to put back.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Set before the first click on the box, so that the entry is written below the temporary
    // folder and not into the user's own configuration.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    open(SenderSettings{});
    QSignalSpy changed(window.get(), &SenderWindow::settingsChanged);

    click(controls->autostart);
    EXPECT_TRUE(isAutostartEnabled());
    EXPECT_TRUE(core.settings().autostart);
    // Creating the entry and storing the setting belong to one commit and give one signal.
    EXPECT_EQ(changed.count(), 1);
    click(controls->autostart);
    EXPECT_FALSE(isAutostartEnabled());
    EXPECT_FALSE(core.settings().autostart);

    // A file where the autostart folder belongs: the entry cannot be written.
    ASSERT_TRUE(QDir(config.filePath(QStringLiteral("autostart"))).removeRecursively());
    // A plain file now has the name the folder needs, so the folder cannot be created again.
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    click(controls->autostart);
    EXPECT_FALSE(controls->autostart->isChecked());
    EXPECT_FALSE(core.settings().autostart);
    // Still the two signals from switching on and off: the failed click commits nothing, and
    // neither does the box springing back.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(window->failureText().startsWith(QStringLiteral("자동 실행을 바꿀 수 없습니다: ")))
        << window->failureText().toStdString();
    qputenv("XDG_CONFIG_HOME", previous);
}

namespace {

// A window wired to a real settings file the way the program wires it.
class StoredWindow : public testing::Test
{
protected:
    // The stored settings are applied before the signals are connected, so opening the window
    // writes nothing to the file through them.
    void open(const SenderSettings &stored)
    {
        core.applySettings(stored);
        window = std::make_unique<SenderWindow>(&core, CaptureTargetLists{[this] { return displays; },
                                                                          [] { return QList<WindowInfo>(); }});
        // saveSettingsNow takes what it writes from the core, so the window must have updated the
        // core by the time it emits the signal.
        QObject::connect(window.get(), &SenderWindow::settingsChanged, &store,
                         [this] { saveSettingsNow(core, store); });
        // The switch needs the window as well, because its texts have to be set anew after the
        // language has changed.
        QObject::connect(window.get(), &SenderWindow::languageChosen, window.get(),
                         [this](const QString &code) { switchLanguage(code, core, store, *window); });
        window->show();
        // Without an active window the Tab key would not move the focus, and the tests here rely
        // on that to end an edit.
        QApplication::setActiveWindow(window.get());
        controls = std::make_unique<Controls>(*window);
        ASSERT_TRUE(controls->complete());
    }

    // Opens the file anew for each call instead of asking store. A key that is missing gives an
    // invalid QVariant, which reads as 0 or an empty text.
    QVariant onDisk(const char *key) const { return QSettings(file, QSettings::IniFormat).value(QLatin1String(key)); }

    QTemporaryDir dir;
    // Members are initialised in the order they are declared: the folder gives the path, and the
    // path opens the store. Their order must not change.
    const QString file = dir.filePath(QStringLiteral("RiradiDezuro.conf"));
    QSettings store{file, QSettings::IniFormat};
    SenderCore core{std::make_unique<PatternCapture>(QSize(64, 36))};
    const QList<DisplayInfo> displays{{0, QStringLiteral("DP-1"), {1920, 1080}, {}}};
    std::unique_ptr<SenderWindow> window;
    std::unique_ptr<Controls> controls;
};

} // namespace

TEST_F(StoredWindow, UserEditsReachTheIniFileAtOnce)
{
    SenderSettings stored;
    stored.target = targetFromString(QStringLiteral("region:0:0,0,640,480"));
    open(stored);

    QTest::mouseClick(controls->fps60, Qt::LeftButton, {}, QPoint(8, controls->fps60->height() / 2));
    // Read right after the click, with no event loop in between, so saving must happen within the
    // click itself.
    EXPECT_EQ(onDisk("fps").toInt(), 60);
    controls->name->setFocus();
    // Korean arrives through the input method, as committed text.
    QInputMethodEvent typed;
    // Input method text skips the key events, so the trimming has to work on the field's content
    // and not on the keys pressed.
    typed.setCommitString(QStringLiteral(" 회의실 PC "));
    QCoreApplication::sendEvent(controls->name, &typed);
    // Leaving the field commits it, with no need for Enter.
    QTest::keyClick(controls->name, Qt::Key_Tab);
    EXPECT_EQ(onDisk("name").toString(), QStringLiteral("회의실 PC"));
    controls->width->setFocus();
    QTest::keyClick(controls->width, Qt::Key_A, Qt::ControlModifier);
    // The typed text replaces the selected 640, and the rest of the stored region stays as it was.
    QTest::keyClicks(controls->width, QStringLiteral("800"));
    QTest::keyClick(controls->width, Qt::Key_Return);
    EXPECT_EQ(onDisk("target").toString(), QStringLiteral("region:0:0,0,800,480"));

    // What the next start reads back is what the user left.
    const SenderSettings loaded = loadSenderSettings(QSettings(file, QSettings::IniFormat));
    EXPECT_EQ(loaded.fps, 60);
    EXPECT_EQ(loaded.name, QStringLiteral("회의실 PC"));
    EXPECT_EQ(loaded.target.region, QRect(0, 0, 800, 480));
    // Nothing in this test touches the resolution, so the default must come back.
    EXPECT_TRUE(loaded.fullHd);
}

// What the program does with a picked language: stored at once, texts in the new
// language (the compiled translations), every choice kept.
TEST_F(StoredWindow, PickedLanguageIsStoredAndShownWithTheChoicesKept)
{
    SenderSettings stored;
    // The fixture lists no windows at all, so this target is marked as not open from the start.
    stored.target = targetFromString(QStringLiteral("window:Gone"));
    stored.fps = 60;
    // Controls looks for Korean texts, so Korean is installed before open() builds the window.
    installLanguage(QStringLiteral("ko"));
    open(stored);

    controls->language->setFocus();
    QTest::keyClick(controls->language, Qt::Key_Down); // 한국어
    QTest::keyClick(controls->language, Qt::Key_Down); // English
    // Both steps were reported, first Korean and then English, and the later one must be what
    // stays in the file.
    EXPECT_EQ(onDisk("language").toString(), QStringLiteral("en"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ORVA Riradi Dezuro"));
    EXPECT_EQ(controls->target->itemText(0), QStringLiteral("Display 1 (1920×1080)"));
    // The mark for a closed window is translated, while the window's own title stays as it is.
    EXPECT_EQ(controls->target->currentText(), QStringLiteral("Window: Gone (not open)"));
    EXPECT_EQ(controls->language->currentText(), QStringLiteral("English"));
    EXPECT_EQ(controls->language->itemText(0), QStringLiteral("System Language"));
    EXPECT_TRUE(controls->fps60->isChecked());

    QTest::keyClick(controls->language, Qt::Key_Down); // 日本語
    // The data is independent of the language and must survive a second rebuild of the list. The
    // text only has to differ from the English one.
    EXPECT_EQ(controls->target->currentData().toString(), QStringLiteral("window:Gone"));
    EXPECT_NE(controls->target->currentText(), QStringLiteral("Window: Gone (not open)"));
    EXPECT_EQ(core.settings().language, QStringLiteral("ja"));
    // Translators belong to the application and not to the fixture. Korean is put back for the
    // tests that run after this one in the same process.
    installLanguage(QStringLiteral("ko"));
}
