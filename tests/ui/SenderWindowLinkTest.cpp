/*
 * Plays the user at the window's link panel, typing PINs and clicking buttons, and compares the
 * panel with what each state of the link should show. A service that the fixture provides is
 * steered by text commands: it issues PINs, holds back an answer, picks this PC for sending or
 * revokes it. Control runs from widget to link to service and comes back as a state change, so the
 * tests wait for the link's state before reading the widgets. Each test calls openWindow() first,
 * since the panel, the link and the window are used from then on.
 */
#include "WindowOnLink.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace orva::sender;

namespace {

// The panel shows this pair, state line and hint, unchanged while unpaired, while pairing and
// after a failed try. Once revoked, the state line has its own text but the hint is again
// kWhereThePinIs.
const QString kHowToPair = QStringLiteral(
    "기기 PIN을 한 번 넣으면 이 PC가 ORVA의 입력 추가 › ORVA PC 캡처 › [내 기기]에 "
    "나타나고, ORVA에서 고르면 바로 보내기 시작합니다.");
const QString kWhereThePinIs = QStringLiteral(
    "ORVA 설정 › 내 기기에 있는 8자리 기기 PIN (QR 옆 6자리 식별 코드와 다릅니다)");
const QString kPinFormat = QStringLiteral("기기 PIN은 8자리입니다 (숫자 0·1과 글자 O·I·L은 쓰지 않습니다).");

class SenderWindowLinkTest : public WindowOnLink
{
protected:
    // Keys are added to what the field already holds, so a test that finds an earlier PIN there
    // has to clear it first. Return submits, and the pair button is not involved. An empty text
    // sends Return alone.
    void typePin(const QString &text)
    {
        pin->setFocus();
        QTest::keyClicks(pin, text);
        QTest::keyClick(pin, Qt::Key_Return);
    }

    // What the panel shows, for comparing against a state's expected picture.
    struct Shown
    {
        bool pinRow;
        // Stands for the pair button too: expectShown() holds both to this one value.
        bool pinEnabled;
        QString pairText;
        bool forget;
        QString state;
        QString hint;
    };
    // The checks are EXPECTs, so one run reports each part of the panel that differs, and the
    // trace adds which state was being checked.
    void expectShown(const Shown &expected, const char *where)
    {
        SCOPED_TRACE(where);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(pin->isVisible(), expected.pinRow);
        EXPECT_EQ(pin->isEnabled(), expected.pinEnabled);
        EXPECT_EQ(pairButton->isEnabled(), expected.pinEnabled);
        EXPECT_EQ(pairButton->text(), expected.pairText);
        EXPECT_EQ(forgetButton->isVisible(), expected.forget);
        EXPECT_EQ(linkState->text(), expected.state);
        EXPECT_EQ(hint->text(), expected.hint);
    }

    // Answers the next question box with the given button, after checking how it asks.
    void answerQuestion(QMessageBox::StandardButton answer, bool *asked)
    {
        // Call this before the click that opens the question: that click does not return until the
        // box is closed, so the answer has to come from a timer running inside the box's own event
        // loop. Ticks that find no message box do nothing. If no box ever opens, `asked` stays
        // false and the timer goes away with the window.
        auto *poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, asked] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Makes this a single answer. The deletion is deferred to the event loop, so the
            // captured values stay valid for the rest of the lambda.
            poll->deleteLater();
            *asked = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("연결 끊기"));
            EXPECT_TRUE(box->text().startsWith(QStringLiteral("이 PC를 ORVA 계정에서 끊을까요?")));
            // No is the default, so a stray Return at the question keeps the link.
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(answer)->click();
        });
        poll->start(20);
    }
};

} // namespace

