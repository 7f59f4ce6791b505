#include "sender/core/StreamSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace orva::sender;
using Send = StreamSlots::Send;

namespace {

constexpr double kInterval = 1000.0 / 30; // the pump at 30 fps, times in milliseconds

qint64 ns(double ms)
{
    return qint64(ms * 1e6);
}

// One run of the pump against a capture that delivers picture n (n = 1, 2, ...) at
// arrival(n): what each interval carried, in the order it went out.
struct Carried
{
    qint64 interval = 0;
    int picture = 0;
    bool repeat = false;
    double sentAtMs = 0;
    double deliveredAtMs = 0;
};

std::vector<Carried> run(const std::function<double(int)> &arrival, double untilMs, qint64 missedDeadline = 0)
{
    StreamSlots slots(30);
    std::vector<Carried> carried;
    std::vector<double> deliveredAt{0.0};
    int latest = 0;
    int lastSent = 0;
    const auto record = [&](StreamSlots::Decision decision, double now) {
        // The pump has nothing to repeat before the first picture.
        if (decision.send == Send::Nothing || latest == 0)
            return;
        if (decision.send == Send::NewPicture) {
            EXPECT_NE(latest, lastSent) << "a new picture that is not new, at " << now;
        }
        lastSent = latest;
        carried.push_back({decision.interval, latest, decision.send == Send::Repeat, now, deliveredAt[latest]});
    };
    qint64 deadline = 1;
    for (;;) {
        const double nextArrival = arrival(latest + 1);
        const double nextDeadline = double(deadline) * kInterval;
        if (std::min(nextArrival, nextDeadline) > untilMs)
            break;
        if (nextArrival < nextDeadline) {
            deliveredAt.push_back(nextArrival);
            ++latest;
            record(slots.pictureArrived(ns(nextArrival)), nextArrival);
        } else {
            if (deadline != missedDeadline)
                record(slots.deadline(deadline, ns(nextDeadline), latest != lastSent), nextDeadline);
            ++deadline;
        }
    }
    return carried;
}

struct Summary
{
    int repeats = 0;
    int repeatThenSkip = 0; // a repeat followed by a jump over a delivered picture
    int passedOver = 0;     // delivered pictures never sent
    double worstWaitMs = 0; // longest a sent picture waited for its turn
    bool oneEachInterval = true;
};

Summary summarise(const std::vector<Carried> &carried, int delivered)
{
    Summary s;
    std::vector<bool> sent(size_t(delivered) + 1, false);
    for (size_t i = 0; i < carried.size(); ++i) {
        const Carried &c = carried[i];
        sent[size_t(c.picture)] = true;
        s.repeats += c.repeat ? 1 : 0;
        if (!c.repeat)
            s.worstWaitMs = std::max(s.worstWaitMs, c.sentAtMs - c.deliveredAtMs);
        if (i > 0 && carried[i - 1].repeat && c.picture > carried[i - 1].picture + 1)
            ++s.repeatThenSkip;
        if (i > 0 && c.interval != carried[i - 1].interval + 1)
            s.oneEachInterval = false;
    }
    for (int n = 1; n < delivered; ++n)
        s.passedOver += sent[size_t(n)] ? 0 : 1;
    return s;
}

} // namespace

