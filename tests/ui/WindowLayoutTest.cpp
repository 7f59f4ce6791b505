/*
 * Opens a real sender window and measures its widgets in many combinations of language, link
 * state, capture target and sending. openWindow builds the window, setLinkCase and the other
 * setters drive it through its own controls or the test service, and settle waits for the geometry
 * to come to rest before anything is measured. checkLayout then walks the placed widgets for
 * overlap and squeezing and compares window and contents with the screen. The link states build on
 * one another, so they have to be visited in the order of the enum. Pictures are saved along the
 * way for people to compare.
 */
#include "tests/link/LinkFixture.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/sender/ScriptedCapture.h"

#include "sender/shell/WindowAssembly.h"
#include "sender/ui/SenderWindow.h"
#include "sender/ui/Theme.h"
#include "sender/ui/UiLanguage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>

#include <iostream>

using namespace orva::sender;

// The same table runs on a 1366×768 laptop screen at 100 % and on a 4K screen at 200 %;
// the scale is set before the test main makes the application.
const bool scaled = [] {
    // At a scale of 1 the variable is left alone, so a factor already set in the environment still
    // applies.
    if (ORVA_LAYOUT_SCALE != 1)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(ORVA_LAYOUT_SCALE));
    return true;
}();

namespace {

// The order is also the order of the run: pairing needs the link that Unpaired hands to the
// window, the mixer's pick needs a device that is online, and revoking needs a paired one.
enum class LinkCase { None, Unpaired, PairingFailed, Online, PickedByMixer, Revoked };
enum class TargetCase { Display, Window, Region };

const char *name(LinkCase c)
{
    switch (c) {
    case LinkCase::None:
        return "no link";
    case LinkCase::Unpaired:
        return "unpaired";
    case LinkCase::PairingFailed:
        return "pairing failed";
    case LinkCase::Online:
        return "online";
    case LinkCase::PickedByMixer:
        return "picked by the mixer";
    case LinkCase::Revoked:
        return "revoked";
    }
    return "";
}

// The entries of the target box carry data that begins with one of these prefixes; setTarget finds
// its entry by them and the state names reuse them.
const char *targetPrefix(TargetCase c)
{
    return c == TargetCase::Display ? "display:" : c == TargetCase::Window ? "window:" : "region:";
}

// Names a widget in failure messages by class, object name and the first 40 characters of its
// text; widgets other than labels and buttons get an empty text. The three values go in with one
// arg call, so a "%1" inside a label is not replaced in turn.
std::string describe(const QWidget *widget)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    return QStringLiteral("%1#%2 \"%3\"")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(), text.left(40))
        .toStdString();
}

// The widgets a layout places, its nested layouts' included: siblings that must not overlap.
void collectPlaced(const QLayout *layout, QList<QWidget *> &placed)
{
    for (int i = 0; i < layout->count(); ++i) {
        // A spacer has neither widget nor layout and is passed over. Hidden widgets are collected
        // too; the caller filters them.
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            placed << widget;
        else if (const QLayout *inner = item->layout())
            collectPlaced(inner, placed);
    }
}

class WindowLayoutTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        applyTheme(*qApp);
    }

    void TearDown() override
    {
        window.reset(); // before the link it shows
        LinkFixture::TearDown();
        // Language and theme belong to the application, not the window, so they would otherwise
        // carry over into the next test.
        installLanguage(QStringLiteral("ko"));
        applyTheme(*qApp);
    }

    // A window as the program makes it: on a core and link against the development
    // service, a display, a window with a long title, and language switches stored.
    void openWindow(const QString &language)
    {
        // The language is installed before the window is built, so the window starts with its
        // texts rather than being switched to them.
        installLanguage(language);
        applyTheme(*qApp);
        makeLink();
        const QList<DisplayInfo> displays{{0, QStringLiteral("DP-1"), {3840, 2160}, {}}};
        const QList<WindowInfo> windows{
            {QStringLiteral("Quarterly report 2026 (final, reviewed) — Office Writer"), QString()}};
        // The lists are captured by value because the window can call these functions long after
        // openWindow has returned. The core is passed as a raw pointer and has to outlive the
        // window, which is why TearDown drops the window first.
        window = std::make_unique<SenderWindow>(core.get(), CaptureTargetLists{[displays] { return displays; },
                                                                               [windows] { return windows; }});
        // With the window as context object, the connection ends with it, so the lambda cannot run
        // on a destroyed window.
        QObject::connect(window.get(), &SenderWindow::languageChosen, window.get(),
                         [this](const QString &code) { switchLanguage(code, *core, store, *window); });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        area = window->findChild<QScrollArea *>();
        ASSERT_TRUE(area);
        advanced = window->findChild<QToolButton *>();
        target = window->findChild<TargetComboBox *>();
        // The language box is taken to be the combo box that is not the target box, so target must
        // be found first. With a third combo box in the window, the last one found would win.
        for (QComboBox *box : window->findChildren<QComboBox *>())
            if (box != target)
                languages = box;
        ASSERT_TRUE(advanced && target && languages);
        settle();
    }

    void setLinkCase(LinkCase c)
    {
        switch (c) {
        case LinkCase::None:
            break;
        case LinkCase::Unpaired:
            window->setLink(link.get());
            // The only case that gives the window its link, so the later ones show nothing of it
            // unless this one has run.
            break;
        case LinkCase::PairingFailed:
            ASSERT_FALSE(pair(QStringLiteral("ABCD2345")).ok);
            // The refused code must leave an error behind, since the text it puts in the window is
            // what this case adds to the layout.
            ASSERT_FALSE(link->lastError().isEmpty());
            break;
        case LinkCase::Online:
            // The sweep of the previous state ends while sending, so it is stopped here and
            // pairing starts from an idle window.
            if (core->isSending())
                window->sendButton()->click();
            pairAndGoOnline();
            break;
        case LinkCase::PickedByMixer:
            ASSERT_TRUE(service.commandAndWait(QStringLiteral("pick %1 start input-1").arg(link->deviceId()))
                            .startsWith(QLatin1String("ok")));
            // Both conditions are needed: the core may still be sending from the sweep before, and
            // only remoteSending tells that the mixer's pick has arrived.
            ASSERT_TRUE(waitUntil([this] { return link->remoteSending() && core->isSending(); }));
            break;
        case LinkCase::Revoked: {
            const QString id = link->deviceId();
            ASSERT_TRUE(service.commandAndWait(QStringLiteral("revoke %1").arg(id)).startsWith(QLatin1String("ok")));
            // The service's answer is not enough; the window shows the link's state, so the wait
            // is for the link itself to report it.
            ASSERT_TRUE(waitUntil([this] { return link->state() == OrvaLink::Revoked; }));
            break;
        }
        }
        settle();
    }

    void setAdvancedOpen(bool open)
    {
        // A click toggles the button, so it is sent only when the state differs.
        if (advanced->isChecked() != open)
            QTest::mouseClick(advanced, Qt::LeftButton);
    }

    void setTarget(TargetCase c)
    {
        for (int i = 0; i < target->count(); ++i) {
            if (target->itemData(i).toString().startsWith(QLatin1String(targetPrefix(c)))) {
                target->setCurrentIndex(i);
                // Setting the index in code does not emit activated, which Qt reserves for a
                // choice by the user, so it is emitted by hand.
                emit target->activated(i);
                return;
            }
        }
        ADD_FAILURE() << "no entry for " << targetPrefix(c);
    }

    void setSending(bool sending)
    {
        if (core->isSending() != sending)
            window->sendButton()->click();
        // The button only asks for a change; a start or stop that did not happen ends the helper
        // here.
        ASSERT_EQ(core->isSending(), sending);
    }

    // Until the window manager has answered the last resize and nothing moves any more.
    void settle()
    {
        QRect last;
        QSize lastContents;
        // Three rounds in a row must match the one before. Nothing matches in the first round, so
        // a window at rest takes four rounds, about 80 ms. After 100 rounds, about two seconds, it
        // gives up without a failure and the checks measure what is there.
        for (int stable = 0, round = 0; stable < 3 && round < 100; ++round) {
            QTest::qWait(20);
            const QRect now = window->frameGeometry();
            const QSize contents = area ? area->widget()->size() : QSize();
            stable = now == last && contents == lastContents ? stable + 1 : 0;
            last = now;
            lastContents = contents;
        }
    }

    // No two visible widgets a layout places overlap, each gets at least its minimum size
    // (and the height its width needs), and each lies inside its container.
    void checkContainer(const QWidget *container)
    {
        // The container must have a layout; the recursion below tests for one before it descends.
        QList<QWidget *> placed;
        collectPlaced(container->layout(), placed);
        QList<QWidget *> visible;
        for (QWidget *widget : placed)
            if (widget->isVisible())
                visible << widget;
        for (qsizetype i = 0; i < visible.size(); ++i) {
            const QWidget *a = visible[i];
            // A widget's geometry is in its parent's coordinates and rect() is in the container's
            // own, so they compare directly for widgets placed in this container.
            EXPECT_TRUE(container->rect().contains(a->geometry())) << describe(a) << " outside " << describe(container);
            // Starting at i + 1 takes each pair once. Widgets that only touch pass: one at x 0
            // with width 100 does not intersect one at x 100.
            for (qsizetype j = i + 1; j < visible.size(); ++j)
                EXPECT_FALSE(a->geometry().intersects(visible[j]->geometry()))
                    << describe(a) << " overlaps " << describe(visible[j]);
            // The larger value in each direction: a hint of 80×30 and a set minimum of 100×20
            // require 100×30. A widget without a hint reports a negative size, and its set minimum
            // decides.
            const QSize least = a->minimumSizeHint().expandedTo(a->minimumSize());
            EXPECT_GE(a->width(), least.width()) << describe(a) << " squeezed";
            EXPECT_GE(a->height(), least.height()) << describe(a) << " squeezed";
            // A label with wrapped text needs more height the narrower it gets, which its minimum
            // size alone does not tell.
            if (a->hasHeightForWidth()) {
                EXPECT_GE(a->height(), a->heightForWidth(a->width())) << describe(a) << " cut";
            }
            if (a->layout())
                checkContainer(a);
        }
    }

    // Every control can be reached: the window is inside the available area, and whatever
    // is below its visible part the scroll bar reaches.
    void checkReachable()
    {
        // The available geometry leaves out task bars, and the frame geometry includes the title
        // bar, so the whole frame has to fit.
        const QRect available = window->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(window->frameGeometry()))
            << "frame " << window->frameGeometry().top() << "+" << window->frameGeometry().height() << " in "
            << available.top() << "+" << available.height();
        const QWidget *contents = area->widget();
        const QWidget *viewport = area->viewport();
        EXPECT_LE(contents->width(), viewport->width()) << "cut at the side";
        // The height that does not fit: contents of 900 in a viewport of 600 leave 300, so the bar
        // must scroll at least 300.
        const int below = contents->height() - viewport->height();
        if (below > 0) {
            EXPECT_TRUE(area->verticalScrollBar()->isVisible());
            EXPECT_GE(area->verticalScrollBar()->maximum(), below);
        }
        for (const QWidget *control : contents->findChildren<QWidget *>()) {
            // A focus policy of zero means the widget takes no focus; this leaves out labels and
            // other plain display widgets.
            if (!control->isVisible() || !control->focusPolicy())
                continue;
            // Controls may sit several widgets deep, so their position is mapped to the contents
            // before the comparison.
            const QRect inContents(control->mapTo(contents, QPoint(0, 0)), control->size());
            EXPECT_TRUE(contents->rect().contains(inContents)) << describe(control);
            // A control taller than the viewport could not be seen whole at any scroll position.
            EXPECT_LE(inContents.height(), viewport->height()) << describe(control);
        }
    }

    void checkLayout(const std::string &state)
    {
        SCOPED_TRACE(state);
        // Both traces last until the function returns, so a failure in either check below reports
        // the state and these sizes with it.
        SCOPED_TRACE(QStringLiteral("window %1x%2, viewport %3x%4, contents %5x%6 (least %7, hint %8), bar %9 %10")
                         .arg(window->width())
                         .arg(window->height())
                         .arg(area->viewport()->width())
                         .arg(area->viewport()->height())
                         .arg(area->widget()->width())
                         .arg(area->widget()->height())
                         .arg(area->widget()->minimumSizeHint().width())
                         .arg(area->widget()->sizeHint().width())
                         .arg(area->verticalScrollBar()->isVisible())
                         .arg(area->verticalScrollBar()->width())
                         .toStdString());
        checkContainer(area->widget());
        checkReachable();
    }

    // The whole screen, frame and task bar included, for people to look at.
    void saveScreen(const QString &what)
    {
        const QScreen *screen = window->screen();
        // Screen geometry is in logical pixels; the ratio turns it into device pixels. A 4K screen
        // at 200 % has 1920×1080 logical pixels and gives "layout-3840x2160-" in the file name,
        // which keeps the pictures of the two screens apart.
        const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
        const QString folder = QStringLiteral(ORVA_TEST_OUTPUT_DIR);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file =
            folder + QStringLiteral("/layout-%1x%2-%3.png").arg(pixels.width()).arg(pixels.height()).arg(what);
        EXPECT_TRUE(window->screen()->grabWindow(0).save(file)) << file.toStdString();
    }

    // Scrolled to the top and, where it scrolls, to the bottom too.
    void saveScreenTopAndBottom(const QString &what)
    {
        saveScreen(what);
        QScrollBar *bar = area->verticalScrollBar();
        if (bar->maximum() == 0)
            return;
        bar->setValue(bar->maximum());
        // Gives the window time to repaint at the new position before the picture is taken.
        QTest::qWait(50);
        saveScreen(what + QStringLiteral("-scrolled"));
        // Back to the top, so the next state is not shown scrolled.
        bar->setValue(0);
    }

    void checkState(const std::string &state)
    {
        checkLayout(state);
        // Each new record overwrites the pictures of the one before: heights of 700, 680 and 720
        // save twice, and the files left show 720. A tie keeps the earlier state.
        if (area->widget()->height() > tallest) {
            tallest = area->widget()->height();
            tallestState = state;
            saveScreenTopAndBottom(QStringLiteral("tallest-%1").arg(currentLanguage()));
        }
    }

    // The captured window closed under the capture, and back; the status follows at its next refresh.
    void setStill(bool still)
    {
        capture->still = still;
        capture->cause = StillCause::WindowClosed;
        // The spy is made after the capture has been changed, so the refresh it waits for comes
        // after the change.
        QSignalSpy refreshed(core.get(), &SenderCore::statusChanged);
        ASSERT_TRUE(refreshed.wait(3000));
        settle();
    }

    // Every combination of the other cases for one link state.
    void sweep(LinkCase linkCase)
    {
        // Twelve combinations, or six when the mixer has picked the device, plus one still picture
        // for each position of the advanced part when there is a capture: 14 or 8 checks.
        for (const bool open : {false, true}) {
            setAdvancedOpen(open);
            for (const TargetCase targetCase : {TargetCase::Display, TargetCase::Window, TargetCase::Region}) {
                // From the second target on, the round before has left the core sending, so the
                // target is also switched under a running capture.
                setTarget(targetCase);
                for (const bool sending : {false, true}) {
                    // The mixer's pick is sending itself.
                    if (linkCase == LinkCase::PickedByMixer && !sending)
                        continue;
                    setSending(sending);
                    settle();
                    const std::string state = std::string(name(linkCase)) + ", advanced " + (open ? "open" : "closed")
                                              + ", " + targetPrefix(targetCase) + (sending ? " sending" : " idle");
                    checkState(state);
                    // The still picture says why in the longest status text there is.
                    if (sending && targetCase == TargetCase::Window && capture) {
                        setStill(true);
                        checkState(state + ", still picture");
                        // Taken back at once, or the longer status text would stay in the states
                        // that follow.
                        setStill(false);
                    }
                }
            }
        }
    }

    // Declared before store, which takes its path from it: members are built in this order and
    // destroyed in reverse, so the settings are closed before the folder is removed. The language
    // switches are stored here and not in the user's own settings.
    QTemporaryDir storeDir;
    QSettings store{storeDir.filePath(QStringLiteral("RiradiDezuro.conf")), QSettings::IniFormat};
    std::unique_ptr<SenderWindow> window;
    // These four point into the window's widgets, which own themselves through the window; they
    // are set by openWindow and are not valid after TearDown has reset it.
    QScrollArea *area = nullptr;
    QToolButton *advanced = nullptr;
    TargetComboBox *target = nullptr;
    QComboBox *languages = nullptr;
    // Contents height in logical pixels. GoogleTest makes a new fixture for each test, so each
    // language finds its own tallest state.
    int tallest = 0;
    std::string tallestState;
};

