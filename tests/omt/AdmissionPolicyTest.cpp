// Who keeps a place, from the facts alone: the clock is the test's, and what every receiver
// was offered and took is played in frame by frame.

#include "vamu/omt/AddressGroup.h"
#include "vamu/omt/AdmissionPolicy.h"

#include "tests/omt/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vamu::omt;
using Kind = AdmissionPolicy::Verdict::Kind;

namespace {

constexpr qint64 kWindowMs = 4000;
constexpr qint64 kFrameMs = 33;
constexpr qint64 kFrameBytes = 36 * 1024;
constexpr qint64 kSampleMs = 250;

enum class Asks { Metadata, Media };

// How a receiver of video takes the stream: every frame and every byte, a trickle of bytes
// with the socket backed up, its frames all written but acknowledged only in a trickle (the
// buffers on the way swallow them), all bytes of a third of the frames, or the same trickle
// but only for the last second (too new to be judged).
enum class Reads { KeepsUp, Trickle, TrickleBytesOnly, ThirdOfFrames, TrickleNew, NothingOffered };

struct Holder
{
    const char *address;
    Asks asks;
    Reads reads = Reads::KeepsUp;
    qint64 askedAtMs = 0;
};

AddressGroup group(const char *address)
{
    return AddressGroup::of(QHostAddress(QString::fromLatin1(address)));
}

// Holders arrive and ask at the start, play out the window, then the newcomer comes.
class Table
{
public:
    static constexpr qint64 kNewcomerMs = 12000;

    Table(int maxConnections, int maxPerGroup)
        : m_policy(limits(maxConnections, maxPerGroup))
    {
    }

    static AdmissionPolicy::Limits limits(int maxConnections, int maxPerGroup)
    {
        AdmissionPolicy::Limits limits;
        limits.maxConnections = maxConnections;
        limits.maxPerGroup = maxPerGroup;
        limits.readingWindowMs = int(kWindowMs);
        limits.idleMs = 10000;
        limits.silentMs = 15000;
        return limits;
    }

    void hold(const std::vector<Holder> &holders)
    {
        for (const Holder &holder : holders) {
            const AdmissionPolicy::PeerId id = m_holders.size() + 1;
            EXPECT_FALSE(m_policy.arrive(id, group(holder.address), 0).onTrial) << holder.address;
            m_holders.push_back(holder);
        }
        playUntil(kNewcomerMs);
    }

    // The stream goes on.
    void playUntil(qint64 endMs)
    {
        for (; m_playedMs <= endMs; m_playedMs += kFrameMs) {
            for (size_t i = 0; i < m_holders.size(); ++i)
                play(i, m_playedMs);
        }
    }

    AdmissionPolicy::Verdict newcomer(const char *address, Asks asks, qint64 atMs = kNewcomerMs)
    {
        const AdmissionPolicy::PeerId id = 1000 + ++m_newcomers;
        const bool onTrial = m_policy.arrive(id, group(address), atMs).onTrial;
        m_policy.asked(id, asks == Asks::Media, atMs);
        EXPECT_EQ(m_policy.settlesNow(id), onTrial && asks == Asks::Media);
        return m_policy.settle(id, atMs);
    }

    AdmissionPolicy &policy() { return m_policy; }

private:
    void play(size_t i, qint64 t)
    {
        const Holder &holder = m_holders[i];
        const AdmissionPolicy::PeerId id = i + 1;
        const qint64 askedAt = holder.reads == Reads::TrickleNew ? kNewcomerMs - 1000 : holder.askedAtMs;
        if (t <= askedAt && t + kFrameMs > askedAt)
            m_policy.asked(id, holder.asks == Asks::Media, askedAt);
        if (holder.asks != Asks::Media || t < askedAt || holder.reads == Reads::NothingOffered)
            return;
        const qint64 frame = t / kFrameMs;
        bool written = true;
        qint64 taken = kFrameBytes;
        switch (holder.reads) {
        case Reads::KeepsUp:
        case Reads::NothingOffered:
            break;
        case Reads::Trickle:
        case Reads::TrickleNew:
            written = frame % 20 == 0;
            taken = 8 * 1024 * kFrameMs / 1000;
            break;
        case Reads::TrickleBytesOnly:
            taken = 8 * 1024 * kFrameMs / 1000;
            break;
        case Reads::ThirdOfFrames:
            written = frame % 3 == 0;
            taken = written ? kFrameBytes : 0;
            break;
        }
        m_policy.offered(id, kFrameBytes, written, t);
        m_taken[id] += taken;
        if (t % kSampleMs < kFrameMs)
            m_policy.acknowledged(id, m_taken[id], t);
    }