TEST_F(SenderWindowLinkTest, PanelFollowsTheLinkFromPairingToOnlineToRevoked)
{
    openWindow();
    const QString pairText = QStringLiteral("연결");
    expectShown({true, true, pairText, false, kHowToPair, kWhereThePinIs}, "unpaired");
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(pin->placeholderText(), QStringLiteral("H4TR W9CN"));
    EXPECT_EQ(pin->maxLength(), 24);

    // An answer that never comes: the panel stays in Pairing until the request's deadline,
    // then says so.
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("reply pair once hang")).startsWith(QLatin1String("ok")));
    typePin(QStringLiteral("ABCD2345"));
    // Key events are delivered synchronously, so the link has already entered Pairing when
    // typePin() returns and no wait is needed.
    ASSERT_EQ(link->state(), OrvaLink::Pairing);
    expectShown({true, false, QStringLiteral("연결하는 중…"), false, kHowToPair, kWhereThePinIs}, "pairing");
    ASSERT_TRUE(waitForState(OrvaLink::Unpaired));
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("ORVA 서버가 제때 답하지 않았습니다. 잠시 뒤에 다시 하세요."));
    EXPECT_EQ(pin->text(), QStringLiteral("ABCD2345")); // kept for another try
    expectShown({true, true, pairText, false, kHowToPair, kWhereThePinIs}, "after the failure");

    // The failed PIN is still in the field, and the 24 characters allowed would leave room to type
    // the new one behind it.
    pin->clear();
    typePin(service.issuePin(QStringLiteral("Studio <b>Kim</b>")));
    ASSERT_TRUE(waitForState(OrvaLink::Online));
    const QString id = service.waitForOnlineDevice();
    const QString connected = QStringLiteral("연결됨: Studio <b>Kim</b> 계정의 ORVA");
    // The PIN row is hidden here but must be enabled again after Pairing; isEnabled() does not
    // depend on visibility.
    expectShown({false, true, pairText, true, connected,
                 QStringLiteral("ORVA에서 이 PC를 고르면 바로 보내기 시작합니다. 같은 네트워크에서만 됩니다.")},
                "online");
    EXPECT_EQ(linkState->textFormat(), Qt::PlainText); // the account's label is not markup
    EXPECT_TRUE(pin->text().isEmpty());
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(forgetButton->text(), QStringLiteral("연결 끊기"));

    // The mixer's pick: the banner shows while it lasts.
    EXPECT_FALSE(banner->isVisible());
    ASSERT_TRUE(
        service.commandAndWait(QStringLiteral("pick %1 start input-1").arg(id)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }));
    EXPECT_EQ(banner->text(), QStringLiteral("● ORVA로 송출 중"));
    EXPECT_EQ(hint->text(),
              QStringLiteral("ORVA가 이 PC를 받고 있습니다. ORVA에서 입력을 지우면 보내기 전 상태로 돌아갑니다."));
    EXPECT_EQ(window->sendButton()->text(), QStringLiteral("보내기 중지"));
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("pick %1 stop input-1").arg(id)).startsWith(QLatin1String("ok")));
    // The stop reaches the window by way of the service, so both the banner and the core are
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return !banner->isVisible() && !core->isSending(); }));

    ASSERT_TRUE(service.commandAndWait(QStringLiteral("revoke %1").arg(id)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(waitForState(OrvaLink::Revoked));
    expectShown({true, true, pairText, false,
                 QStringLiteral("ORVA에서 이 PC의 연결을 해제했습니다. 다시 쓰려면 기기 PIN을 다시 넣으세요."),
                 kWhereThePinIs},
                "revoked");
}

// The link checks the PIN, not the panel: Return in an empty field still asks it.
TEST_F(SenderWindowLinkTest, ReturnInAnEmptyPinFieldAsksTheLink)
{
    openWindow();
    QSignalSpy finished(link.get(), &OrvaLink::pairFinished);
    typePin(QString());
    // One result is there as soon as the key press returns. The assertion also guards the indexing
    // below; the first argument tells whether pairing succeeded.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), kPinFormat);
}

TEST_F(SenderWindowLinkTest, ForgetAsksFirstAndOnlyYesForgets)
{
    openWindow();
    pairAndGoOnline();
    ASSERT_TRUE(forgetButton->isVisible());

    bool asked = false;
    answerQuestion(QMessageBox::No, &asked);
    forgetButton->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(link->isPaired());
    EXPECT_EQ(link->state(), OrvaLink::Online);

    // The first timer deleted itself after answering No, so the second question needs a new one
    // and a cleared flag.
    asked = false;
    answerQuestion(QMessageBox::Yes, &asked);
    forgetButton->click();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(link->isPaired());
    EXPECT_TRUE(pin->isVisible());
    EXPECT_FALSE(forgetButton->isVisible());
}
