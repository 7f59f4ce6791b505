/*
 * Tests how OmtDiscovery publishes sources, hands out ids and words its status. Most tests give it
 * a scripted backend that writes to a shared log; the test then plays the backend's part by
 * calling the logged callbacks from another thread and running the event loop to let the results
 * arrive. The last fixture repeats the naming and missing-daemon cases against a real
 * avahi-daemon, where results take time and have to be waited for.
 */
#include "tests/common/ConfinedAvahi.h"
#include "tests/dnssd/AvahiBrowse.h"
#include "tests/dnssd/Eventually.h"
#include "vamu/omt/OmtDiscovery.h"
#include "vamu/platform/dnssd/AvahiBackend.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <tuple>

namespace vamu::omt {
namespace {

using orva::testing::eventually;
using platform::dnssd::AvahiBackend;
using platform::dnssd::Backend;
using platform::dnssd::BrowseHandlers;
using platform::dnssd::RegisterCallback;
using namespace std::chrono_literals;

// What the registry asked of its backend, kept after the registry destroyed it.
struct BackendLog
{
    // The arguments of one registerService call, with the callback kept so that a test can report
    // an outcome whenever it likes.
    struct Registration
    {
        QString name;
        QString type;
        quint16 port = 0;
        QMap<QString, QString> txt;
        RegisterCallback callback;
    };
    // Keyed by backend id. Entries stay after unregisterService, which lets a test play a late
    // report for a withdrawn source and keeps the ids from repeating.
    std::map<int, Registration> registered;
    std::vector<int> unregistered;
    QString refusal; // when set, registerService refuses with it
    bool destroyed = false;
};

// Only registration is played here; browsing is refused and resolving does nothing. State goes to
// the shared log because the registry owns the backend and destroys it.
class ScriptedBackend : public Backend
{
public:
    explicit ScriptedBackend(std::shared_ptr<BackendLog> log)
        : m_log(std::move(log))
    {
    }
    ~ScriptedBackend() override { m_log->destroyed = true; }

    bool startBrowse(const QString &, const BrowseHandlers &, QString *) override { return false; }
    void stopBrowse() override {}
    bool restartBrowse() override { return false; }
    void resolve(const QString &) override {}
    int registerService(const QString &name, const QString &type, quint16 port, const QMap<QString, QString> &txt,
                        RegisterCallback callback, QString *error) override
    {
        // A refusal hands back the reason with id 0 and leaves no entry in the log.
        if (!m_log->refusal.isEmpty()) {
            *error = m_log->refusal;
            return 0;
        }
        // The first registration gets 100, the second 101. The registry's own ids start at 1, so a
        // test would notice the two kinds being mixed up.
        const int id = 100 + int(m_log->registered.size());
        m_log->registered[id] = {name, type, port, txt, std::move(callback)};
        return id;
    }
    void unregisterService(int id) override { m_log->unregistered.push_back(id); }

private:
    std::shared_ptr<BackendLog> m_log;
};

// Reports the way a backend does: from a thread of its own.
void reportFromAnotherThread(const RegisterCallback &callback, bool ok, const QString &message)
{
    // Joining means the callback has returned before the test goes on, so capturing by reference
    // is fine and whatever has not happened yet can only be waiting in the event loop.
    std::thread([&] { callback(ok, message); }).join();
}

class OmtDiscoveryTest : public ::testing::Test
{
protected:
    // The factory lambda holds its own copy of the log pointer. That copy is taken while registry
    // is being initialised, so log must stay declared before registry.
    OmtDiscoveryTest()
        : registry([log = log] { return std::make_unique<ScriptedBackend>(log); })
    {
        QObject::connect(&registry, &OmtDiscovery::sourcesChanged, [this] { ++sourcesChanges; });
        QObject::connect(&registry, &OmtDiscovery::statusChanged, [this] { ++statusChanges; });
    }
    // Delivers what the registry has queued for this thread. Checks made before this call see the
    // state without those notifications.
    void settle() { QCoreApplication::processEvents(); }
    // Looks up by backend id, not by the id registerSource returns. Without a match it gives a
    // default-constructed record, so the caller's expectations fail on its values.
    OmtSourceInfo source(int id) const
    {
        for (const OmtSourceInfo &info : registry.sources()) {
            if (info.backendId == id)
                return info;
        }
        return {};
    }

