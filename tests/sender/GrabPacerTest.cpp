#include "sender/capture/x11/GrabPacer.h"

#include <gtest/gtest.h>

#include <vector>

using orva::sender::x11::GrabPacer;
using orva::sender::x11::RefreshPhase;

namespace {

constexpr qint64 kMs = 1'000'000;
constexpr qint64 k60Hz = 16'666'667;
// Vblank 1000 came 5 ms into the capture's clock.
constexpr quint64 kMsc = 1000;
constexpr qint64 kVblankNs = 5 * kMs;

RefreshPhase refresh(qint64 periodNs, qint64 shiftNs = 0)
{
    return RefreshPhase{kMsc, kVblankNs + shiftNs, periodNs};
}

// The vblanks (counted from kMsc) of the first grabs after a start at 0, the capture waking
// 1 ms after each grab is due; each grab checked to sit in the middle of its period.
std::vector<qint64> vblanksOfGrabs(int fps, const RefreshPhase &phase, int grabs)
{
    GrabPacer pacer(fps, 0);
    std::vector<qint64> vblanks;
    qint64 now = 0;
    for (int i = 0; i < grabs; ++i) {
        const GrabPacer::Grab &grab = pacer.advance(phase, now);
        EXPECT_TRUE(grab.vblank.has_value());
        if (!grab.vblank)
            break;
        EXPECT_EQ(grab.atNs, phase.vblankAt(*grab.vblank) + phase.periodNs / 2) << "grab " << i;
        vblanks.push_back(qint64(*grab.vblank - kMsc));
        now = grab.atNs + kMs;
    }
    return vblanks;
}

} // namespace

TEST(GrabPacer, GrabsMidRefreshOnTheVblankEachStreamTickFalls)
{
    const struct
    {
        const char *name;
        int fps;
        qint64 periodNs;
        std::vector<qint64> vblanks;
    } cases[] = {
        {"60 fps on 60 Hz: every vblank", 60, k60Hz, {0, 1, 2, 3, 4, 5, 6}},
        {"30 fps on 60 Hz: every second one", 30, k60Hz, {0, 2, 4, 6, 8, 10, 12}},
        {"60 fps on 59.94 Hz still takes every vblank", 60, 16'683'350, {0, 1, 2, 3, 4, 5, 6}},
        {"25 fps on 60 Hz: the vblank nearest each 40 ms tick", 25, k60Hz, {0, 2, 5, 7, 10, 12, 14}},
        {"50 fps on 60 Hz: one vblank in six is left out", 50, k60Hz, {0, 1, 2, 4, 5, 6, 7}},
        {"24 fps on 60 Hz: two and three", 24, k60Hz, {0, 2, 5, 7, 10, 12, 15}},
        {"120 fps on 60 Hz: no vblank twice", 120, k60Hz, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vblanksOfGrabs(c.fps, refresh(c.periodNs), 7), c.vblanks) << c.name;
}

TEST(GrabPacer, FollowsTheRefreshAsItIsLearntAgain)
{
    GrabPacer pacer(60, 0);
    qint64 now = 0;
    for (int i = 0; i < 3; ++i)
        now = pacer.advance(refresh(k60Hz), now).atNs + kMs;
    const quint64 last = *pacer.current().vblank;
    // The phase drifted 2 ms and the period came out a little longer.
    const RefreshPhase learnt = refresh(k60Hz + 20'000, 2 * kMs);
    EXPECT_EQ(pacer.advance(learnt, now), (GrabPacer::Grab{learnt.vblankAt(last + 1) + learnt.periodNs / 2, last + 1}));
}

TEST(GrabPacer, WithoutTheRefreshKeepsItsOwnClock)
{
    const qint64 interval = 1'000'000'000 / 50;
    GrabPacer pacer(50, 0);
    EXPECT_EQ(pacer.current(), (GrabPacer::Grab{0, std::nullopt}));
    EXPECT_EQ(pacer.advance(std::nullopt, kMs), (GrabPacer::Grab{interval, std::nullopt}));
    EXPECT_EQ(pacer.advance(std::nullopt, interval + 3 * kMs), (GrabPacer::Grab{2 * interval, std::nullopt}));
    // Woken 70 ms late: start afresh from now instead of grabbing the missed ticks.
    const qint64 late = 2 * interval + 70 * kMs;
    EXPECT_EQ(pacer.advance(std::nullopt, late), (GrabPacer::Grab{late + interval, std::nullopt}));
}

TEST(GrabPacer, ARefreshNoScreenHasIsNotFollowed)
{
    // Broken stamps: a grab mid-"refresh" of 10 s would stall the picture for 5 s.
    const qint64 interval = 1'000'000'000 / 30;
    for (qint64 period : {qint64{0}, qint64{1000}, 10'000 * kMs}) {
        GrabPacer pacer(30, 0);
        EXPECT_EQ(pacer.advance(refresh(period), kMs), (GrabPacer::Grab{interval, std::nullopt})) << period;
    }
}

TEST(GrabPacer, AStallOrALostRefreshStartsAfreshAtTheNextMidRefresh)
{
    const RefreshPhase phase = refresh(k60Hz);
    GrabPacer pacer(30, 0);
    qint64 now = pacer.advance(phase, 0).atNs; // vblank 1000
    now = pacer.advance(phase, now).atNs;      // 1002

    // A stall of 45 ms past vblank 1002's middle: the next middle after it is vblank 1005's.
    now += 45 * kMs;
    EXPECT_EQ(pacer.advance(phase, now), (GrabPacer::Grab{phase.vblankAt(1005) + k60Hz / 2, 1005}));
    EXPECT_EQ(*pacer.advance(phase, pacer.current().atNs).vblank, 1007u);

    // The server falls silent: the own clock carries on from the last grab.
    const qint64 lastGrab = pacer.current().atNs;
    EXPECT_EQ(pacer.advance(std::nullopt, lastGrab), (GrabPacer::Grab{lastGrab + 1'000'000'000 / 30, std::nullopt}));
    // It answers again: back to the middle of the refresh, from the next period on.
    now = pacer.current().atNs + 4 * kMs;
    const quint64 next = phase.countAt(now - k60Hz / 2) + 1;
    EXPECT_EQ(pacer.advance(phase, now), (GrabPacer::Grab{phase.vblankAt(next) + k60Hz / 2, next}));
    EXPECT_GT(pacer.current().atNs, now);

    // The counter jumped back (another screen's clock): far ahead is not waited for.
    const RefreshPhase restarted{10, now, k60Hz};
    EXPECT_EQ(pacer.advance(restarted, now), (GrabPacer::Grab{now + k60Hz / 2, 10u}));
}