// The parameter is the language code. Only the parameter interface is added, because the fixture
// already derives from a test class.
class WindowLayoutInEveryLanguage : public WindowLayoutTest, public testing::WithParamInterface<const char *>
{};

// The screen names the tests, so the two builds of this table report apart.
using ORVA_LAYOUT_SCREEN = WindowLayoutTest;

} // namespace

TEST_P(WindowLayoutInEveryLanguage, EveryStateFitsTheScreen)
{
    ASSERT_TRUE(scaled);
    openWindow(QString::fromLatin1(GetParam()));
    // One window goes through all six states without being reopened, so leftovers of one state
    // would show in the next. With a capture present that makes 5 × 14 + 8 = 78 checks per
    // language.
    for (const LinkCase c : {LinkCase::None, LinkCase::Unpaired, LinkCase::PairingFailed, LinkCase::Online,
                             LinkCase::PickedByMixer, LinkCase::Revoked}) {
        setLinkCase(c);
        // A failed ASSERT leaves only the helper it stands in, so the test has to stop by itself
        // before sweeping a state that was not reached.
        if (HasFatalFailure())
            return;
        sweep(c);
    }
    std::cout << "tallest: " << tallestState << " (" << tallest << " px of contents)\n";
}

INSTANTIATE_TEST_SUITE_P(ORVA_LAYOUT_SCREEN, WindowLayoutInEveryLanguage,
                         testing::Values("ko", "en", "ja", "zh_CN", "de", "fr", "es"),
                         [](const testing::TestParamInfo<const char *> &language) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names; "zh_CN" fits, a code with a dash would not.
                             return std::string(language.param);
                         });

