/*
 * Publishes and browses DNS-SD services through AvahiBackend against an Avahi daemon confined to
 * the test, which some tests stop and start again. A registration gives back an id at once and its
 * outcome later through a callback, so outcomes and browse reports are recorded in lists and the
 * tests poll these until what they expect has arrived. The results are compared with a second view
 * that does not pass through the backend: the lines of avahi-browse or a multicast DNS query.
 * Separate backends play the parts of publisher, rival and browser.
 */
#include "tests/common/ConfinedAvahi.h"
#include "tests/dnssd/AvahiBrowse.h"
#include "tests/dnssd/Eventually.h"
#include "tests/dnssd/MulticastDnsQuery.h"
#include "vamu/platform/dnssd/AvahiBackend.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

namespace vamu::platform::dnssd {
namespace {

using orva::testing::ConfinedAvahi;
using orva::testing::eventually;
using orva::testing::Recorded;
using namespace std::chrono_literals;

const QString kType = QStringLiteral("_omt._tcp");

using Outcome = std::pair<bool, QString>;

// The history of one registration's reports. A registration may report again when the daemon goes
// or returns, so tests wait for a number of reports and then look at the latest.
class Outcomes : public Recorded<Outcome>
{
public:
    // The pair reads as follows: true with an empty text is published without a rename by the
    // daemon, true with a text is published under that other name, and false comes with the error.
    RegisterCallback callback()
    {
        return [this](bool ok, const QString &message) { add({ok, message}); };
    }
    bool waitForCount(size_t count, std::chrono::milliseconds timeout = 10s)
    {
        // More reports than asked for also satisfy this, so a test that allows no extra ones has
        // to compare the size itself.
        return eventually([&] { return items().size() >= count; }, timeout);
    }
    // Needs at least one report, as back() on an empty list is undefined; call it after
    // waitForCount has succeeded.
    Outcome last() const { return items().back(); }
};

struct Resolved
{
    QString name;
    QString host;
    quint16 port = 0;
    QList<QHostAddress> addresses;
    QMap<QString, QString> txt;
};

// Everything a browse reports.
struct BrowseLog
{
    Recorded<std::pair<QString, bool>> found;
    Recorded<Resolved> resolved;
    Recorded<QString> errors;

