// The link against a development service switched into the faults of slow, broken and
// hostile servers: every one must end in bounded time and memory, with the event loop free.
#include "LinkFixture.h"

#include "sender/capture/PatternCapture.h"

#include <QElapsedTimer>

#include <algorithm>

using namespace orva::sender;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

class HostileServiceTest : public LinkFixture
{
protected:
    bool mixer(const QString &command) { return service.commandAndWait(command).startsWith(QLatin1String("ok")); }
};

const QString kTimedOut = QStringLiteral("ORVA 서버가 제때 답하지 않았습니다. 잠시 뒤에 다시 하세요.");
const QString kUnreachable = QStringLiteral("ORVA 서버에 연결할 수 없습니다. 인터넷 연결을 확인하세요.");

} // namespace

// A byte a second would keep an idle time-out happy for ever; the whole request has 15 s.
TEST_F(HostileServiceTest, ATricklingPairAnswerEndsAtTheDeadlineWithItsOwnText)
{
    OrvaLink::Config c = config();
    c.requestTimeoutMs = OrvaLink::Config().requestTimeoutMs;
    makeLink(c);
    ASSERT_TRUE(mixer(QStringLiteral("reply pair slow")));
    QElapsedTimer clock;
    clock.start();
    const PairOutcome outcome = pair(service.issuePin(), 25000);
    const qint64 elapsed = clock.elapsed();
    ASSERT_TRUE(outcome.finished);
    EXPECT_GE(elapsed, 14000);
    EXPECT_LE(elapsed, 16000);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, kTimedOut);
    EXPECT_EQ(link->lastError(), kTimedOut); // what the window shows instead of "Connecting…"
    EXPECT_EQ(link->state(), OrvaLink::Unpaired);
}

TEST_F(HostileServiceTest, ATricklingTicketAnswerEndsAtTheDeadlineAndIsAskedAgain)
{
    makeLink();
    pairAndGoOnline();
    ASSERT_TRUE(mixer(QStringLiteral("reply ticket slow")));
    ASSERT_TRUE(mixer(QStringLiteral("expire %1").arg(link->deviceId())));
    // Each ticket request ends at the 1.5 s deadline and a new one follows the back-off.
    ASSERT_TRUE(
        waitUntil([&] { return countLines(QStringLiteral("^http in r\\d+ POST /api/pairing/ticket")) >= 3; }, 15000));
    EXPECT_NE(link->state(), OrvaLink::Online);
    EXPECT_EQ(link->lastError(), kTimedOut); // the ticket request says why, as the pair request does
    ASSERT_TRUE(mixer(QStringLiteral("reply ticket normal")));
    EXPECT_TRUE(waitForState(OrvaLink::Online, 10000));
}

// A real service would register the device twice.
TEST_F(HostileServiceTest, APairRequestWhoseAnswerIsLostIsSentOnce)
{
    makeLink();
    ASSERT_TRUE(mixer(QStringLiteral("reply pair close")));
    const PairOutcome outcome = pair(service.issuePin());
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.message, kUnreachable);
    EXPECT_EQ(outcome.answers, 1);
    waitUntil([] { return false; }, 2000); // a repeat would come now
    EXPECT_EQ(countLines(QStringLiteral("^http in r\\d+ POST /api/pairing/pair")), 1)
        << service.lines().join(QLatin1Char('\n')).toStdString();
}

// A reply that never ends, in its body or in its head, is cut at its limit at once.
TEST_F(HostileServiceTest, EndlessRepliesAreCutEarlyInLittleMemory)
{
    makeLink();
    for (const QString &mode : {QStringLiteral("endless-chunks"), QStringLiteral("endless-headers")}) {
        ASSERT_TRUE(mixer(QStringLiteral("reply pair %1").arg(mode)));
        const PeakMemoryGrowth memory;
        const EventLoopGaps gaps;
        QElapsedTimer clock;
        clock.start();
        const PairOutcome outcome = pair(service.issuePin(), 10000);
        ASSERT_TRUE(outcome.finished) << mode.toStdString();
        EXPECT_EQ(outcome.message, kUnreachable) << mode.toStdString();
        EXPECT_LT(clock.elapsed(), 1400) << mode.toStdString(); // well before the 1.5 s deadline
        EXPECT_LT(memory.bytes(), 100 * kMiB) << mode.toStdString();
        EXPECT_LT(gaps.longestMs(), 500) << mode.toStdString();
    }
}

