#include "LinkFixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace orva::sender;

namespace {

class RelayTest : public LinkFixture
{};

} // namespace

TEST_F(RelayTest, HelloWelcomeAndOneStateReportPerChange)
{
    makeLink();
    const QString id = pairAndGoOnline();

    const QStringList hellos = service.lines().filter(
        QRegularExpression(QStringLiteral("^relay in c\\d+ - .*\"t\":\"hello\"")));
    ASSERT_EQ(hellos.size(), 1) << service.lines().join(QLatin1Char('\n')).toStdString();
    const QJsonObject hello = messageOf(hellos.first());
    EXPECT_EQ(hello.value(QStringLiteral("version")).toString(), QStringLiteral("0.2.0"));
    EXPECT_EQ(hello.value(QStringLiteral("name")).toString(), QStringLiteral("Link Test"));
    EXPECT_EQ(hello.value(QStringLiteral("net")).toString(), QStringLiteral("ethernet"));
    EXPECT_TRUE(hello.value(QStringLiteral("preview")).toBool());
    EXPECT_EQ(hello.value(QStringLiteral("sending")).toString(), QString());
    EXPECT_EQ(hello.value(QStringLiteral("omt")).toObject().value(QStringLiteral("port")).toInt(), 0);
    EXPECT_EQ(hello.value(QStringLiteral("omt")).toObject().value(QStringLiteral("name")).toString(), core->omtName());
    const QJsonObject probe = hello.value(QStringLiteral("probe")).toObject();
    EXPECT_EQ(probe.value(QStringLiteral("addrs")).toVariant().toStringList(),
              QStringList{QStringLiteral("192.168.1.20")});
    const QString probeId = probe.value(QStringLiteral("id")).toString();
    EXPECT_EQ(probeId.size(), 22);
    // The probe answers with the id the relay was told.
    EXPECT_EQ(probeGreeting(static_cast<quint16>(probe.value(QStringLiteral("port")).toInt())),
              "ORVAPROBE1 " + probeId.toLatin1() + "\n");

    // The trace shows the hello without its ticket, and what came in.
    const QStringList helloTraces = traces.filter(QStringLiteral("\"t\":\"hello\""));
    ASSERT_EQ(helloTraces.size(), 1);
    EXPECT_TRUE(helloTraces[0].startsWith(QLatin1String("out ")));
    EXPECT_TRUE(helloTraces[0].contains(QStringLiteral("\"ticket\":\"***\"")));
    EXPECT_FALSE(traces.filter(QRegularExpression(QStringLiteral("^in \\{.*\"t\":\"welcome\""))).isEmpty());

    // Nothing changed since the hello: no report after the welcome.
    EXPECT_TRUE(service.noLineFor(QRegularExpression(QStringLiteral("\"t\":\"state\"")), 800));

    // Two name changes 100 ms apart travel in one report.
    SenderSettings settings = core->settings();
    settings.name = QStringLiteral("First  name");
    core->applySettings(settings);
    link->reportChange();
    waitUntil([] { return false; }, 100);
    settings.name = QStringLiteral("  Second \t name ");
    core->applySettings(settings);
    link->reportChange();
    const QJsonObject state = messageOf(serviceLine(QStringLiteral("^relay in c\\d+ %1 .*\"t\":\"state\"").arg(id)));
    EXPECT_FALSE(state.isEmpty()) << service.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(state.value(QStringLiteral("name")).toString(), QStringLiteral("Second name"));
    EXPECT_TRUE(service.noLineFor(QRegularExpression(QStringLiteral("\"t\":\"state\"")), 800));
    EXPECT_EQ(countLines(QStringLiteral("\"t\":\"state\"")), 1);
}

TEST_F(RelayTest, TicketIsRenewedOnTheOpenSocket)
{
    // Tickets that live one second: the link renews on the socket before each ends.
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("ticket-ttl 2")).startsWith(QLatin1String("ok")));
    makeLink();
    const QString id = pairAndGoOnline();
    EXPECT_FALSE(serviceLine(QStringLiteral("^relay in c\\d+ %1 \\{\"t\":\"auth\",\"ticket\":\"\\*\\*\\*\"\\}").arg(id))
                     .isEmpty());
    EXPECT_FALSE(serviceLine(QStringLiteral("ticket renewed")).isEmpty());
    EXPECT_TRUE(traces.contains(QStringLiteral("out {\"t\":\"auth\",\"ticket\":\"***\"}")));
    // Past the first ticket's end the same socket is still up.
    EXPECT_TRUE(service.noLineFor(QRegularExpression(QStringLiteral("offline")), 3000));
    EXPECT_EQ(link->state(), OrvaLink::Online);
    EXPECT_GE(countLines(QStringLiteral("ticket renewed")), 3);
}