    BrowseHandlers handlers()
    {
        BrowseHandlers handlers;
        handlers.found = [this](const QString &name, bool removed) { found.add({name, removed}); };
        handlers.resolved = [this](const QString &name, const QString &host, quint16 port,
                                   const QList<QHostAddress> &addresses, const QMap<QString, QString> &txt) {
            resolved.add({name, host, port, addresses, txt});
        };
        handlers.error = [this](const QString &message) { errors.add(message); };
        return handlers;
    }
    // Gives the oldest report of this name, so a later resolve of the same name does not show
    // here. Empty when there is none yet, which lets eventually() poll it.
    std::optional<Resolved> resolvedFor(const QString &name) const
    {
        for (const Resolved &entry : resolved.items()) {
            if (entry.name == name)
                return entry;
        }
        return std::nullopt;
    }
    // Looks at the whole history: a removal counts even if the name has been found again since.
    bool sawRemoval(const QString &name) const
    {
        for (const auto &[instance, removed] : found.items()) {
            if (instance == name && removed)
                return true;
        }
        return false;
    }
};

// Returns a value and so can use only EXPECT; the result may be null, and callers assert it before
// use.
std::unique_ptr<AvahiBackend> makeBackend()
{
    QString error;
    std::unique_ptr<AvahiBackend> backend = AvahiBackend::create(&error);
    EXPECT_TRUE(backend) << error.toStdString();
    return backend;
}

// Both helpers ask the avahi-browse side, so a mistake shared by the backend's publishing and
// browsing would still show.
class AvahiBackendTest : public orva::testing::ConfinedAvahiTest
{
protected:
    QStringList browseLines() { return orva::testing::avahiBrowseResolved(avahi, kType); }
    bool browseShows(const QString &name) { return orva::testing::avahiBrowseShows(avahi, kType, name); }
};

TEST_F(AvahiBackendTest, PublishesThenABrowserFindsResolvesAndSeesItGo)
{
    auto publisher = makeBackend();
    ASSERT_TRUE(publisher);
    const QMap<QString, QString> txt{{QStringLiteral("n"), QStringLiteral("STUDIO.PC (Main screen)")},
                                     {QStringLiteral("orva"), QStringLiteral("MIXER-1")}};
    Outcomes outcomes;
    QElapsedTimer clock;
    clock.start();
    const int id = publisher->registerService(QStringLiteral("STUDIO.PC (Main screen)"), kType, 6401, txt,
                                              outcomes.callback());
    // A positive id means that the request was taken. Whether the name is really published is
    // known once the callback has reported.
    ASSERT_GT(id, 0);
    ASSERT_TRUE(outcomes.waitForCount(1));
    const qint64 latencyMs = clock.elapsed();
    EXPECT_EQ(outcomes.last(), Outcome(true, QString()));
    std::cout << "registration latency: " << latencyMs << " ms" << std::endl;
    RecordProperty("registration_latency_ms", int(latencyMs));

    // A name's dots would split the label: they are dropped.
    const QString instance = QStringLiteral("STUDIOPC (Main screen)");
    const QStringList lines = browseLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    // avahi-browse writes special characters as a backslash and three decimal digits: \032 is a
    // space, \040 is "(" and \041 is ")". So "STUDIOPC (Main screen)" appears as
    // STUDIOPC\032\040Main\032screen\041.
    EXPECT_TRUE(lines.first().startsWith(
        QStringLiteral("=;lo;IPv4;STUDIOPC\\032\\040Main\\032screen\\041;_omt._tcp;local;%1.local;127.0.0.1;6401;")
            .arg(ConfinedAvahi::hostName())))
        << lines.first().toStdString();
    // The TXT entry keeps the dots that the instance name lost, so the full name can still be read
    // from it.
    EXPECT_TRUE(lines.first().contains(QLatin1String("\"n=STUDIO.PC (Main screen)\"")));
    EXPECT_TRUE(lines.first().contains(QLatin1String("\"orva=MIXER-1\"")));

    auto finder = makeBackend();
    ASSERT_TRUE(finder);
    BrowseLog log;
    QString error;
    ASSERT_TRUE(finder->startBrowse(kType, log.handlers(), &error)) << error.toStdString();
    ASSERT_TRUE(eventually([&] { return log.resolvedFor(instance).has_value(); }));
    const Resolved found = *log.resolvedFor(instance);
    EXPECT_EQ(found.host, ConfinedAvahi::hostName() + QStringLiteral(".local"));
    EXPECT_EQ(found.port, 6401);
    EXPECT_EQ(found.txt, txt);
    ASSERT_FALSE(found.addresses.isEmpty());
    EXPECT_EQ(found.addresses.first(), QHostAddress(QHostAddress::LocalHost));
    for (const QHostAddress &address : found.addresses)
        EXPECT_FALSE(address.isLinkLocal()) << address.toString().toStdString();
    // The first report has to be the appearance (removed is false) of this very instance.
    EXPECT_EQ(log.found.items().front(), std::make_pair(instance, false));

    publisher->unregisterService(id);
    EXPECT_TRUE(eventually([&] { return log.sawRemoval(instance); }));
    // The withdrawal is checked on both sides: the backend's browser reports the removal, and the
    // tool no longer lists anything.
    EXPECT_TRUE(eventually([&] { return browseLines().isEmpty(); }));
    EXPECT_TRUE(log.errors.items().empty());
    EXPECT_EQ(outcomes.items().size(), 1u) << "withdrawing reports nothing";
}

TEST_F(AvahiBackendTest, TxtEntriesGoOutInKeyOrder)
{
    auto publisher = makeBackend();
    ASSERT_TRUE(publisher);
    // The entries are written as orva, n, b, but QMap keeps its keys sorted, so b, n, orva is
    // expected in the record. The second case has no entries and expects an empty list.
    const struct
    {
        QString name;
        QMap<QString, QString> txt;
        QByteArrayList onTheWire;
    } cases[] = {
        {QStringLiteral("PC (Keys)"),
         {{QStringLiteral("orva"), QStringLiteral("MIXER")},
          {QStringLiteral("n"), QStringLiteral("PC (Keys)")},
          {QStringLiteral("b"), QStringLiteral("2")}},
         {"b=2", "n=PC (Keys)", "orva=MIXER"}},
        {QStringLiteral("PC (Empty)"), {}, {}},
    };
    // The query has to leave from inside the confined network, where the daemon can hear it; one
    // socket serves all the cases.
    const int socket = avahi.socketInNamespace(AF_INET, SOCK_DGRAM);
    ASSERT_GE(socket, 0);
    for (const auto &entry : cases) {
        Outcomes outcomes;
        ASSERT_GT(publisher->registerService(entry.name, kType, 6402, entry.txt, outcomes.callback()), 0);
        ASSERT_TRUE(outcomes.waitForCount(1));
        ASSERT_TRUE(outcomes.last().first) << outcomes.last().second.toStdString();
        const std::optional<QByteArrayList> strings = orva::testing::queryTxtRecord(socket, entry.name, kType);
        // No value means that no usable answer came. That is different from an answer without
        // strings, which the empty case expects.
        ASSERT_TRUE(strings.has_value()) << entry.name.toStdString();
        EXPECT_EQ(*strings, entry.onTheWire) << entry.name.toStdString();
    }
    ::close(socket);
}

TEST_F(AvahiBackendTest, TwoSourcesSideBySideAndOneLeaves)
{
    auto publisher = makeBackend();
    ASSERT_TRUE(publisher);
    Outcomes first;
    Outcomes second;
    const int firstId = publisher->registerService(QStringLiteral("PC (Screen 1)"), kType, 6400, {}, first.callback());
    const int secondId = publisher->registerService(QStringLiteral("PC (Screen 2)"), kType, 6401, {},
                                                    second.callback());
    ASSERT_GT(firstId, 0);
    // Ids grow with each registration of a backend, so the two cannot be mixed up when one is
    // withdrawn.
    ASSERT_GT(secondId, firstId);
    ASSERT_TRUE(first.waitForCount(1));
    ASSERT_TRUE(second.waitForCount(1));
    EXPECT_TRUE(first.last().first && second.last().first);
    EXPECT_EQ(browseLines().size(), 2);

    publisher->unregisterService(firstId);
    // The withdrawal takes a moment to get round, so this is polled. Once it has, the other source
    // is checked directly, as it should have been there all along.
    EXPECT_TRUE(eventually([&] { return !browseShows(QStringLiteral("PC (Screen 1)")); }));
    EXPECT_TRUE(browseShows(QStringLiteral("PC (Screen 2)")));
}

TEST_F(AvahiBackendTest, ATakenNameIsPublishedUnderTheDaemonsAlternative)
{
    auto owner = makeBackend();
    auto latecomer = makeBackend();
    ASSERT_TRUE(owner && latecomer);
    Outcomes owned;
    Outcomes renamed;
    Outcomes renamedAgain;
    ASSERT_GT(owner->registerService(QStringLiteral("PC (Screen 1)"), kType, 6400, {}, owned.callback()), 0);
    ASSERT_TRUE(owned.waitForCount(1));
    // Another process (another user of this machine), and a second request of the same one.
    ASSERT_GT(latecomer->registerService(QStringLiteral("PC (Screen 1)"), kType, 6500, {}, renamed.callback()), 0);
    // Each registration is waited for before the next is made, which fixes who gets which name: #2
    // for the first latecomer and #3 for the second.
    ASSERT_TRUE(renamed.waitForCount(1));
    ASSERT_GT(latecomer->registerService(QStringLiteral("PC (Screen 1)"), kType, 6501, {}, renamedAgain.callback()), 0);
    ASSERT_TRUE(renamedAgain.waitForCount(1));
    EXPECT_EQ(owned.last(), Outcome(true, QString()));
    EXPECT_EQ(renamed.last(), Outcome(true, QStringLiteral("PC (Screen 1) #2")));
    EXPECT_EQ(renamedAgain.last(), Outcome(true, QStringLiteral("PC (Screen 1) #3")));
    const QStringList lines = browseLines();
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    for (const auto &[label, port] :
         {std::pair{QStringLiteral("PC (Screen 1)"), 6400}, std::pair{QStringLiteral("PC (Screen 1) #2"), 6500},
          std::pair{QStringLiteral("PC (Screen 1) #3"), 6501}}) {
        // The semicolons on both sides make the whole field match. Without them "PC (Screen 1)"
        // would also be found in the line of "PC (Screen 1) #2".
        const QString field = QStringLiteral(";%1;_omt._tcp;").arg(orva::testing::avahiBrowseLabel(label));
        // The lines may come in any order. Looking for name and port in the same line ties each
        // name to the registration that got it.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            return line.contains(field) && line.contains(QStringLiteral(";%1;").arg(port));
        })) << label.toStdString();
    }
}

