/*
 * Drives a real SenderWindow on a real SenderCore and checks what the badge, the status line and
 * the hint beneath it say while the sending state changes. The fixture hands the core a
 * ScriptedCapture whose public fields the tests set, and TestReceiver objects connect over
 * loopback to subscribe or send a tally. Changes that come from the capture or the network are
 * polled for with waitUntil, while the effects of a button click or of setSettingsProblem are
 * checked at once. Expected texts are the Korean ones, so a translator for another language must
 * not be installed while these tests run.
 */
#include "tests/common/OmtTestReceiver.h"
#include "tests/sender/ScriptedCapture.h"

#include "sender/core/SenderCore.h"
#include "sender/core/SenderSettings.h"
#include "sender/ui/SenderWindow.h"
#include "vamu/omt/OmtMetadata.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <deque>

using namespace orva::sender;

namespace {

const QString kIdleText = QStringLiteral(
    "'보내기 시작'을 누르면 같은 네트워크의 ORVA 입력 목록에 이 화면이 나타납니다.");
const QString kFirewallHint = QStringLiteral(
    "ORVA에 보이지 않으면: 두 컴퓨터가 같은 네트워크인지, 방화벽이 'ORVA Riradi Dezuro'를 허용했는지 확인하세요.");

// The window on a core that sends a scripted picture to real loopback receivers.
class SenderWindowStatusTest : public testing::Test
{
protected:
    SenderWindowStatusTest()
    {
        // The raw pointer is taken before the move, because the core owns the capture afterwards.
        // The tests go on steering it through that pointer.
        auto source = std::make_unique<ScriptedCapture>();
        capture = source.get();
        core = std::make_unique<SenderCore>(std::move(source));
        // No port is fixed here: addReceivers asks omtPort() where to connect.
        core->setNetwork(QHostAddress::LocalHost, 0, 0, false);
        SenderSettings settings;
        // Markers of QString::arg in the name must reach the status line as they are.
        settings.name = QStringLiteral("Studio %2 %1");
        core->applySettings(settings);
        // Both lists are empty, so the displays and windows of the machine that runs the tests
        // cannot change what the window shows.
        window = std::make_unique<SenderWindow>(core.get(), CaptureTargetLists{[] { return QList<DisplayInfo>(); },
                                                                               [] { return QList<WindowInfo>(); }});
        window->show();
    }

    // Gives the index-th label with this object name, or null when there are fewer, since
    // QList::value falls back to a null pointer. Callers use the result unchecked, so the label
    // has to exist.
    QLabel *label(const char *name, int index = 0) const
    {
        QList<QLabel *> found;
        // The window's own labels sit on its scrolling contents, not inside its panels.
        const QWidget *contents = window->findChild<QScrollArea *>()->widget();
        for (QLabel *l : window->findChildren<QLabel *>())
            if (l->objectName() == QLatin1String(name) && l->parentWidget() == contents)
                found.append(l);
        return found.value(index);
    }
    QString status() const { return label("status")->text(); }
    QLabel *hint() const { return label("dim"); } // the one directly under the status line
    QLabel *badge() const { return label("badge"); }

    void clickSend() { window->sendButton()->click(); }

    // Connects receivers that subscribe to video until the core counts them all.
    bool addReceivers(int count)
    {
        // count is how many receivers to add, not how many there shall be. A call with 2 after a
        // call with 1 waits for a total of 3.
        for (int i = 0; i < count; ++i) {
            receivers.emplace_back();
            if (!receivers.back().connectTo(core->omtPort()))
                return false;
            receivers.back().send(QString::fromLatin1(vamu::omt::kSubscribeVideoText));
        }
        const int total = static_cast<int>(receivers.size());
        // Both conditions are needed: the core may count a receiver before the window has
        // refreshed its status line, and callers go on to compare that line.
        return waitUntil(
            [&] { return core->status().receivers == total && status().contains(QStringLiteral("받는 곳")); });
    }

    // The pattern may match anywhere in the line. Callers that mean the whole line, or its end,
    // have to anchor it with ^ and $.
    bool waitForStatus(const QRegularExpression &pattern)
    {
        return waitUntil([&] { return pattern.match(status()).hasMatch(); });
    }