    AdmissionPolicy m_policy;
    std::vector<Holder> m_holders;
    QHash<AdmissionPolicy::PeerId, qint64> m_taken;
    int m_newcomers = 0;
    qint64 m_playedMs = 0;
};

} // namespace

TEST(AdmissionPolicy, WhoGivesWayToANewcomer)
{
    struct Places
    {
        int most;
        int perGroup;
    };
    struct Newcomer
    {
        const char *address;
        Asks asks;
    };
    struct Expected
    {
        Kind kind;
        int victim; // 1-based index into the holders, with TakesPlaceOf
        const char *why;
    };
    struct Case
    {
        const char *name;
        Places places;
        std::vector<Holder> holders;
        Newcomer newcomer;
        Expected expected;
    };
    const Case cases[] = {
        {"room left",
         {3, 2},
         {{"10.0.0.1", Asks::Media}, {"10.0.0.2", Asks::Media}},
         {"10.0.0.3", Asks::Media},
         {Kind::Admitted, 0, ""}},
        {"readers that keep up keep their places",
         {2, 8},
         {{"10.0.0.1", Asks::Media}, {"10.0.0.2", Asks::Media}},
         {"10.0.0.3", Asks::Media},
         {Kind::Refused, 0, "already 2 open (the most allowed)"}},
        {"a trickle reader gives way",
         {2, 8},
         {{"10.0.0.1", Asks::Media}, {"10.0.0.2", Asks::Media, Reads::Trickle}},
         {"10.0.0.3", Asks::Media},
         {Kind::TakesPlaceOf, 2, ""}},
        {"bytes taken in a trickle do not count as reading though every frame was written",
         {2, 8},
         {{"10.0.0.1", Asks::Media, Reads::TrickleBytesOnly}, {"10.0.0.2", Asks::Media}},
         {"10.0.0.3", Asks::Media},
         {Kind::TakesPlaceOf, 1, ""}},
        {"a reader that gets a third of the frames gives way",
         {2, 8},
         {{"10.0.0.1", Asks::Media}, {"10.0.0.2", Asks::Media, Reads::ThirdOfFrames}},
         {"10.0.0.3", Asks::Media},
         {Kind::TakesPlaceOf, 2, ""}},
        {"one watched for less than a window is not judged yet",
         {2, 8},
         {{"10.0.0.1", Asks::Media}, {"10.0.0.2", Asks::Media, Reads::TrickleNew}},
         {"10.0.0.3", Asks::Media},
         {Kind::Refused, 0, "already 2 open (the most allowed)"}},
        {"one offered nothing has nothing to read",
         {1, 8},
         {{"10.0.0.1", Asks::Media, Reads::NothingOffered}},
         {"10.0.0.3", Asks::Media},
         {Kind::Refused, 0, "already 1 open (the most allowed)"}},
        {"pictures push out a metadata holder however active",
         {2, 8},
         {{"10.0.0.1", Asks::Media}, {"10.0.0.2", Asks::Metadata, Reads::KeepsUp, 9000}},
         {"10.0.0.3", Asks::Media},
         {Kind::TakesPlaceOf, 2, ""}},
        {"metadata pushes out no active holder",
         {2, 8},
         {{"10.0.0.1", Asks::Metadata, Reads::KeepsUp, 9000}, {"10.0.0.2", Asks::Media}},
         {"10.0.0.3", Asks::Metadata},
         {Kind::Refused, 0, "already 2 open (the most allowed)"}},
        {"metadata pushes out an idle holder",
         {2, 8},
         {{"10.0.0.1", Asks::Metadata, Reads::KeepsUp, 0}, {"10.0.0.2", Asks::Metadata, Reads::KeepsUp, 4000}},
         {"10.0.0.3", Asks::Metadata},
         {Kind::TakesPlaceOf, 1, ""}},
        {"metadata pushes out a reader that does not read",
         {2, 8},
         {{"10.0.0.1", Asks::Metadata, Reads::KeepsUp, 9000}, {"10.0.0.2", Asks::Media, Reads::Trickle}},
         {"10.0.0.3", Asks::Metadata},
         {Kind::TakesPlaceOf, 2, ""}},
        {"the group holding the most gives way first",
         {4, 8},
         {{"10.0.0.1", Asks::Media, Reads::Trickle},
          {"10.0.0.2", Asks::Media, Reads::Trickle},
          {"10.0.0.2", Asks::Media},
          {"10.0.0.2", Asks::Media}},
         {"10.0.0.3", Asks::Media},
         {Kind::TakesPlaceOf, 2, ""}},
        {"there, the one that asked the longest ago",
         {3, 8},
         {{"10.0.0.1", Asks::Metadata, Reads::KeepsUp, 9000},
          {"10.0.0.1", Asks::Metadata, Reads::KeepsUp, 6000},
          {"10.0.0.2", Asks::Media}},
         {"10.0.0.3", Asks::Media},
         {Kind::TakesPlaceOf, 2, ""}},
        {"a full group gives way only among its own",
         {8, 2},
         {{"10.0.0.1", Asks::Media}, {"10.0.0.1", Asks::Media}, {"10.0.0.2", Asks::Media, Reads::Trickle}},
         {"10.0.0.1", Asks::Media},
         {Kind::Refused, 0, "already 2 open from 10.0.0.1"}},
        {"one IPv6 /64 is one group",
         {8, 2},
         {{"2001:db8:1:2::1", Asks::Media}, {"2001:db8:1:2:abcd:ef01:2345:6789", Asks::Media}},
         {"2001:db8:1:2:ffff::1", Asks::Media},
         {Kind::Refused, 0, "already 2 open from 2001:db8:1:2::/64"}},
        {"and there a trickle reader gives way",
         {8, 2},
         {{"2001:db8:1:2::1", Asks::Media, Reads::Trickle}, {"2001:db8:1:2::2", Asks::Media}},
         {"2001:db8:1:2::3", Asks::Media},
         {Kind::TakesPlaceOf, 1, ""}},
        {"the next /64 is another group",
         {8, 2},
         {{"2001:db8:1:2::1", Asks::Media}, {"2001:db8:1:2::2", Asks::Media}},
         {"2001:db8:1:3::1", Asks::Media},
         {Kind::Admitted, 0, ""}},
        {"IPv4-mapped IPv6 is the IPv4 address",
         {8, 2},
         {{"::ffff:192.0.2.1", Asks::Media}, {"192.0.2.1", Asks::Media}},
         {"::ffff:192.0.2.1", Asks::Media},
         {Kind::Refused, 0, "already 2 open from 192.0.2.1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Table table(c.places.most, c.places.perGroup);
        table.hold(c.holders);
        const AdmissionPolicy::Verdict verdict = table.newcomer(c.newcomer.address, c.newcomer.asks);
        EXPECT_EQ(verdict.kind, c.expected.kind);
        EXPECT_EQ(verdict.victim, AdmissionPolicy::PeerId(c.expected.victim));
        EXPECT_EQ(verdict.why, QString::fromLatin1(c.expected.why));
    }
}

TEST(AdmissionPolicy, AGroupThatLostAPlaceForNotReadingTakesNoneForAWindow)
{
    // Four trickle readers, two from each of two groups: an attacker's reader that comes
    // straight back after being cut must not cut the next.
    Table table(4, 8);
    table.hold({{"10.0.0.1", Asks::Media, Reads::Trickle},
                {"10.0.0.1", Asks::Media, Reads::Trickle},
                {"10.0.0.2", Asks::Media, Reads::Trickle},
                {"10.0.0.2", Asks::Media, Reads::Trickle}});
    const qint64 at = Table::kNewcomerMs;
    const AdmissionPolicy::Verdict mixer = table.newcomer("10.0.0.9", Asks::Media, at);
    ASSERT_EQ(mixer.kind, Kind::TakesPlaceOf);
    table.policy().leave(mixer.victim);
    const char *cutGroup = mixer.victim <= 2 ? "10.0.0.1" : "10.0.0.2";
    const AdmissionPolicy::Verdict back = table.newcomer(cutGroup, Asks::Media, at + 10);
    EXPECT_EQ(back.kind, Kind::Refused);
    EXPECT_EQ(back.why,
              QStringLiteral("already 4 open (the most allowed), and its group lost a place for not reading lately"));
    EXPECT_EQ(table.newcomer(cutGroup, Asks::Metadata, at + 20).kind, Kind::Refused);
    // Others still get in, and once the window is over, so does the group again.
    EXPECT_EQ(table.newcomer("10.0.0.8", Asks::Media, at + 30).kind, Kind::TakesPlaceOf);
    table.playUntil(at + 30 + kWindowMs);
    EXPECT_EQ(table.newcomer(cutGroup, Asks::Media, at + 30 + kWindowMs).kind, Kind::TakesPlaceOf);
}

TEST(AdmissionPolicy, TrialPlacesAreTakenFromTheGroupHoldingTheMost)
{
    AdmissionPolicy::Limits limits = Table::limits(1, 8);
    limits.trialPlaces = 3;
    AdmissionPolicy policy(limits);
    ASSERT_FALSE(policy.arrive(1, group("10.0.0.1"), 0).onTrial);
    struct Step
    {
        const char *address;
        AdmissionPolicy::PeerId givesWay;
    };
    // Ids from 2 on, one millisecond apart.
    const Step steps[] = {
        {"10.0.0.2", 0},           {"10.0.0.2", 0},
        {"10.0.0.3", 0},           {"10.0.0.4", 2}, // 10.0.0.2 holds two: its oldest goes
        {"10.0.0.3", 4},                            // now 10.0.0.3 does, counting the arriving one
        {"2001:db8::1", 3},                         // all hold one: the oldest goes
        {"2001:db8::2", 7},                         // the /64 holds two with this one
        {"2001:db8::ffff:0:3", 8},                  // and still two
    };
    AdmissionPolicy::PeerId id = 1;
    for (const Step &step : steps) {
        ++id;
        SCOPED_TRACE(id);
        const AdmissionPolicy::Arrival arrival = policy.arrive(id, group(step.address), qint64(id));
        EXPECT_TRUE(arrival.onTrial);
        EXPECT_EQ(arrival.givesWay, step.givesWay);
        if (arrival.givesWay)
            policy.leave(arrival.givesWay);
    }
}

TEST(AdmissionPolicy, TrialsEndAndSilentConnectionsAreDue)
{
    AdmissionPolicy::Limits limits = Table::limits(1, 8);
    limits.silentMs = 3000;
    AdmissionPolicy policy(limits);
    policy.arrive(1, group("10.0.0.1"), 0);
    policy.arrive(2, group("10.0.0.2"), 0); // on trial
    policy.arrive(3, group("10.0.0.3"), 0); // on trial, asks for metadata
    policy.asked(3, false, 100);
    EXPECT_TRUE(policy.due(1000).empty());
    const std::vector<AdmissionPolicy::Due> trials = policy.due(1001);
    ASSERT_EQ(trials.size(), 2u);
    for (const AdmissionPolicy::Due &due : trials)
        EXPECT_EQ(due.kind, AdmissionPolicy::Due::Kind::TrialOver);
    EXPECT_EQ(policy.settle(2, 1001).why, QStringLiteral("no place free and it asked for nothing"));
    EXPECT_EQ(policy.settle(3, 1001).why, QStringLiteral("already 1 open (the most allowed)"));
    policy.leave(2);
    policy.leave(3);

    policy.frameUnfinished(1, true, 500);
    std::vector<AdmissionPolicy::Due> late = policy.due(3501);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].why, QStringLiteral("frame left unfinished for 3001 ms"));
    policy.frameUnfinished(1, false, 3600);
    late = policy.due(3600);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].why, QStringLiteral("silent for 3600 ms without asking for anything"));
    policy.asked(1, false, 3700);
    EXPECT_TRUE(policy.due(100000).empty()) << "one that asked for something is never silent";
}

TEST(AddressGroup, TextForm)
{
    EXPECT_EQ(group("192.0.2.7").toString(), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(group("::ffff:192.0.2.7").toString(), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(group("2001:db8:1:2:3:4:5:6").toString(), QStringLiteral("2001:db8:1:2::/64"));
    EXPECT_FALSE(group("::1") == group("0.0.0.1"));
}