TEST_F(AvahiBackendTest, ANameLongerThanOneLabelIsCutBetweenCharacters)
{
    // A 26-letter host name and the default Korean source name: 62 UTF-16 units, within the
    // source name's limit, but 66 bytes, beyond the 63 of a DNS label.
    const QString host = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QString name = QStringLiteral("%1 (%1 - \uD654\uBA74 1)").arg(host);
    // Counted out: 26 + 2 + 26 + 3 + 2 + 2 + 1 = 62 units. The two Korean characters take three
    // bytes each in UTF-8, four more than their two units, which makes 66.
    ASSERT_EQ(name.size(), 62);
    ASSERT_EQ(name.toUtf8().size(), 66);
    const QMap<QString, QString> txt{{QStringLiteral("n"), name}};
    auto first = makeBackend();
    auto second = makeBackend();
    ASSERT_TRUE(first && second);
    Outcomes announced;
    Outcomes renamed;
    ASSERT_GT(first->registerService(name, kType, 6400, txt, announced.callback()), 0);
    ASSERT_TRUE(announced.waitForCount(1));
    // The message is empty although the name had to be cut: cutting is not reported as a rename.
    EXPECT_EQ(announced.last(), Outcome(true, QString()));
    // The cut name fills all 63 bytes, so " #2" needs three of them back. Dropping the last Korean
    // character frees exactly three: 60 + 3 = 63.
    ASSERT_GT(second->registerService(name, kType, 6401, txt, renamed.callback()), 0);
    ASSERT_TRUE(renamed.waitForCount(1));
    // The daemon's alternative of a full label shortens it, again between characters.
    EXPECT_EQ(renamed.last(), Outcome(true, QStringLiteral("%1 (%1 - \uD654 #2").arg(host)));

    auto finder = makeBackend();
    ASSERT_TRUE(finder);
    BrowseLog log;
    ASSERT_TRUE(finder->startBrowse(kType, log.handlers()));
    const QString cut = QStringLiteral("%1 (%1 - \uD654\uBA74").arg(host); // 63 bytes
    const QString alternative = renamed.last().second;
    // Waits for both names in one condition, as the two may be resolved in either order.
    ASSERT_TRUE(eventually([&] { return log.resolvedFor(cut) && log.resolvedFor(alternative); }));
    EXPECT_EQ(log.resolvedFor(cut)->port, 6400);
    EXPECT_EQ(log.resolvedFor(cut)->txt, txt) << "the TXT keeps the full name";
    EXPECT_EQ(log.resolvedFor(alternative)->port, 6401);
    EXPECT_EQ(log.resolvedFor(alternative)->txt, txt);
    EXPECT_TRUE(browseShows(cut));
    EXPECT_TRUE(browseShows(alternative));
}