    // Not owned: it points at the capture inside the core.
    ScriptedCapture *capture = nullptr;
    // Declared before the window, which is given a plain pointer to the core. Members are
    // destroyed in reverse order, so the window goes first.
    std::unique_ptr<SenderCore> core;
    std::unique_ptr<SenderWindow> window;
    // A deque grows at its end without moving its elements, so connected receivers keep their
    // addresses when more are added.
    std::deque<TestReceiver> receivers;
};

} // namespace

TEST_F(SenderWindowStatusTest, IdleShowsTheStoppedBadgeAndHowToStart)
{
    EXPECT_EQ(badge()->text(), QStringLiteral("멈춤"));
    EXPECT_EQ(badge()->styleSheet(), QStringLiteral("background:#363c43; color:#c3c8ce;"));
    EXPECT_EQ(window->sendButton()->text(), QStringLiteral("보내기 시작"));
    // An unset property would be an invalid QVariant, which does not equal false, so this also
    // proves that the property was set.
    EXPECT_EQ(window->sendButton()->property("sending"), QVariant(false));
    EXPECT_EQ(status(), kIdleText);
    EXPECT_FALSE(hint()->isVisible());
    EXPECT_FALSE(label("orvaBanner")->isVisible()); // no link: never
    EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("devicePin"))->isVisible());
}

// One session from start to stop: waiting, then one and three receivers, each tally, a capture
// problem, and idle again.
TEST_F(SenderWindowStatusTest, SendingFollowsTheReceiversAndTheirTally)
{
    clickSend();
    ASSERT_TRUE(core->isSending());
    const QString name = core->sendingName();
    // The name sent need only contain the configured one. The expected texts below are built from
    // what the core reports.
    ASSERT_TRUE(name.contains(QStringLiteral("Studio %2 %1"))) << name.toStdString();
    EXPECT_EQ(badge()->text(), QStringLiteral("보내는 중"));
    EXPECT_EQ(badge()->styleSheet(), QStringLiteral("background:#c8222b; color:white;"));
    EXPECT_EQ(window->sendButton()->text(), QStringLiteral("보내기 중지"));
    EXPECT_EQ(window->sendButton()->property("sending"), QVariant(true));
    // A single arg call replaces the %1 of the template and leaves the %2 and %1 inside the name
    // alone.
    EXPECT_EQ(status(), QStringLiteral("보내는 중: %1 · 받는 ORVA를 기다리는 중").arg(name));
    EXPECT_TRUE(hint()->isVisible());
    EXPECT_EQ(hint()->text(), kFirewallHint);

    // The size of this picture is what the status line has to show as 320×180.
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    capture->push(picture);
    // Escaped because the name goes into a pattern and has to match literally.
    const QString sendingTo = QRegularExpression::escape(QStringLiteral("보내는 중: ") + name);
    // The totals are reached by adding the difference: 1 - 0 = 1 receiver first, then 3 - 1 = 2
    // more.
    for (int total : {1, 3}) {
        ASSERT_TRUE(addReceivers(total - static_cast<int>(receivers.size()))) << total;
        // Both values go into one arg call, which substitutes in a single pass. Chained calls
        // would take the %1 and %2 inside the name for placeholders of their own.
        EXPECT_TRUE(
            waitForStatus(QRegularExpression(QStringLiteral("^%1 · 받는 곳 %2 · 320×180 · \\d+ fps · \\d+ Mbps$")
                                                 .arg(sendingTo, QString::number(total)))))
            << status().toStdString();
        EXPECT_FALSE(hint()->isVisible());
    }

    // The first flag is shown as preview and the second as on air. The last row clears both, so
    // the badge and the line must return to their plain form.
    const struct
    {
        vamu::omt::OmtTally tally;
        QString badge;
        QString suffix;
    } tallies[] = {
        {{true, false}, QStringLiteral("보내는 중"), QStringLiteral(" · ORVA 미리보기에 있음")},
        {{false, true}, QStringLiteral("방송 중"), QStringLiteral(" · ORVA에서 방송 중")},
        {{true, true}, QStringLiteral("방송 중"), QStringLiteral(" · ORVA에서 방송 중")}, // on air wins
        {{false, false}, QStringLiteral("보내는 중"), QString()},
    };
    for (const auto &c : tallies) {
        receivers.front().send(vamu::omt::tallyText(c.tally));
        // For the empty suffix the pattern becomes "Mbps$", which demands that nothing follows the
        // bit rate.
        EXPECT_TRUE(
            waitForStatus(QRegularExpression(QStringLiteral("Mbps%1$").arg(QRegularExpression::escape(c.suffix)))))
            << status().toStdString();
        EXPECT_TRUE(waitUntil([&] { return badge()->text() == c.badge; })) << c.badge.toStdString();
    }

    // A capture problem comes before the receivers, and the stream goes on.
    capture->noteText = QStringLiteral("the window is minimised");
    EXPECT_TRUE(waitForStatus(
        QRegularExpression(QStringLiteral("^화면을 가져오는 데 문제가 있습니다: the window is minimised$"))))
        << status().toStdString();
    EXPECT_TRUE(core->isSending());

    // The capture's note is still set here, so the idle text also shows that a capture problem is
    // not reported once sending has stopped.
    clickSend();
    EXPECT_FALSE(core->isSending());
    EXPECT_EQ(status(), kIdleText);
    EXPECT_EQ(badge()->text(), QStringLiteral("멈춤"));
}