TEST_F(HostileServiceTest, AGigabyteFrameIsRefusedAtItsHead)
{
    makeLink();
    ASSERT_TRUE(mixer(QStringLiteral("relay-fault oversized-frame")));
    const PeakMemoryGrowth memory;
    ASSERT_TRUE(pair(service.issuePin()).ok);
    ASSERT_FALSE(service.waitForOnlineDevice().isEmpty());
    // The link leaves the socket as soon as the frame announces its length: "too much data".
    const QString closed = service.waitForLine(QRegularExpression(QStringLiteral("^relay c1 closed.*"))).captured(0);
    EXPECT_TRUE(closed.startsWith(QLatin1String("relay c1 closed 1009"))) << closed.toStdString();
    EXPECT_LT(memory.bytes(), 64 * kMiB);
    ASSERT_TRUE(mixer(QStringLiteral("relay-fault none")));
    ASSERT_TRUE(waitForState(OrvaLink::Online, 10000));
    // A large frame within the bound still arrives whole.
    const QString large = QStringLiteral("{\"t\":\"note\",\"x\":\"%1\"}").arg(QString(100000, QLatin1Char('x')));
    ASSERT_TRUE(mixer(QStringLiteral("send %1 %2").arg(link->deviceId(), large)));
    EXPECT_TRUE(waitUntil([&] { return traces.contains(QStringLiteral("in ") + large.left(400)); }));
    EXPECT_EQ(link->state(), OrvaLink::Online);
}

TEST_F(HostileServiceTest, ARelayThatPingsAndNeverReadsIsDropped)
{
    makeLink();
    ASSERT_TRUE(mixer(QStringLiteral("relay-fault pings-unread")));
    const PeakMemoryGrowth memory;
    const EventLoopGaps gaps;
    ASSERT_TRUE(pair(service.issuePin()).ok);
    ASSERT_FALSE(service.waitForOnlineDevice().isEmpty());
    ASSERT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("^relay c1 closed")), 20000).hasMatch());
    EXPECT_LT(memory.bytes(), 100 * kMiB);
    EXPECT_LT(gaps.longestMs(), 500);
    EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(), [](const QString &line) {
        return line.contains(QLatin1String("the relay does not read"));
    }));
}

TEST_F(HostileServiceTest, AStalledWelcomeEndsInAReconnect)
{
    OrvaLink::Config c = config();
    c.welcomeTimeoutMs = 1000;
    makeLink(c);
    ASSERT_TRUE(mixer(QStringLiteral("relay-fault stall-welcome")));
    const PairOutcome outcome = pair(service.issuePin());
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("^relay note c1 welcome withheld"))).hasMatch());
    EXPECT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("^relay c1 closed"))).hasMatch());
    EXPECT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("^relay note c2 welcome withheld"))).hasMatch());
    EXPECT_NE(link->state(), OrvaLink::Online);
    ASSERT_TRUE(mixer(QStringLiteral("relay-fault none")));
    EXPECT_TRUE(waitForState(OrvaLink::Online, 10000));
}

