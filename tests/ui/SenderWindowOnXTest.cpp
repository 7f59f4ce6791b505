/*
 * Runs the sender window on a real X desktop and checks that its target list keeps up with what is
 * there. One test opens and closes X windows, which the list picks up when its popup is opened;
 * the other adds and removes monitors through xrandr, which it must follow without being opened.
 * In both, a stored target is applied to the core before the window is built, and that choice has
 * to survive its target being absent, marked as such in the text. The desktop needs two screens,
 * the second of 1280×720.
 */
#include "sender/capture/PatternCapture.h"
#include "sender/core/SenderCore.h"
#include "sender/core/SenderSettings.h"
#include "sender/ui/SenderWindow.h"
#include "sender/ui/TargetComboBox.h"
#include "tests/capture/TestWindow.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace orva::sender;
using orva::testing::TestWindow;

namespace {

// The stored form of each row, such as "display:0", which stays the same in every interface
// language.
QStringList entries(const QComboBox &list)
{
    QStringList data;
    for (int i = 0; i < list.count(); ++i)
        data << list.itemData(i).toString();
    return data;
}

} // namespace

// The target list on a real desktop: both screens, and windows that open and close while
// the window is up show as soon as the list is opened again.
TEST(SenderWindowOnX, ListFollowsScreensAndWindowsAsTheyComeAndGo)
{
    const auto connection = x11::XcbConnection::open(nullptr);
    ASSERT_TRUE(connection);
    SenderCore core(std::make_unique<PatternCapture>(QSize(64, 36)));
    SenderSettings stored;
    // No such window is open yet, so the list has to make a row for it from the stored title
    // alone.
    stored.target = targetFromString(QStringLiteral("window:Editor — notes.txt"));
    core.applySettings(stored);
    SenderWindow window(&core);
    window.show();
    auto *list = window.findChild<TargetComboBox *>();
    ASSERT_TRUE(list);
    EXPECT_EQ(entries(*list).mid(0, 2), QStringList({QStringLiteral("display:0"), QStringLiteral("display:1")}));
    EXPECT_EQ(list->itemText(1), QStringLiteral("디스플레이 2 (1280×720)"));
    EXPECT_EQ(list->currentText(), QStringLiteral("창: Editor — notes.txt (열려 있지 않음)"));

    // Measured before the window with the 100-letter title exists, to compare with once the list
    // contains it.
    const int width = window.sizeHint().width();

    // Held by pointer so the test can close it midway; the other window stays open to the end.
    auto editor = std::make_unique<TestWindow>(*connection, QStringLiteral("Editor — notes.txt"),
                                               orva::testing::patternPicture(64, 48));
    TestWindow wordy(*connection, QString(100, QLatin1Char('W')), orva::testing::patternPicture(64, 48));
    ASSERT_TRUE(editor->waitUntilManaged());
    ASSERT_TRUE(wordy.waitUntilManaged());
    list->showPopup();
    // A long title widens the open list, not the window.
    EXPECT_GT(list->view()->width(), list->width());
    list->hidePopup();
    EXPECT_EQ(window.sizeHint().width(), width);
    EXPECT_TRUE(entries(*list).contains(QStringLiteral("window:Editor — notes.txt")));
    EXPECT_EQ(list->currentText(), QStringLiteral("창: Editor — notes.txt"));
    // findData returns the first match, so this also shows that no earlier row repeats the chosen
    // window.
    EXPECT_EQ(list->currentIndex(), list->findData(QStringLiteral("window:Editor — notes.txt")));

    editor.reset();
    // The macro evaluates the lambda anew on each try, and each try must reopen the popup because
    // that is what refreshes the window rows.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            list->showPopup();
            list->hidePopup();
            return list->currentText().endsWith(QStringLiteral("(열려 있지 않음)"));
        }(),
        5000);
    // The missing window is the last row and appears once: found at index 3, for instance, the
    // count must be 4.
    EXPECT_EQ(list->count(), list->findData(QStringLiteral("window:Editor — notes.txt")) + 1);
}

// Monitors set up and taken away while the window is open: the list follows at once, and
// the chosen monitor stays chosen, marked as not connected, until it is back.
TEST(SenderWindowOnX, ListFollowsMonitorsAndKeepsTheChosenOne)
{
    const auto xrandr = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("xrandr"), arguments);
        return process.waitForFinished(10000) && process.exitCode() == 0;
    };
    // Width and height are in pixels/millimetres, followed by the offset. A covers x 0 to 959 and
    // B starts at 960, so they lie side by side.
    ASSERT_TRUE(xrandr({"--setmonitor", "A", "960/254x1080/286+0+0", "none"}));
    ASSERT_TRUE(xrandr({"--setmonitor", "B", "960/254x1080/286+960+0", "none"}));
    // The two screens already there plus A and B; Qt has to have noticed both before the window is
    // built.
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::screens().size() == 4, 5000);

    SenderCore core(std::make_unique<PatternCapture>(QSize(64, 36)));
    SenderSettings stored;
    stored.target = targetFromString(QStringLiteral("display:1"));
    // The index alone could mean another screen, so the name has to decide.
    stored.target.monitor = QStringLiteral("B");
    core.applySettings(stored);
    SenderWindow window(&core);
    window.show();
    auto *list = window.findChild<TargetComboBox *>();
    ASSERT_TRUE(list);
    // Found by its name, wherever the platform lists it.
    const auto showsB = [list] {
        // A has the same size as B, so the text cannot tell them apart; the name stored under the
        // second user role does.
        return list->currentText().endsWith(QStringLiteral("(960×1080)"))
               && list->currentData(Qt::UserRole + 1).toString() == QStringLiteral("B");
    };
    EXPECT_TRUE(showsB()) << list->currentText().toStdString();

    ASSERT_TRUE(xrandr({"--delmonitor", "B"}));
    QTRY_COMPARE_WITH_TIMEOUT(list->currentText(), QStringLiteral("디스플레이 B (연결되어 있지 않음)"), 5000);
    // The missing monitor's row still yields the stored target, so a disconnect does not change
    // the choice.
    EXPECT_EQ(targetToString(list->currentTarget()), QStringLiteral("display:1"));

    ASSERT_TRUE(xrandr({"--setmonitor", "B", "960/254x1080/286+960+0", "none"}));
    QTRY_VERIFY_WITH_TIMEOUT(showsB(), 5000);
    // These monitors belong to the X server and would outlast the test, changing the screens a
    // later one finds.
    xrandr({"--delmonitor", "A"});
    xrandr({"--delmonitor", "B"});
}