// A language picked while the window is open, in its tallest state: the longer texts
// must refit it like any other change.
TEST_F(ORVA_LAYOUT_SCREEN, LanguageSwitchedAtRunTimeRefitsTheWindow)
{
    openWindow(QStringLiteral("ko"));
    setLinkCase(LinkCase::Unpaired);
    // Unpaired has to come first even though it is not measured here, because it is the step that
    // gives the window its link.
    setLinkCase(LinkCase::PairingFailed);
    setAdvancedOpen(true);
    setTarget(TargetCase::Region);
    setSending(true);
    settle();
    // Measured before the switch too, so a failure afterwards can be put down to the change of
    // language.
    checkLayout("ko before the switch");

    const int german = languages->findData(QStringLiteral("de"));
    ASSERT_GE(german, 0);
    languages->setCurrentIndex(german);
    emit languages->activated(german);
    // Nothing waits between the signal and this check, so the switch must be complete when emit
    // returns.
    ASSERT_EQ(currentLanguage(), QStringLiteral("de"));
    settle();
    checkLayout("switched to de");
    saveScreenTopAndBottom(QStringLiteral("switched-ko-to-de"));
}

// While sending, the status changes its texts every half second: a window the user sized
// and moved (partly off the screen, too) stays as they left it, and so does one they never
// touched.
TEST_F(ORVA_LAYOUT_SCREEN, WindowSizedAndMovedWhileSendingKeepsItsGeometry)
{
    openWindow(QStringLiteral("en"));
    setSending(true);
    settle();
    QSignalSpy refreshes(core.get(), &SenderCore::statusChanged);
    // Looks every 50 ms for three seconds, 60 times in all. With a refresh each half second about
    // six fall into that time, and at least four are required, so a watch without status changes
    // does not pass.
    const auto heldFor = [this, &refreshes](const QRect &expected, const char *what) {
        refreshes.clear();
        for (int waited = 0; waited < 3000; waited += 50) {
            QTest::qWait(50);
            ASSERT_EQ(window->geometry(), expected) << what << " after " << waited << " ms";
        }
        EXPECT_GE(refreshes.count(), 4) << "the status changed while the window was watched";
    };
    heldFor(window->geometry(), "as fitted");
    saveScreen(QStringLiteral("sending-as-fitted"));

    const QRect available = window->screen()->availableGeometry();
    // Multiplied before dividing to stay in whole numbers: an available width of 1366 gives 1092.
    const QSize chosen(available.width() * 4 / 5, available.height() * 4 / 5);
    window->resize(chosen);
    settle();
    ASSERT_EQ(window->size(), chosen);
    // Its right part beyond the screen's edge.
    window->move(available.right() - chosen.width() / 2, available.top() + 20);
    settle();
    // Read back after settling, so it holds the place the window manager granted, which may differ
    // from the one asked for.
    const QRect placed = window->geometry();
    // With 1366 available and a width of 1092, the left side goes to about 819 and the right side
    // to about 1910, so roughly half the window is off the screen. If the window manager pushes it
    // back, the test ends here.
    ASSERT_GT(placed.right(), available.right()) << "the window manager kept it from the edge";
    saveScreen(QStringLiteral("sending-sized-and-moved-before"));
    heldFor(placed, "sized and moved");
    saveScreen(QStringLiteral("sending-sized-and-moved-after"));

    // Another language may refit the window; it still leaves it where the user put it.
    const int german = languages->findData(QStringLiteral("de"));
    ASSERT_GE(german, 0);
    languages->setCurrentIndex(german);
    emit languages->activated(german);
    settle();
    // Only the corner is compared, since the longer German texts may change the size.
    EXPECT_EQ(window->geometry().topLeft(), placed.topLeft());
    EXPECT_GE(window->width(), area->widget()->minimumSizeHint().width());
}
