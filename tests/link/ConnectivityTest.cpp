// The link follows sleep and network changes: logind played on a private system bus, the
// network changed inside the test's own network namespace (PrivateNetworkMain.cpp).
#include "FakeLogind.h"
#include "LinkFixture.h"
#include "PrivateNetwork.h"
#include "tests/common/PrivateSystemBus.h"

#include "sender/system/ConnectivityWatch.h"

#include <QElapsedTimer>
#include <QProcess>

#include <memory>

using namespace orva::sender;

namespace {

// One bus and one logind for the whole process: libdbus takes the bus address once.
orva::testing::PrivateSystemBus *s_bus = nullptr;
FakeLogind *s_logind = nullptr;

class ConnectivityTest : public LinkFixture
{
protected:
    static void SetUpTestSuite()
    {
        if (!orva::testing::PrivateSystemBus::unavailableReason().isEmpty())
            return;
        s_bus = new orva::testing::PrivateSystemBus;
        QString error;
        if (!s_bus->start(&error)) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        s_logind = new FakeLogind;
        if (!s_logind->start(s_bus->address(), &error))
            ADD_FAILURE() << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_logind;
        s_logind = nullptr;
        delete s_bus;
        s_bus = nullptr;
    }

    void SetUp() override
    {
        const QString unavailable = orva::testing::PrivateSystemBus::unavailableReason();
        if (!unavailable.isEmpty())
            GTEST_SKIP() << unavailable.toStdString();
        ASSERT_TRUE(s_logind);
        LinkFixture::SetUp();
    }
    void TearDown() override
    {
        watch.reset();
        LinkFixture::TearDown();
    }

    // A link whose keep-alive would take a minute to notice anything: what brings it back
    // here is the notice, not its pings.
    void makeFollowingLink(OrvaLink::Config c)
    {
        c.pingIntervalMs = 60000;
        makeLink(c);
        watch = std::make_unique<ConnectivityWatch>();
        link->followConnectivity(watch.get());
    }

    // The milliseconds from now until the relay welcomes a new socket of the device, or -1.
    qint64 msToNewSocketOnline(const QString &id, const QElapsedTimer &clock, int timeoutMs)
    {
        const QString online = serviceLine(QStringLiteral("^relay c\\d+ device %1 online").arg(id), timeoutMs);
        return online.isEmpty() ? -1 : clock.elapsed();
    }

    std::unique_ptr<ConnectivityWatch> watch;
};

} // namespace

TEST_F(ConnectivityTest, WakingFromSleepMakesANewSocketAtOnce)
{
    makeFollowingLink(config());
    const QString id = pairAndGoOnline();
    // While awake the link holds a delay lock, so that it can say goodbye before a sleep.
    ASSERT_TRUE(waitUntil([] { return s_logind->locksHeld() == 1; }));

    QList<OrvaLink::State> states;
    QObject::connect(link.get(), &OrvaLink::changed, [&] {
        if (states.isEmpty() || states.last() != link->state())
            states.append(link->state());
    });
    // Every other round the going-to-sleep notice is missed (it came too late, or the link
    // was busy): the socket then stays open across the sleep and must not count as online.
    for (int round = 0; round < 4; ++round) {
        const bool announced = round % 2 == 0;
        SCOPED_TRACE(announced ? "announced sleep" : "unannounced sleep");
        if (announced) {
            s_logind->prepareForSleep(true);
            EXPECT_FALSE(serviceLine(QStringLiteral("^relay note c\\d+ the device says goodbye")).isEmpty());
            EXPECT_FALSE(serviceLine(QStringLiteral("^relay c\\d+ device %1 offline").arg(id)).isEmpty());
            // The lock goes once the goodbye is out: the sleep need not wait any longer.
            EXPECT_TRUE(waitUntil([] { return s_logind->locksHeld() == 0; }));
            EXPECT_NE(link->state(), OrvaLink::Online);
        }
        states.clear();
        QElapsedTimer clock;
        clock.start();
        s_logind->prepareForSleep(false);
        const qint64 ms = msToNewSocketOnline(id, clock, 2000);
        EXPECT_GE(ms, 0) << "no new relay socket within 2 s of the wake-up";
        ASSERT_TRUE(waitForState(OrvaLink::Online));
        RecordProperty(QStringLiteral("wake_to_online_ms_%1").arg(round).toStdString(), int(ms));
        // Online only with the new welcome, never before it.
        ASSERT_FALSE(states.isEmpty());
        EXPECT_NE(states.first(), OrvaLink::Online);
        EXPECT_EQ(states.count(OrvaLink::Online), 1);
        EXPECT_TRUE(waitUntil([] { return s_logind->locksHeld() == 1; }));
    }
    EXPECT_EQ(countLines(QStringLiteral("^relay c\\d+ device %1 online").arg(id)), 5);
}

