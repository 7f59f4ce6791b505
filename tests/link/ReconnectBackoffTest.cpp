#include "sender/link/ReconnectBackoff.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using orva::sender::ReconnectBackoff;

namespace {

struct Step
{
    enum Kind { Next, HoldOff, Reset } kind;
    int holdMs = 0;    // HoldOff: how long the relay asked to stay away
    int ceilingMs = 0; // the longest wait this step may give (HoldOff: exactly this)
};

struct Case
{
    const char *name;
    int capMs;
    std::vector<Step> steps;
};

Step next(int ceilingMs)
{
    return {Step::Next, 0, ceilingMs};
}

} // namespace

// Each wait lies in [0, back-off]; the back-off doubles up to the cap, a hold-off is kept
// exactly and doubled from, a reset starts again at one second.
TEST(ReconnectBackoffTest, WaitsFollowTheScheduleWithFullJitter)
{
    const Case cases[] = {
        {"defaults", 30000, {next(1000), next(2000), next(4000), next(8000), next(16000), next(30000), next(30000)}},
        {"short cap", 2500, {next(1000), next(2000), next(2500), next(2500)}},
        {"replaced", 30000, {next(1000), {Step::HoldOff, 10000, 10000}, next(20000), next(30000), next(30000)}},
        {"proved connection", 30000, {next(1000), next(2000), next(4000), {Step::Reset}, next(1000), next(2000)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (quint32 seed : {1u, 2u, 3u, 42u, 4711u}) {
            QRandomGenerator random(seed);
            ReconnectBackoff backoff(c.capMs, &random);
            for (const Step &step : c.steps) {
                if (step.kind == Step::Reset) {
                    backoff.reset();
                    continue;
                }
                const int wait = step.kind == Step::HoldOff ? backoff.holdOffMs(step.holdMs) : backoff.nextWaitMs();
                if (step.kind == Step::HoldOff) {
                    EXPECT_EQ(wait, step.ceilingMs);
                } else {
                    EXPECT_GE(wait, 0);
                    EXPECT_LE(wait, step.ceilingMs);
                }
            }
        }
    }
}

// Devices a relay restart dropped together draw their first waits from the whole second, not
// from a narrow band after it.
TEST(ReconnectBackoffTest, DevicesDroppedTogetherComeBackSpreadOut)
{
    constexpr int kDevices = 10000;
    QRandomGenerator random(7);
    std::vector<int> firstWaits;
    for (int i = 0; i < kDevices; ++i) {
        ReconnectBackoff backoff(30000, &random);
        firstWaits.push_back(backoff.nextWaitMs());
    }
    std::sort(firstWaits.begin(), firstWaits.end());
    EXPECT_LT(firstWaits.front(), 10);
    EXPECT_GT(firstWaits.back(), 990);
    // Every tenth of the second holds about a tenth of the devices.
    for (int tenth = 0; tenth < 10; ++tenth) {
        const auto in = std::count_if(firstWaits.begin(), firstWaits.end(), [tenth](int wait) {
            return wait / 100 == tenth || (tenth == 9 && wait == 1000);
        });
        EXPECT_GT(in, kDevices / 10 * 8 / 10) << "tenth " << tenth;
        EXPECT_LT(in, kDevices / 10 * 12 / 10) << "tenth " << tenth;
    }
}