TEST_F(RelayTest, PingsKeepTheSocketAndMissedPongsDropIt)
{
    makeLink();
    const QString id = pairAndGoOnline();
    // One ping every 400 ms; answered pongs are not traced.
    EXPECT_TRUE(service.noLineFor(QRegularExpression(QStringLiteral("offline")), 1400));
    EXPECT_GE(countLines(QStringLiteral("^relay in c\\d+ %1 \\{\"t\":\"ping\"\\}").arg(id)), 3);
    EXPECT_TRUE(traces.filter(QStringLiteral("pong")).isEmpty());

    ASSERT_TRUE(service.commandAndWait(QStringLiteral("pongs off")).startsWith(QLatin1String("ok")));
    QElapsedTimer clock;
    clock.start();
    const int pingsBefore = countLines(QStringLiteral("\\{\"t\":\"ping\"\\}"));
    ASSERT_TRUE(waitForState(OrvaLink::Offline, 3000));
    // Two unanswered pings, then the third tick closes the socket (about 3 × 400 ms); one
    // more when a pong was still on its way as the service stopped answering.
    const int unanswered = countLines(QStringLiteral("\\{\"t\":\"ping\"\\}")) - pingsBefore;
    EXPECT_GE(unanswered, 2);
    EXPECT_LE(unanswered, 3);
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_FALSE(serviceLine(QStringLiteral("device %1 offline").arg(id)).isEmpty());
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("pongs on")).startsWith(QLatin1String("ok")));
    EXPECT_EQ(service.waitForOnlineDevice(), id);
    EXPECT_TRUE(waitForState(OrvaLink::Online));
}

TEST_F(RelayTest, ReconnectWaitsFollowTheBackoff)
{
    // Waits drawn from a seed: 885, 1772, 1957 and 2053 ms out of back-offs of 1000, 2000,
    // then the cap of 2500 ms; a back-off that did not grow would give about half of them.
    OrvaLink::Config c = config();
    c.reconnectSeed = 5;
    const QList<qint64> waits = reconnectWaits(c.reconnectSeed, c.reconnectMaxMs, 4);
    makeLink(c);
    pairAndGoOnline();
    QElapsedTimer clock;
    QList<qint64> attempts;
    recordEntries(OrvaLink::Connecting, &attempts, clock);
    clock.start();
    service.stop(); // every reconnect now fails
    ASSERT_TRUE(waitUntil([&] { return attempts.size() >= 4; }, 15000));
    // Each gap is the wait plus what a refused connection takes; timers may fire a few
    // percent early.
    qint64 previous = 0;
    for (int i = 0; i < 4; ++i) {
        const qint64 gap = attempts[i] - previous;
        EXPECT_GE(gap, waits[i] * 93 / 100) << "attempt " << i;
        EXPECT_LE(gap, waits[i] + 900) << "attempt " << i;
        previous = attempts[i];
    }
    EXPECT_TRUE(link->isPaired());
}

TEST_F(RelayTest, ReplacedWaitsLongerBeforeComingBack)
{
    makeLink();
    const QString id = pairAndGoOnline();
    QElapsedTimer clock;
    QList<qint64> offline;
    QList<qint64> attempts;
    recordEntries(OrvaLink::Offline, &offline, clock);
    recordEntries(OrvaLink::Connecting, &attempts, clock);
    clock.start();
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("replace %1").arg(id)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(waitUntil([&] { return !attempts.isEmpty(); }, 5000));
    ASSERT_FALSE(offline.isEmpty());
    const qint64 wait = attempts.first() - offline.first();
    EXPECT_GE(wait, 1500 * 93 / 100); // timers may fire a few percent early
    EXPECT_LE(wait, 1500 + 800);      // the hold-off itself, without jitter
    EXPECT_EQ(service.waitForOnlineDevice(), id);
    EXPECT_TRUE(waitForState(OrvaLink::Online));
}

TEST_F(RelayTest, RevokedByTheRelayOrTheTicketRequestDeletesTheIdentity)
{
    makeLink();
    QString id = pairAndGoOnline();
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("revoke %1").arg(id)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(waitForState(OrvaLink::Revoked));
    EXPECT_FALSE(link->isPaired());
    EXPECT_TRUE(storedIdentity().isEmpty());
    EXPECT_TRUE(service.noLineFor(QRegularExpression(QStringLiteral("relay c\\d+ open")), 1500));

    // An "auth" error drops the ticket; the next connection asks for one and hears 401.
    id = pairAndGoOnline();
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("error %1 auth").arg(id)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("reply ticket 401 {\"error\":\"revoked\"}"))
                    .startsWith(QLatin1String("ok")));
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("drop %1").arg(id)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(waitForState(OrvaLink::Revoked));
    EXPECT_FALSE(serviceLine(QStringLiteral("^http in r\\d+ POST /api/pairing/ticket bearer=yes")).isEmpty());
    EXPECT_TRUE(storedIdentity().isEmpty());
}

// Listening on every interface would open the probe to public networks as well: it listens
// only where the report tells the mixer to look (127.0.0.2 is as local as 127.0.0.1 here,
// but not reported).
TEST_F(RelayTest, TheProbeListensOnlyOnTheReportedAddresses)
{
    OrvaLink::Config c = config();
    c.bindAddress = QHostAddress::AnyIPv4;
    c.fixedAddresses = {QStringLiteral("127.0.0.1")};
    makeLink(c);
    pairAndGoOnline();
    const QJsonObject probe = link->stateObject().value(QStringLiteral("probe")).toObject();
    const auto port = static_cast<quint16>(probe.value(QStringLiteral("port")).toInt());
    ASSERT_NE(port, 0);
    EXPECT_TRUE(probeGreeting(port).startsWith("ORVAPROBE1 "));

    QTcpSocket elsewhere;
    bool refused = false;
    QObject::connect(&elsewhere, &QTcpSocket::errorOccurred, [&] { refused = true; });
    elsewhere.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
    EXPECT_TRUE(waitUntil([&] { return refused; }));
    EXPECT_EQ(elsewhere.error(), QAbstractSocket::ConnectionRefusedError);
}