    std::shared_ptr<BackendLog> log = std::make_shared<BackendLog>();
    OmtDiscovery registry;
    int sourcesChanges = 0;
    int statusChanges = 0;
};

TEST_F(OmtDiscoveryTest, KeepsRecordsUnderIdsThatAreNeverReused)
{
    const QMap<QString, QString> txt{{QStringLiteral("n"), QStringLiteral("PC (Screen 1)")},
                                     {QStringLiteral("orva"), QStringLiteral("MIXER")}};
    EXPECT_EQ(registry.registerSource(QStringLiteral("PC (Screen 1)"), 6400, txt), 1);
    EXPECT_EQ(sourcesChanges, 0) << "announced through the event loop, not from the caller";
    settle();
    EXPECT_EQ(sourcesChanges, 1);

    // 100 is the backend's first id; the registry's id for the same source is 1.
    const OmtSourceInfo info = source(100);
    EXPECT_EQ(info.fullName, QStringLiteral("PC (Screen 1)"));
    EXPECT_EQ(info.machine, QStringLiteral("PC"));
    EXPECT_EQ(info.sourceName, QStringLiteral("Screen 1"));
    EXPECT_EQ(info.address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(info.port, 6400);
    EXPECT_EQ(info.addresses, QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});
    EXPECT_EQ(info.txt, txt);
    EXPECT_TRUE(info.local);
    const BackendLog::Registration &published = log->registered.at(100);
    EXPECT_EQ(published.name, QStringLiteral("PC (Screen 1)"));
    EXPECT_EQ(published.type, QStringLiteral("_omt._tcp"));
    EXPECT_EQ(published.port, 6400);
    EXPECT_EQ(published.txt, txt);

    EXPECT_EQ(registry.registerSource(QStringLiteral("Screen"), 6401, {}), 2);
    // Without a part in parentheses the whole name counts as the machine and the source name stays
    // empty.
    EXPECT_EQ(source(101).machine, QStringLiteral("Screen"));
    EXPECT_TRUE(source(101).sourceName.isEmpty());

    // Takes the registry's id 1, yet the backend must be asked to withdraw its own id 100.
    // Registering the same name again then yields 3, not the freed 1.
    registry.unregisterSource(1);
    EXPECT_EQ(log->unregistered, std::vector<int>{100});
    EXPECT_EQ(registry.registerSource(QStringLiteral("PC (Screen 1)"), 6400, txt), 3);
    settle();
    // Read after settling, so that notifications still queued from the calls above are not blamed
    // on the unknown ids below.
    const int changes = sourcesChanges;
    registry.unregisterSource(0);
    registry.unregisterSource(1);
    settle();
    EXPECT_EQ(sourcesChanges, changes) << "unknown ids change nothing";
    EXPECT_EQ(log->unregistered, std::vector<int>{100});
    // Sources 2 and 3 remain.
    EXPECT_EQ(registry.sources().size(), 2);
}

TEST_F(OmtDiscoveryTest, StatusNamesTheSourceAndTheBackendsReasonOnce)
{
    std::vector<std::tuple<int, bool, QString>> announcements;
    QObject::connect(&registry, &OmtDiscovery::announcementChanged, [&](int id, bool announced, const QString &text) {
        announcements.emplace_back(id, announced, text);
    });
    const int id = registry.registerSource(QStringLiteral("PC (Screen 1)"), 6400, {});
    const int other = registry.registerSource(QStringLiteral("PC (Screen 2)"), 6401, {});
    settle();
    // A reference into the log's map, which stays valid because no entry is ever erased.
    const RegisterCallback &callback = log->registered.at(100).callback;
    const QString failure = QStringLiteral("DNS-SD register error 87 (Invalid argument)");

    reportFromAnotherThread(callback, false, failure);
    EXPECT_EQ(statusChanges, 0) << "reported through the event loop";
    settle();
    EXPECT_EQ(registry.status(), QStringLiteral("PC (Screen 1): ") + failure);
    EXPECT_EQ(statusChanges, 1);
    reportFromAnotherThread(callback, false, failure);
    settle();
    EXPECT_EQ(statusChanges, 1) << "the same text again is no change";

    // Another source doing well says nothing about this one.
    reportFromAnotherThread(log->registered.at(101).callback, true, QString());
    settle();
    EXPECT_EQ(registry.status(), QStringLiteral("PC (Screen 1): ") + failure);

    // Announced after all (the daemon came back): the complaint no longer holds.
    reportFromAnotherThread(callback, true, QString());
    settle();
    EXPECT_TRUE(registry.status().isEmpty());
    EXPECT_EQ(statusChanges, 2);

    // Announced, but under another name: the status says which.
    reportFromAnotherThread(callback, true, QStringLiteral("PC (Screen 1) #2"));
    settle();
    EXPECT_EQ(registry.status(), QStringLiteral("PC (Screen 1): the name is taken, announced as \"PC (Screen 1) #2\""));
    reportFromAnotherThread(callback, true, QString());
    settle();
    EXPECT_TRUE(registry.status().isEmpty());
    // Two further changes since the count of 2: the taken name appeared (3) and was cleared again
    // (4).
    EXPECT_EQ(statusChanges, 4);

    // A source that is gone has nothing left to report.
    registry.unregisterSource(other);
    // The log still holds the callback of the withdrawn source, so a report that comes too late
    // can be played.
    reportFromAnotherThread(log->registered.at(101).callback, false, failure);
    settle();
    EXPECT_TRUE(registry.status().isEmpty());

    // Every outcome reaches the source's sender, to say in its log.
    const std::vector<std::tuple<int, bool, QString>> expected{
        {id, false, failure},
        {id, false, failure},
        {other, true, QString()},
        {id, true, QString()},
        {id, true, QStringLiteral("PC (Screen 1) #2")},
        {id, true, QString()},
    };
    // The repeated failure is listed twice although the status changed once for it, while the late
    // report of the withdrawn source is absent.
    EXPECT_EQ(announcements, expected);
}

TEST_F(OmtDiscoveryTest, ARefusedRegistrationStaysRecordedAndSaysWhy)
{
    // Has to be set before registering, since the backend looks at it during the call.
    log->refusal = QStringLiteral("DNS-SD register error -10 (Invalid service name)");
    const int id = registry.registerSource(QStringLiteral("PC (Screen 1)"), 6400, {});
    EXPECT_EQ(id, 1);
    settle();
    ASSERT_EQ(registry.sources().size(), 1);
    // Backend id 0 marks a source that is recorded but not published, which is why unregistering
    // it below must not reach the backend.
    EXPECT_EQ(registry.sources().first().backendId, 0);
    EXPECT_EQ(registry.status(), QStringLiteral("PC (Screen 1): ") + log->refusal);
    registry.unregisterSource(id);
    EXPECT_TRUE(log->unregistered.empty()) << "nothing was published, nothing to withdraw";
}

TEST(OmtDiscoveryWithoutBackend, SourcesStillWorkAndTheStatusNamesTheMissingFacility)
{
    // A factory that returns null stands for a system with no backend. Registering still hands out
    // ids 1 and 2, and the second source leaves the status text as it was, hence a single change.
    OmtDiscovery registry([] { return std::unique_ptr<Backend>(); });
    int statusChanges = 0;
    QObject::connect(&registry, &OmtDiscovery::statusChanged, [&] { ++statusChanges; });
    EXPECT_EQ(registry.registerSource(QStringLiteral("PC (Screen 1)"), 6400, {}), 1);
    EXPECT_EQ(registry.registerSource(QStringLiteral("PC (Screen 2)"), 6401, {}), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(registry.status(), QStringLiteral("Avahi DNS-SD (avahi-daemon)"));
    EXPECT_EQ(statusChanges, 1);
    EXPECT_EQ(registry.sources().size(), 2);
}

TEST_F(OmtDiscoveryTest, EndingTheRegistryWithdrawsEveryAnnouncement)
{
    // A registry of the test's own, so that it can be ended midway. It shares the fixture's log,
    // and as the fixture's registry publishes nothing here, the backend ids are 100 and 101.
    auto owned = std::make_unique<OmtDiscovery>([log = log] { return std::make_unique<ScriptedBackend>(log); });
    owned->registerSource(QStringLiteral("PC (Screen 1)"), 6400, {});
    owned->registerSource(QStringLiteral("PC (Screen 2)"), 6401, {});
    // The log outlives both registry and backend, so it can still be read after this.
    owned.reset();
    EXPECT_EQ(log->unregistered, (std::vector<int>{100, 101}));
    EXPECT_TRUE(log->destroyed);
}

TEST(OmtDiscoveryInstance, LivesOnTheApplicationThreadAndIsMadeAgainAfterItsEnd)
{
    // Removes an instance left from earlier, so that the worker thread below is the one to create
    // it. Deleting null would be harmless.
    delete OmtDiscovery::instance();
    OmtDiscovery *fromWorker = nullptr;
    std::thread([&] { fromWorker = OmtDiscovery::instance(); }).join();
    ASSERT_TRUE(fromWorker);
    // The worker has ended by now. An object still belonging to it would have no event loop to
    // deliver its queued calls.
    EXPECT_EQ(fromWorker->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(OmtDiscovery::instance(), fromWorker);

    // After a delete, instance() must make a new object and not return the old pointer. The last
    // delete leaves no instance behind for other tests.
    delete fromWorker;
    OmtDiscovery *fromMain = OmtDiscovery::instance();
    ASSERT_TRUE(fromMain);
    EXPECT_EQ(fromMain->parent(), QCoreApplication::instance());
    delete fromMain;
}

// The registry over the real daemon: what its status says when publishing goes wrong.
class OmtDiscoveryOverAvahiTest : public orva::testing::ConfinedAvahiTest
{
protected:
    void SetUp() override
    {
        ConfinedAvahiTest::SetUp();
        // A skip or fatal failure in the base class does not end this function by itself.
        // Returning leaves registry null, which the reset in TearDown copes with.
        if (IsSkipped() || HasFatalFailure())
            return;
        registry = std::make_unique<OmtDiscovery>([] { return AvahiBackend::create(); });
        QObject::connect(registry.get(), &OmtDiscovery::statusChanged, [this] { ++statusChanges; });
    }
    void TearDown() override
    {
        // The registry goes first, while what the base class set up is still in place for
        // withdrawing its announcements.
        registry.reset();
        ConfinedAvahiTest::TearDown();
    }
    bool browseShows(const QString &name)
    {
        return orva::testing::avahiBrowseShows(avahi, QStringLiteral("_omt._tcp"), name);
    }

    std::unique_ptr<OmtDiscovery> registry;
    int statusChanges = 0;
};

TEST_F(OmtDiscoveryOverAvahiTest, ACollidingNameIsAnnouncedUnderTheAlternativeTheStatusNames)
{
    std::vector<std::tuple<int, bool, QString>> announcements;
    QObject::connect(registry.get(), &OmtDiscovery::announcementChanged,
                     [&](int id, bool announced, const QString &text) {
                         announcements.emplace_back(id, announced, text);
                     });
    const int first = registry->registerSource(QStringLiteral("PC (Screen 1)"), 6400, {});
    // The first source must be announced before the second is registered; otherwise it would be
    // open which of them gets the plain name.
    ASSERT_TRUE(eventually([&] { return announcements.size() == 1; }));
    const int second = registry->registerSource(QStringLiteral("PC (Screen 1)"), 6401, {});
    ASSERT_TRUE(eventually([&] { return announcements.size() == 2; }));
    EXPECT_EQ(announcements[0], std::make_tuple(first, true, QString()));
    EXPECT_EQ(announcements[1], std::make_tuple(second, true, QStringLiteral("PC (Screen 1) #2")));
    EXPECT_EQ(registry->status(),
              QStringLiteral("PC (Screen 1): the name is taken, announced as \"PC (Screen 1) #2\""));
    // Only the collision changed the status: the first success left it empty, as it was.
    EXPECT_EQ(statusChanges, 1);
    EXPECT_TRUE(browseShows(QStringLiteral("PC (Screen 1)")));
    EXPECT_TRUE(browseShows(QStringLiteral("PC (Screen 1) #2")));
}

TEST_F(OmtDiscoveryOverAvahiTest, AMissingDaemonShowsInTheStatusUntilItComes)
{
    // With the daemon stopped beforehand, registerSource still returns an id; the failure shows up
    // later in the status.
    avahi.stopDaemon();
    const int id = registry->registerSource(QStringLiteral("PC (Screen 1)"), 6400, {});
    EXPECT_EQ(id, 1);
    ASSERT_TRUE(eventually([&] { return !registry->status().isEmpty(); }));
    EXPECT_EQ(registry->status(), QStringLiteral("PC (Screen 1): DNS-SD register error -26 (Daemon not running)"));

    QString error;
    ASSERT_TRUE(avahi.startDaemon(&error)) << error.toStdString();
    // Nothing is registered again here: the source recorded earlier has to be announced by itself
    // once the daemon runs.
    EXPECT_TRUE(eventually([&] { return registry->status().isEmpty(); }));
    EXPECT_TRUE(browseShows(QStringLiteral("PC (Screen 1)")));
    // One change when the error appeared and one when it cleared.
    EXPECT_EQ(statusChanges, 2);
}

} // namespace
} // namespace vamu::omt