// The faults of two free-running clocks: a picture repeated and the next one never sent when
// the capture's and the pump's ticks nearly line up, or a whole interval of waiting.
TEST(StreamSlots, EveryIntervalCarriesOnePictureAndNoneIsRepeatedThenPassedOver)
{
    const double t = kInterval;
    const struct
    {
        const char *name;
        std::function<double(int)> arrival;
        int maxRepeats;
        int maxPassedOver;
        double maxWaitMs;
    } cases[] = {
        {"same rate, well inside the interval", [t](int n) { return n * t + 10; }, 0, 0, 0},
        // Deliveries a millisecond either side of the pump's deadline, by turns (the first
        // two leave interval 1 without a picture).
        {"same rate, on the deadline with jitter", [t](int n) { return n * t + (n % 2 ? -1.0 : 1.0); }, 1, 0, 1.01},
        {"same rate, drifting across the deadline", [t](int n) { return n * t - 8 + n * 0.05; }, 1, 0, 8.01},
        // 29 pictures a second for 30 intervals: one repeat a second, nothing lost.
        {"slower capture", [](int n) { return n * (1000.0 / 29) + 3; }, 2, 0, 1000.0 / 30},
        // Twice as fast: every other picture, never one that waited a whole interval.
        {"twice as fast", [t](int n) { return n * t / 2 + 4; }, 0, 1000, t / 2 + 0.01},
        // 31 pictures a second: one a second is left out, none waits for long.
        {"a little faster", [](int n) { return n * (1000.0 / 31) + 3; }, 0, 3, kInterval / 2 + 2},
    };
    for (const auto &c : cases) {
        const std::vector<Carried> carried = run(c.arrival, 2000);
        int delivered = 0;
        while (c.arrival(delivered + 1) <= 2000)
            ++delivered;
        const Summary s = summarise(carried, delivered);
        EXPECT_TRUE(s.oneEachInterval) << c.name;
        EXPECT_EQ(s.repeatThenSkip, 0) << c.name;
        EXPECT_LE(s.repeats, c.maxRepeats) << c.name;
        EXPECT_LE(s.worstWaitMs, c.maxWaitMs) << c.name;
        if (c.maxPassedOver == 1000) {
            EXPECT_NEAR(double(s.passedOver), delivered / 2.0, 2.0) << c.name;
        } else {
            EXPECT_LE(s.passedOver, c.maxPassedOver) << c.name;
        }
    }
}

TEST(StreamSlots, AStillScreenRepeatsOncePerIntervalAndANewPictureGoesOutAtOnce)
{
    StreamSlots slots(10); // deadlines every 100 ms
    const qint64 ms = 1'000'000;
    EXPECT_EQ(slots.pictureArrived(10 * ms), (StreamSlots::Decision{Send::NewPicture, 0}));
    EXPECT_EQ(slots.pictureArrived(80 * ms), StreamSlots::Decision{}) << "interval 0 already carried one";
    EXPECT_EQ(slots.deadline(1, 100 * ms, true), (StreamSlots::Decision{Send::NewPicture, 1}))
        << "the waiting one, at the start";
    EXPECT_EQ(slots.deadline(2, 200 * ms, false), StreamSlots::Decision{});
    EXPECT_EQ(slots.deadline(3, 300 * ms, false), (StreamSlots::Decision{Send::Repeat, 2}));
    EXPECT_EQ(slots.deadline(4, 400 * ms, false), (StreamSlots::Decision{Send::Repeat, 3}));
    EXPECT_EQ(slots.pictureArrived(430 * ms), (StreamSlots::Decision{Send::NewPicture, 4}));
    // A deadline that comes twice, or out of order, changes nothing.
    EXPECT_EQ(slots.deadline(4, 450 * ms, true), StreamSlots::Decision{});
}

TEST(StreamSlots, MissedDeadlinesAreLostIntervalsNotABurst)
{
    // The pump stalls over deadline 10: interval 10 is lost, the next deadline carries one
    // picture, not two, and a single picture is left out to get back to sending each one
    // as it comes, instead of each waiting an interval from then on.
    const std::vector<Carried> carried = run([](int n) { return n * kInterval + 5; }, 1000, 10);
    const Summary s = summarise(carried, 29);
    EXPECT_EQ(s.repeats, 0);
    EXPECT_EQ(s.passedOver, 1);
    for (size_t i = 1; i < carried.size(); ++i)
        EXPECT_GT(carried[i].interval, carried[i - 1].interval);
    for (size_t i = carried.size() - 10; i < carried.size(); ++i)
        EXPECT_LT(carried[i].sentAtMs - carried[i].deliveredAtMs, 0.01) << "picture " << carried[i].picture;
}
