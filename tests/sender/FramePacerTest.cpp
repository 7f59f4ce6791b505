#include "sender/core/FramePacer.h"

#include <gtest/gtest.h>

using namespace orva::sender;

namespace {
constexpr qint64 kSecond = 1'000'000'000;
}

TEST(FramePacer, DeadlinesAreExactMultiplesOfTheDeclaredInterval)
{
    for (const int fps : {24, 25, 30, 50, 60, 120}) {
        FramePacer pacer(fps, 5000);
        EXPECT_EQ(pacer.firstDeadlineNs(), 5000 + kSecond / fps) << fps;
        // Ticks that always come on time, for an hour: no error adds up.
        qint64 deadline = pacer.firstDeadlineNs();
        const qint64 ticks = qint64(fps) * 3600;
        for (qint64 n = 1; n < ticks; ++n)
            deadline = pacer.nextDeadlineNs(deadline);
        EXPECT_EQ(deadline, 5000 + 3600 * kSecond) << fps;
        EXPECT_EQ(pacer.skippedTicks(), 0) << fps;
    }
    // A week of 60 fps is still exact to the nanosecond.
    const FramePacer pacer(60, 0);
    EXPECT_EQ(pacer.deadlineNs(60LL * 86400 * 7), 86400 * 7 * kSecond);
}

TEST(FramePacer, ALateTickCatchesUpWithoutABurst)
{
    const qint64 interval = kSecond / 60; // 16,666,666 ns
    const struct
    {
        const char *name;
        qint64 lateBy;   // how late tick 1 ran
        qint64 nextTick; // the index of the tick due after it
    } cases[] = {
        {"on time", 0, 2},
        {"a little late: the next tick comes sooner", interval / 2, 2},
        {"just short of a whole interval", interval - 1, 2},
        {"on the next deadline: that one is skipped", kSecond / 30 - kSecond / 60, 3},
        {"three and a half intervals: never made up", 7 * interval / 2, 5},
    };
    for (const auto &c : cases) {
        FramePacer pacer(60, 0);
        const qint64 ranAt = pacer.firstDeadlineNs() + c.lateBy;
        const qint64 next = pacer.nextDeadlineNs(ranAt);
        EXPECT_EQ(next, pacer.deadlineNs(c.nextTick)) << c.name;
        EXPECT_GT(next, ranAt) << c.name;
        EXPECT_EQ(pacer.skippedTicks(), c.nextTick - 2) << c.name;
        // After catching up the ticks keep to the same grid.
        EXPECT_EQ(pacer.nextDeadlineNs(next), pacer.deadlineNs(c.nextTick + 1)) << c.name;
    }
}

TEST(FramePacer, AFrameRateBelowOneCountsAsOne)
{
    FramePacer pacer(0, 0);
    EXPECT_EQ(pacer.firstDeadlineNs(), kSecond);
    EXPECT_EQ(pacer.nextDeadlineNs(kSecond), 2 * kSecond);
}