// What was chosen went out of sight: the badge and the status line say the picture is a
// still and why, before the receivers' news, until pictures come again.
TEST_F(SenderWindowStatusTest, StillPictureSaysWhyUntilPicturesComeAgain)
{
    SenderSettings settings = core->settings();
    settings.target = targetFromString(QStringLiteral("display:1"));
    // The text "display:1" carries only the display's number. The monitor's name is set
    // separately, and the MonitorRemoved line quotes it.
    settings.target.monitor = QStringLiteral("HDMI-2");
    core->applySettings(settings);
    clickSend();
    ASSERT_TRUE(core->isSending());
    // With a receiver connected, there is news that the still-picture line has to push aside.
    ASSERT_TRUE(addReceivers(1));

    // For MonitorRemoved the line is worded from the cause and the monitor's name, without the
    // note. For SourceLost the note itself is quoted.
    const struct
    {
        StillCause cause;
        QString note;
        QString line;
    } cases[] = {
        {StillCause::MonitorRemoved, QStringLiteral("monitor HDMI-2 is no longer connected"),
         QStringLiteral("정지 화면을 보내는 중: 보내던 디스플레이 HDMI-2의 연결이 끊겼습니다. 다시 연결되면 이어서 "
                        "보냅니다.")},
        {StillCause::SourceLost, QStringLiteral("the stream broke"),
         QStringLiteral("정지 화면을 보내는 중: 화면을 가져올 수 없습니다: the stream broke")},
    };
    // The second pass starts with the picture already still, so the line must also follow a cause
    // that changes in the middle of a still.
    for (const auto &c : cases) {
        capture->noteText = c.note;
        capture->cause = c.cause;
        capture->still = true;
        EXPECT_TRUE(waitUntil([&] { return status() == c.line; })) << status().toStdString();
        EXPECT_EQ(badge()->text(), QStringLiteral("정지 화면"));
        EXPECT_TRUE(core->isSending());
    }
    // The cause keeps its last value. Clearing the still flag and the note is enough to bring the
    // normal line back.
    capture->still = false;
    capture->noteText.clear();
    EXPECT_TRUE(waitForStatus(QRegularExpression(QStringLiteral("^보내는 중: .* · 받는 곳 1 · "))))
        << status().toStdString();
    EXPECT_EQ(badge()->text(), QStringLiteral("보내는 중"));

    // A window target: the window it was.
    capture->followed = targetFromString(QStringLiteral("window:Slides — final"));
    // The core has to take over the followed window before the cause changes, because the line
    // expected below quotes its title while the note is empty.
    EXPECT_TRUE(waitUntil([&] { return core->settings().target.window == QStringLiteral("Slides — final"); }));
    capture->cause = StillCause::WindowClosed;
    capture->still = true;
    EXPECT_TRUE(waitUntil([&] {
        return status()
               == QStringLiteral("정지 화면을 보내는 중: 보내던 창 'Slides — final'이(가) 닫혔습니다. 같은 "
                                 "제목의 창이 열리면 이어서 보냅니다.");
    })) << status().toStdString();
}

