/*
 * Puts a TrayController on top of a SenderCore that is fed by a scripted capture, and checks both
 * directions between them. State flows up: starting, stopping, a receiver's tally and a still
 * picture change the core or the capture, and the tests read the result from the icon state,
 * tooltip and menu. Requests flow down: menu entries and icon clicks come out as signals, which
 * the tests only count, so no click here starts the core. Network changes arrive through the event
 * loop and are waited for, while start and stop are checked right after the call.
 */
#include "tests/common/OmtTestReceiver.h"
#include "tests/sender/ScriptedCapture.h"

#include "sender/core/SenderCore.h"
#include "sender/shell/TrayController.h"
#include "sender/ui/Theme.h"
#include "sender/ui/UiLanguage.h"
#include "vamu/omt/OmtMetadata.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// Runs on a private Xvfb with jwm, whose XEmbed tray is the one the icon docks into.
class TrayControllerTest : public testing::Test
{
protected:
    TrayControllerTest()
    {
        // The raw pointer is taken before the move, because the core owns the capture afterwards
        // and the tests still need to script it.
        auto source = std::make_unique<ScriptedCapture>();
        capture = source.get();
        core = std::make_unique<SenderCore>(std::move(source));
        core->setNetwork(QHostAddress::LocalHost, 0, 0, false);
        tray = std::make_unique<TrayController>(core.get(), nullptr);
    }
    // The installed language outlives the fixture, so a test that switched to English would
    // otherwise break the Korean texts expected by the next one.
    ~TrayControllerTest() override { installLanguage(QStringLiteral("ko")); }

    // The menu as the tray shows it, for a person to look at.
    void savePicture(const QString &name) const
    {
        applyTheme(*qApp);
        tray->menu()->adjustSize();
        const QPixmap picture = tray->menu()->grab();
        // A fatal assertion leaves only this helper; the calling test carries on.
        ASSERT_FALSE(picture.isNull());
        QDir().mkpath(QStringLiteral(ORVA_TEST_OUTPUT_DIR));
        EXPECT_TRUE(picture.save(QStringLiteral(ORVA_TEST_OUTPUT_DIR "/") + name));
    }

    // Separators are kept as "|" so that positions here equal positions in the menu's actions: 0
    // opens, 1 toggles, 3 quits.
    QStringList menuTexts() const
    {
        QStringList texts;
        for (QAction *action : tray->menu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
        return texts;
    }

    ScriptedCapture *capture = nullptr;
    // Declared before the tray, so it is destroyed after it: the tray holds a plain pointer to
    // this core.
    std::unique_ptr<SenderCore> core;
    std::unique_ptr<TrayController> tray;
};

} // namespace

TEST_F(TrayControllerTest, IconTooltipAndMenuFollowSendingAndTally)
{
    ASSERT_TRUE(tray->isTrayAvailable()) << "jwm hosts a tray";
    EXPECT_TRUE(tray->icon()->isVisible());
    EXPECT_EQ(menuTexts(), QStringList({"열기", "보내기 시작", "|", "끝내기"}));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("ORVA 화면 보내기"));
    // The states seen in this test are 0 for idle, 1 for sending and 2 for on program.
    EXPECT_EQ(tray->iconState(), 0);

    ASSERT_TRUE(core->startSending());
    EXPECT_EQ(menuTexts().at(1), QStringLiteral("보내기 중지"));
    EXPECT_EQ(tray->icon()->toolTip(), QStringLiteral("ORVA 화면 보내기 — 보내는 중 (받는 곳 0)"));
    EXPECT_EQ(tray->iconState(), 1);

    // A receiver that puts this source on program turns the icon red, and back.
    TestReceiver receiver;
    ASSERT_TRUE(receiver.connectTo(core->omtPort()));
    receiver.send(QString::fromLatin1(vamu::omt::kSubscribeVideoText));
    receiver.send(vamu::omt::tallyText({false, true}));
    ASSERT_TRUE(waitUntil([&] { return tray->iconState() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return tray->icon()->toolTip().endsWith(QStringLiteral("(받는 곳 1)")); }));
    receiver.send(vamu::omt::tallyText({false, false}));
    // Back to 1 and not 0, since the core goes on sending when the tally is cleared.
    ASSERT_TRUE(waitUntil([&] { return tray->iconState() == 1; }));

    // What is sent went out of sight: the tooltip says the picture is a still, and why.
    capture->cause = orva::sender::StillCause::MonitorRemoved;
    // Set after the cause, so whoever sees the still flag finds its reason already there.
    capture->still = true;
    EXPECT_TRUE(waitUntil([&] {
        return tray->icon()->toolTip()
               == QStringLiteral("ORVA 화면 보내기 — 보내는 중 (받는 곳 1) — 정지 화면 (디스플레이 연결 끊김)");
    })) << tray->icon()->toolTip().toStdString();
    capture->still = false;
    // The still note follows the receiver count, so a tooltip ending in the count proves the note
    // is gone.
    EXPECT_TRUE(waitUntil([&] { return tray->icon()->toolTip().endsWith(QStringLiteral("(받는 곳 1)")); }));

    core->stopSending();
    EXPECT_EQ(tray->icon()->toolTip(), QStringLiteral("ORVA 화면 보내기"));
    EXPECT_EQ(tray->iconState(), 0);
}

TEST_F(TrayControllerTest, MenuAndClicksAskTheShell)
{
    QSignalSpy open(tray.get(), &TrayController::openRequested);
    QSignalSpy toggle(tray.get(), &TrayController::toggleSendingRequested);
    QSignalSpy quit(tray.get(), &TrayController::quitRequested);
    const QList<QAction *> actions = tray->menu()->actions();
    actions.at(0)->trigger();
    actions.at(1)->trigger();
    actions.at(3)->trigger();
    emit tray->icon()->activated(QSystemTrayIcon::Trigger);
    emit tray->icon()->activated(QSystemTrayIcon::DoubleClick);
    emit tray->icon()->activated(QSystemTrayIcon::Context);
    emit tray->icon()->activated(QSystemTrayIcon::MiddleClick);
    // The first menu entry and four activations could each ask to open; three requests mean that
    // two of the activations ask for nothing.
    EXPECT_EQ(open.count(), 3);
    EXPECT_EQ(toggle.count(), 1);
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(TrayControllerTest, LanguageSwitchRenamesTheMenu)
{
    savePicture(QStringLiteral("tray-menu-ko.png"));
    installLanguage(QStringLiteral("en"));
    // The menu was built in Korean, so the texts are refreshed by hand after the switch.
    tray->updateTray();
    EXPECT_EQ(menuTexts(), QStringList({"Open", "Start Sending", "|", "Quit"}));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("ORVA Riradi Dezuro"));
    savePicture(QStringLiteral("tray-menu-en.png"));
}