// Withdraws between the request and its first report. Neither a success nor a failure may arrive
// afterwards, and the name must not appear in the network.
TEST_F(AvahiBackendTest, WithdrawingWhileStillPendingCancelsSilently)
{
    auto publisher = makeBackend();
    ASSERT_TRUE(publisher);
    Outcomes outcomes;
    const int id = publisher->registerService(QStringLiteral("PC (Brief)"), kType, 6400, {}, outcomes.callback());
    ASSERT_GT(id, 0);
    QElapsedTimer clock;
    clock.start();
    publisher->unregisterService(id);
    std::cout << "unregister while pending took " << clock.elapsed() << " ms" << std::endl;
    publisher->unregisterService(id); // twice: nothing happens
    // An id that was not given out is ignored like one already withdrawn.
    publisher->unregisterService(id + 100);

    // Probing takes about a second: long enough for a registration that was not
    // cancelled to come through.
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(outcomes.items().empty());
    EXPECT_TRUE(browseLines().isEmpty());
}

TEST_F(AvahiBackendTest, RegistrationsReturnWhenTheDaemonRestarts)
{
    auto publisher = makeBackend();
    auto finder = makeBackend();
    ASSERT_TRUE(publisher && finder);
    Outcomes outcomes;
    ASSERT_GT(publisher->registerService(QStringLiteral("PC (Survivor)"), kType, 6400, {}, outcomes.callback()), 0);
    ASSERT_TRUE(outcomes.waitForCount(1));
    ASSERT_TRUE(outcomes.last().first);
    BrowseLog log;
    ASSERT_TRUE(finder->startBrowse(kType, log.handlers()));
    // resolvedFor would go on finding this report after the outage, so the end of the test counts
    // the resolved reports instead.
    ASSERT_TRUE(eventually([&] { return log.resolvedFor(QStringLiteral("PC (Survivor)")).has_value(); }));

    avahi.stopDaemon();
    // The reports run true, false, true: published, daemon lost, published again. The publisher
    // does not register a second time; the backend brings the registration back.
    ASSERT_TRUE(outcomes.waitForCount(2));
    EXPECT_EQ(outcomes.last(), Outcome(false, QStringLiteral("DNS-SD register error -23 (Daemon connection failed)")));
    EXPECT_TRUE(eventually([&] { return log.sawRemoval(QStringLiteral("PC (Survivor)")); }));
    ASSERT_FALSE(log.errors.items().empty());
    // Just the start of the text is compared, so the test does not depend on which error the
    // browse meets first.
    EXPECT_TRUE(log.errors.items().front().startsWith(QLatin1String("DNS-SD browse error -")));

    QString error;
    ASSERT_TRUE(avahi.startDaemon(&error)) << error.toStdString();
    ASSERT_TRUE(outcomes.waitForCount(3));
    EXPECT_EQ(outcomes.last(), Outcome(true, QString())) << "the outage is reported once";
    EXPECT_TRUE(browseShows(QStringLiteral("PC (Survivor)")));
    // The browse came back with the daemon and finds the source again.
    EXPECT_TRUE(eventually([&] { return log.resolved.items().size() >= 2; }));
}

