#include "sender/core/CadenceAligner.h"

#include <gtest/gtest.h>

#include <vector>

using orva::sender::CadenceAligner;

namespace {

constexpr qint64 kMs = 1'000'000;

// Feeds pictures at `offsets` after a deadline (repeated in turn) until the aligner
// decides; the shift it asks for, or 0 when it asked for none within a second's worth.
qint64 shiftFor(int fps, const std::vector<qint64> &offsets)
{
    CadenceAligner aligner(fps);
    for (int i = 0; i < 60; ++i)
        if (const qint64 shift = aligner.pictureArrived(offsets[size_t(i) % offsets.size()]))
            return shift;
    return 0;
}

} // namespace

TEST(CadenceAligner, MovesTheDeadlinesSoPicturesComeMidInterval)
{
    const qint64 i60 = 1'000'000'000 / 60;
    const qint64 i30 = 1'000'000'000 / 30;
    const struct
    {
        const char *name;
        int fps;
        std::vector<qint64> offsets;
        qint64 shift;
    } cases[] = {
        {"just after the deadline: deadlines earlier", 60, {1 * kMs}, 1 * kMs - i60 / 2},
        {"just before it: later", 60, {i60 - 1 * kMs}, i60 / 2 - 1 * kMs},
        {"either side of it, jittering: to the middle", 60, {i60 - kMs / 2, kMs}, kMs / 4 - i60 / 2},
        {"at 30 fps too", 30, {3 * kMs}, 3 * kMs - i30 / 2},
        {"already mid-interval: left alone", 60, {8 * kMs}, 0},
        {"a quarter away from the deadline: left alone", 60, {i60 / 4 + kMs}, 0},
        {"no steady phase (a capture of another rate): left alone", 60, {0, 4 * kMs, 8 * kMs, 12 * kMs}, 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(double(shiftFor(c.fps, c.offsets)), double(c.shift), 1000.0) << c.name;
}