// The welcome no longer resets the back-off: only a connection that stayed up does.
TEST_F(HostileServiceTest, WelcomeThenDropBacksOffFurtherEachTime)
{
    // Waits drawn from a seed: 885, 1772 and 1957 ms out of back-offs of 1000, 2000 and the
    // cap of 2500 ms; a back-off the welcome started afresh would give about half of them.
    OrvaLink::Config c = config();
    c.reconnectSeed = 5;
    const QList<qint64> waits = reconnectWaits(c.reconnectSeed, c.reconnectMaxMs, 3);
    makeLink(c);
    ASSERT_TRUE(mixer(QStringLiteral("relay-fault drop-after-welcome")));
    QElapsedTimer clock;
    QList<qint64> attempts;
    recordEntries(OrvaLink::Connecting, &attempts, clock);
    clock.start();
    ASSERT_TRUE(pair(service.issuePin()).ok);
    ASSERT_TRUE(waitUntil([&] { return attempts.size() >= 4; }, 15000));
    EXPECT_GE(countLines(QStringLiteral("^relay c\\d+ device \\S+ online$")), 3);
    // Each gap is the wait plus the connection and its welcome.
    for (int i = 0; i < 3; ++i) {
        const qint64 gap = attempts[i + 1] - attempts[i];
        EXPECT_GE(gap, waits[i] * 93 / 100) << "attempt " << i;
        EXPECT_LE(gap, waits[i] + 900) << "attempt " << i;
    }
}

TEST_F(HostileServiceTest, AWatchStormGivesAtMostOnePreviewASecond)
{
    makeLink(std::make_unique<PatternCapture>(QSize(1280, 720)), config());
    const QString id = pairAndGoOnline();
    ASSERT_TRUE(mixer(QStringLiteral("repeat 300 watch %1 on 1").arg(id)));
    QElapsedTimer clock;
    clock.start();
    waitUntil([] { return false; }, 4000);
    const int previews = countLines(QStringLiteral("^preview saved "));
    const qint64 seconds = clock.elapsed() / 1000;
    EXPECT_GE(previews, 2);
    EXPECT_LE(previews, seconds + 1);
}

// Each pick starts or stops the sender; a burst is applied at a bounded rate, ends in the
// last state asked for, and leaves the event loop free.
TEST_F(HostileServiceTest, APickBurstEndsInTheLastWishWithoutFreezing)
{
    makeLink();
    const QString id = pairAndGoOnline();
    int coreChanges = 0;
    const QObject counting; // the count ends with the test, before the core
    QObject::connect(core.get(), &SenderCore::sendingChanged, &counting, [&] { ++coreChanges; });
    const EventLoopGaps gaps;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(mixer(QStringLiteral("repeat 5000 pick %1 start in-1 ; pick %1 stop in-1").arg(id)));
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 start in-1").arg(id)));
    ASSERT_TRUE(waitUntil([&] { return link->remoteSending(); }, 10000));
    waitUntil([] { return false; }, 1000); // nothing of the burst is applied afterwards
    EXPECT_TRUE(link->remoteSending());
    EXPECT_TRUE(core->isSending());
    EXPECT_LT(gaps.longestMs(), 500);
    EXPECT_LE(coreChanges, clock.elapsed() / OrvaLink::Config().pickIntervalMs + 2);
}

// A stop still waiting for its turn when the relay drops the socket is applied all the same.
TEST_F(HostileServiceTest, AWaitingStopOutlivesTheSocket)
{
    OrvaLink::Config c = config();
    c.pickIntervalMs = 3000; // the stop surely waits while the socket drops
    makeLink(c);
    const QString id = pairAndGoOnline();
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 start in-1").arg(id)));
    ASSERT_TRUE(waitUntil([&] { return link->remoteSending(); }));
    ASSERT_TRUE(mixer(QStringLiteral("pick %1 stop in-1").arg(id)));
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(traces.begin(), traces.end(), [](const QString &trace) {
            return trace.startsWith(QLatin1String("in ")) && trace.contains(QLatin1String("\"t\":\"stop\""));
        });
    }));
    ASSERT_TRUE(link->remoteSending()); // not yet: the start was applied a moment ago
    ASSERT_TRUE(mixer(QStringLiteral("drop %1").arg(id)));
    EXPECT_TRUE(waitUntil([&] { return !core->isSending(); }, 5000));
}