TEST_F(ConnectivityTest, AddressAndDefaultRouteChangesMakeANewSocketAtOnce)
{
    if (!privateNetworkProblem().isEmpty()) {
        // Where the namespace tests must run, not being able to is a failure.
        if (!qEnvironmentVariableIsEmpty("ORVA_REQUIRE_CONFINED_AVAHI"))
            FAIL() << "a network namespace of the test's own is required: " << privateNetworkProblem().toStdString();
        GTEST_SKIP() << privateNetworkProblem().toStdString();
    }
    const auto ip = [](const QString &arguments) {
        QProcess process;
        process.start(QStringLiteral("ip"), arguments.split(QLatin1Char(' ')));
        const bool ok = process.waitForFinished(10000) && process.exitCode() == 0;
        EXPECT_TRUE(ok) << "ip " << arguments.toStdString() << ": " << process.readAllStandardError().toStdString();
        return ok;
    };
    OrvaLink::Config c = config();
    c.fixedAddresses.clear(); // the report comes from this namespace's interfaces
    makeFollowingLink(c);
    const QString id = pairAndGoOnline();
    EXPECT_EQ(link->stateObject().value(QStringLiteral("net")).toString(), QStringLiteral("none"));

    // An interface coming up brings links, link-local addresses and their routes: none of
    // it changes where a connection leads.
    ASSERT_TRUE(ip(QStringLiteral("link add orva-w0 type veth peer name orva-w1")));
    ASSERT_TRUE(ip(QStringLiteral("link set orva-w1 up")));
    ASSERT_TRUE(ip(QStringLiteral("link set orva-w0 up")));
    EXPECT_TRUE(service.noLineFor(QRegularExpression(QStringLiteral("^relay c\\d+ open")), 2000));

    struct Change
    {
        const char *command;
        QStringList reported; // the addresses the new hello reports
    };
    const Change changes[] = {
        {"addr add 10.77.0.2/24 dev orva-w0", {QStringLiteral("10.77.0.2")}},
        {"route add default via 10.77.0.1", {QStringLiteral("10.77.0.2")}},
        {"addr add fd77::2/64 dev orva-w0", {QStringLiteral("10.77.0.2")}},
        {"route del default", {QStringLiteral("10.77.0.2")}},
        {"addr del 10.77.0.2/24 dev orva-w0", {}},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.command);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(ip(QString::fromLatin1(change.command)));
        const QString hello = serviceLine(QStringLiteral("^relay in c\\d+ - .*\"t\":\"hello\""), 3000);
        const qint64 ms = msToNewSocketOnline(id, clock, 3000);
        EXPECT_GE(ms, 0) << "no new relay socket within 3 s of the change";
        ASSERT_TRUE(waitForState(OrvaLink::Online));
        RecordProperty(QStringLiteral("change_%1_to_online_ms").arg(&change - changes).toStdString(), int(ms));
        // The interface report is made anew for the new socket.
        const QJsonObject state = messageOf(hello);
        const QJsonValue probe = state.value(QStringLiteral("probe"));
        EXPECT_EQ(probe.toObject().value(QStringLiteral("addrs")).toVariant().toStringList(), change.reported);
        EXPECT_EQ(state.value(QStringLiteral("net")).toString(),
                  change.reported.isEmpty() ? QStringLiteral("none") : QStringLiteral("other"));
    }
}