// Registering and browsing differ here: a registration is taken, reports the failure and is
// published once the daemon is there, while a browse is refused at once and has to be started
// anew.
TEST_F(AvahiBackendTest, WithoutASystemBusNothingBlocksAndPublishingFollowsTheBus)
{
    avahi.stopDaemon();
    avahi.stopBus();
    auto publisher = makeBackend();
    ASSERT_TRUE(publisher);
    Outcomes outcomes;
    ASSERT_GT(publisher->registerService(QStringLiteral("PC (Patient)"), kType, 6400, {}, outcomes.callback()), 0);
    ASSERT_TRUE(outcomes.waitForCount(1));
    EXPECT_EQ(outcomes.last(), Outcome(false, QStringLiteral("DNS-SD register error -26 (Daemon not running)")));
    QString error;
    // Empty handlers will do, since the browse is expected to fail before it has anything to
    // report.
    EXPECT_FALSE(publisher->startBrowse(kType, {}, &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("DNS-SD browse error -"))) << error.toStdString();

    // The bus comes first because the daemon offers its service on it; they were stopped in the
    // opposite order.
    ASSERT_TRUE(avahi.startBus(&error)) << error.toStdString();
    ASSERT_TRUE(avahi.startDaemon(&error)) << error.toStdString();
    ASSERT_TRUE(outcomes.waitForCount(2));
    EXPECT_EQ(outcomes.last(), Outcome(true, QString()));
    EXPECT_TRUE(browseShows(QStringLiteral("PC (Patient)")));
}