// The click stores whether the sender runs now; a failed start says why until the next click.
TEST_F(SenderWindowStatusTest, FailedStartStaysInFrontUntilTheNextClick)
{
    QSignalSpy changed(window.get(), &SenderWindow::settingsChanged);
    // This fails one start only: the test does not reset it, and the next click succeeds.
    capture->failNextStart = QStringLiteral("no screen to capture");
    clickSend();
    EXPECT_FALSE(core->isSending());
    EXPECT_FALSE(core->settings().resume);
    // Each click gives one signal, whether the start fails, works or is a stop, so the count runs
    // 1, 2, 3 through this test.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(status().startsWith(QStringLiteral("시작할 수 없습니다: "))) << status().toStdString();
    EXPECT_TRUE(status().contains(QStringLiteral("no screen to capture"))) << status().toStdString();
    EXPECT_EQ(window->sendButton()->text(), QStringLiteral("보내기 시작"));

    // The failure is kept when the store also reports a problem; the store's comes next.
    const QString storeProblem = QStringLiteral("Settings could not be saved to /x/y.ini (no access)");
    window->setSettingsProblem(storeProblem);
    EXPECT_TRUE(status().startsWith(QStringLiteral("시작할 수 없습니다: ")));

    clickSend();
    EXPECT_TRUE(core->isSending());
    EXPECT_TRUE(core->settings().resume);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(window->failureText().isEmpty());
    // The successful start has cleared the failure, so the store's problem moves up. It still
    // comes before the line about sending.
    EXPECT_EQ(status(), storeProblem);
    // An empty text withdraws the problem.
    window->setSettingsProblem(QString());
    EXPECT_TRUE(status().startsWith(QStringLiteral("보내는 중: "))) << status().toStdString();

    clickSend();
    EXPECT_FALSE(core->isSending());
    EXPECT_FALSE(core->settings().resume);
    EXPECT_EQ(changed.count(), 3);
}

// Without a sound server the picture still goes out: the status says the sound is
// missing, not that the screen cannot be captured.
TEST_F(SenderWindowStatusTest, MissingSoundIsReportedAsMissingSound)
{
    SenderSettings settings = core->settings();
    settings.audio = true;
    core->applySettings(settings);
    // Kept apart from noteText: that one replaces the line about sending, while this one is added
    // to its end.
    capture->soundNoteText = QStringLiteral("no PulseAudio or PipeWire server answers");
    clickSend();
    ASSERT_TRUE(core->isSending());
    EXPECT_TRUE(waitForStatus(
        QRegularExpression(QStringLiteral("^보내는 중: .* · 이 컴퓨터의 소리를 가져올 수 없어 소리 없이 보냅니다: "
                                          "no PulseAudio or PipeWire server answers$"))))
        << status().toStdString();
    EXPECT_FALSE(status().contains(QStringLiteral("화면을 가져오는 데")));
    // The status line already gives the reason for the silence, so with no receiver yet the hint
    // keeps its network advice.
    EXPECT_EQ(hint()->text(), kFirewallHint);
    // With receivers it is said after the rest.
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    capture->push(picture);
    ASSERT_TRUE(addReceivers(1));
    EXPECT_TRUE(waitForStatus(QRegularExpression(QStringLiteral("Mbps · 소리 없음$")))) << status().toStdString();
    // ... and why, beneath it.
    EXPECT_EQ(hint()->text(), capture->soundNoteText);
    // Dropping the receivers brings back the waiting text that the last check expects after the
    // restart.
    receivers.clear();

    // Without sound asked for, whatever the source says about sound is no news.
    clickSend();
    settings.audio = false;
    core->applySettings(settings);
    clickSend();
    // The sound note is still set, and the $ rules out anything about sound after the waiting
    // text.
    EXPECT_TRUE(waitForStatus(QRegularExpression(QStringLiteral("받는 ORVA를 기다리는 중$"))))
        << status().toStdString();
}
