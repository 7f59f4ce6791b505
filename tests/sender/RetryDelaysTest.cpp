#include "sender/capture/RetryDelays.h"

#include <gtest/gtest.h>

#include <vector>

using orva::sender::RetryDelays;

namespace {

std::vector<int> delays(RetryDelays &backoff, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(backoff.nextDelayMs());
    return out;
}

} // namespace

TEST(RetryDelays, DoublesUpToTheCeilingAndStartsOverAfterASuccess)
{
    RetryDelays backoff;
    EXPECT_EQ(delays(backoff, 7), (std::vector<int>{500, 1000, 2000, 4000, 5000, 5000, 5000}));
    backoff.reset();
    EXPECT_EQ(delays(backoff, 2), (std::vector<int>{500, 1000}));
    // A success in the middle of the climb starts over too.
    backoff.reset();
    EXPECT_EQ(backoff.nextDelayMs(), 500);
}

TEST(RetryDelays, OtherBoundsKeepTheirOrder)
{
    const struct
    {
        int first;
        int longest;
        std::vector<int> expected;
    } cases[] = {
        {300, 1000, {300, 600, 1000, 1000}},
        {1000, 1000, {1000, 1000}},
        {2000, 500, {2000, 2000}}, // a ceiling below the first wait is the first wait
        {0, 0, {1, 1}},            // never a busy loop
    };
    for (const auto &c : cases) {
        RetryDelays backoff(c.first, c.longest);
        EXPECT_EQ(delays(backoff, int(c.expected.size())), c.expected) << c.first << " to " << c.longest;
    }
}