TEST_F(AvahiBackendTest, AResolvedLinkLocalIpv6AddressIsLeftOut)
{
    // A host that has only a link-local IPv6 address, and a service on it.
    const QString host = QStringLiteral("linklocal-only.local");
    // Publishes just an address record for the host; -R leaves out the reverse entry. The service
    // below then names this host with -H in place of the machine's own.
    auto address = avahi.runInBackground(
        {QStringLiteral("avahi-publish"), QStringLiteral("-a"), QStringLiteral("-R"), host, QStringLiteral("fe80::1")});
    auto service = avahi.runInBackground({QStringLiteral("avahi-publish"), QStringLiteral("-s"), QStringLiteral("-H"),
                                          host, QStringLiteral("Far (Away)"), kType, QStringLiteral("6600")});
    ASSERT_TRUE(address.isRunning() && service.isRunning());
    auto finder = makeBackend();
    ASSERT_TRUE(finder);
    BrowseLog log;
    ASSERT_TRUE(finder->startBrowse(kType, log.handlers()));
    // The service still has to be reported as resolved, with its host and port, even though no
    // address is left to give.
    ASSERT_TRUE(eventually([&] { return log.resolvedFor(QStringLiteral("Far (Away)")).has_value(); }, 15s));
    const Resolved found = *log.resolvedFor(QStringLiteral("Far (Away)"));
    EXPECT_EQ(found.host, host);
    EXPECT_EQ(found.port, 6600);
    // The text after << is evaluated only when the check fails, and then the list has a first
    // address to show.
    EXPECT_TRUE(found.addresses.isEmpty()) << found.addresses.first().toString().toStdString();
}

TEST(AvahiBackendRefusal, InvalidRequestsAreRefusedAtOnceWithTheReason)
{
    ConfinedAvahi privateBus; // keeps this test off the machine's own bus
    auto backend = makeBackend();
    ASSERT_TRUE(backend);
    // Why each is refused: dropping the dots of "..." leaves no name; a TXT key may not be empty;
    // a key may not contain "=", which ends it; and "n=" with 254 characters makes 256 bytes, one
    // more than a TXT string can hold.
    const struct
    {
        QString name;
        QMap<QString, QString> txt;
        QString error;
    } cases[] = {
        {QStringLiteral("..."), {}, QStringLiteral("DNS-SD register error -10 (Invalid service name)")},
        {QStringLiteral("PC (A)"),
         {{QString(), QStringLiteral("x")}},
         QStringLiteral("DNS-SD register error -9 (Invalid record)")},
        {QStringLiteral("PC (A)"),
         {{QStringLiteral("a=b"), QStringLiteral("x")}},
         QStringLiteral("DNS-SD register error -9 (Invalid record)")},
        {QStringLiteral("PC (A)"),
         {{QStringLiteral("n"), QString(254, QLatin1Char('v'))}},
         QStringLiteral("DNS-SD register error -9 (Invalid record)")},
    };
    Outcomes refused;
    for (const auto &entry : cases) {
        QString error;
        // A refusal is told by the id 0 and the error text on return, not through the callback;
        // the list is checked to be empty at the end.
        EXPECT_EQ(backend->registerService(entry.name, kType, 6400, entry.txt, refused.callback(), &error), 0)
            << entry.name.toStdString();
        EXPECT_EQ(error, entry.error) << entry.name.toStdString();
    }
    // At the limits: a name beyond one label (cut to it) and a 255-byte entry.
    Outcomes accepted;
    QString error;
    // "n=" and 253 characters make exactly 255 bytes, the most that the single length byte of a
    // TXT string can state.
    EXPECT_GT(backend->registerService(QString(64, QLatin1Char('x')), kType, 6400,
                                       {{QStringLiteral("n"), QString(253, QLatin1Char('v'))}}, accepted.callback(),
                                       &error),
              0)
        << error.toStdString();
    backend->unregisterService(4711); // unknown: ignored
    // The backend is destroyed before the list is checked, so a refusal reported late would be
    // caught as well.
    backend.reset();
    EXPECT_TRUE(refused.items().empty());
}

} // namespace
} // namespace vamu::platform::dnssd
