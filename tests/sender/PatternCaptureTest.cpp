/*
 * Checks the drawn card pixel by pixel, the deadline arithmetic with made-up times, and the
 * running capture in real time. The card and tone tests call static functions, and FrameDeadlines
 * is handed the time as an argument, so none of those computations depends on a clock. The live
 * tests start a capture, sleep while its callbacks gather results under a mutex or in atomics, and
 * then compare what was gathered with the same card and tone.
 */
#include "sender/capture/FrameDeadlines.h"
#include "sender/capture/PatternCapture.h"

#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

using namespace orva::sender;

namespace {

// The fixed pixel positions in the card tests hold for this size only: 16 counter blocks of 120
// pixels and 8 bars of 240 each fill the 1920 columns.
const QSize kCard(1920, 1080);
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kSquare = 0xffc8222b; // (200, 34, 43)
constexpr QRgb kBackground = 0xff1d2126;

// Reads one pixel at the middle of each block, leftmost first, so that index i is bit i of the
// frame number. A pixel that is neither white nor black fails the test and counts as a 0 bit.
std::vector<bool> counterBits(const QImage &card)
{
    std::vector<bool> bits;
    for (int i = 0; i < 16; ++i) {
        const QRgb pixel = card.pixel(i * 120 + 60, 67);
        EXPECT_TRUE(pixel == kWhite || pixel == kBlack) << "block " << i;
        bits.push_back(pixel == kWhite);
    }
    return bits;
}

// Matches the exact colour along one row and returns the first hit, or -1 when the square is not
// on that row.
int squareLeftEdge(const QImage &card)
{
    const int y = 540; // the square spans rows 450..629
    for (int x = 0; x < card.width(); ++x)
        if (card.pixel(x, y) == kSquare)
            return x;
    return -1;
}

} // namespace

TEST(PatternCard, CounterBlocksShowTheLow16BitsOfTheFrameNumber)
{
    const struct
    {
        quint64 frame;
        // Only the low 16 bits remain: 65537 is 65536 + 1, so it shows the same blocks as frame 1.
        quint32 shownBits;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {0xA5F0, 0xA5F0}, {65535, 0xFFFF}, {65536, 0}, {65537, 1}};
    for (const auto &c : cases) {
        const std::vector<bool> bits = counterBits(PatternCapture::drawCard(kCard, c.frame));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(bits[i], bool((c.shownBits >> i) & 1)) << "frame " << c.frame << " block " << i;
    }
}

TEST(PatternCard, SquareMovesNinePixelsAFrameAndWraps)
{
    const struct
    {
        quint64 frame;
        // The square has 1920 - 180 = 1740 positions. Frame 193 gives 9 * 193 = 1737, and frame
        // 194 gives 1746, which wraps to 6. Frame 65536 lands on 1704, not 0, so the position must
        // come from the full frame number and not from the 16 bits shown in the blocks.
        int x;
    } cases[] = {{0, 0}, {1, 9}, {2, 18}, {193, 1737}, {194, 6}, {65536, (9 * 65536) % 1740}};
    for (const auto &c : cases) {
        const QImage card = PatternCapture::drawCard(kCard, c.frame);
        EXPECT_EQ(squareLeftEdge(card), c.x) << "frame " << c.frame;
        // Side 180, centred vertically.
        EXPECT_EQ(card.pixel(c.x + 179, 450), kSquare);
        // Just outside the square the bars show through in varying colours, so these checks only
        // ask for a colour other than the square's.
        EXPECT_NE(card.pixel(c.x + 180, 450), kSquare);
        EXPECT_NE(card.pixel(c.x, 449), kSquare);
        EXPECT_EQ(card.pixel(c.x, 629), kSquare);
        EXPECT_NE(card.pixel(c.x, 630), kSquare);
    }
}

TEST(PatternCard, BarsAndBackground)
{
    const QImage card = PatternCapture::drawCard(kCard, 0);
    EXPECT_EQ(card.format(), QImage::Format_RGB32);
    EXPECT_EQ(card.size(), kCard);
    const QRgb bars[] = {kWhite, 0xffffff00, 0xff00ffff, 0xff00ff00, 0xffff00ff, 0xffff0000, 0xff0000ff, kBlack};
    // Row 300 lies above the square's first row, 450, so the square at the left edge in frame 0
    // does not cover the first bar.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(card.pixel(i * 240 + 100, 300), bars[i]) << "bar " << i;
    // In frame 0 all counter blocks are black, which makes the edge to the white first bar visible
    // between rows 134 and 135.
    EXPECT_EQ(card.pixel(100, 134), kBlack); // counter block above the bars
    EXPECT_EQ(card.pixel(100, 135), kWhite); // first bar row
    EXPECT_EQ(card.pixel(100, 944), kWhite); // last bar row (135 + 810 - 1)
    EXPECT_EQ(card.pixel(100, 945), kBackground);
    EXPECT_EQ(card.pixel(1919, 1079), kBackground);
}

TEST(PatternCapture, DeliversNumberedFramesStampedExactlyAtTheAskedRate)
{
    for (const int fps : {30, 60}) {
        PatternCapture capture(QSize(64, 48));
        std::mutex lock;
        std::vector<std::pair<int, qint64>> frames; // counter value, timestamp
        const bool started = capture.start(
            {}, fps, true,
            [&](const CapturedFrame &frame) {
                std::lock_guard guard(lock);
                int value = 0;
                // On the 64 pixel wide card a block is 4 pixels wide, so i * 4 + 2 stays inside
                // block i; the bits are put together again into the frame number.
                for (int i = 0; i < 16; ++i)
                    value |= (frame.image.pixel(i * 4 + 2, 2) == kWhite) << i;
                frames.emplace_back(value, frame.timestampNs);
            },
            [](const float *, int, int, int) {}, nullptr);
        ASSERT_TRUE(started);
        QThread::msleep(1000);
        capture.stop();

        // The callback appends to the vector under the same lock.
        std::lock_guard guard(lock);
        // Generous bounds on the count: a busy machine may wake the worker late.
        EXPECT_GE(frames.size(), size_t(fps / 2)) << fps << " fps";
        // Together the bounds allow 15 to 40 pictures at 30 fps and 30 to 80 at 60 fps.
        EXPECT_LE(frames.size(), size_t(fps + fps / 3)) << fps << " fps";
        // The stamps, however late the pictures came, are exactly one interval apart (the
        // nanosecond the interval does not divide into aside).
        const qint64 interval = 1'000'000'000 / fps;
        for (size_t i = 0; i < frames.size(); ++i) {
            // The first picture delivered carries number 1, and a dropped or repeated one would
            // shift every number after it.
            EXPECT_EQ(frames[i].first, int(i + 1)) << fps << " fps";
            if (i > 0) {
                const qint64 step = frames[i].second - frames[i - 1].second;
                // At 30 fps the stamps lie 33,333,333, 66,666,666 and 100,000,000 ns after the
                // start, so the third step is one nanosecond longer.
                EXPECT_TRUE(step == interval || step == interval + 1) << fps << " fps, step " << i << ": " << step;
            }
        }
        // Nothing adds up over the run: the span is the pictures' count of exact intervals.
        if (frames.size() > 1) {
            // Multiplying before dividing keeps the remainder. The equality relies on the first
            // picture sitting at the start of the grid: from deadline 1 to deadline 3 at 30 fps
            // would be 66,666,667 ns, against 66,666,666 computed here.
            EXPECT_EQ(frames.back().second - frames.front().second, qint64(frames.size() - 1) * 1'000'000'000 / fps)
                << fps << " fps";
        }
    }
}

TEST(FrameDeadlines, ExactFromTheStartAndCatchingUpWithinASecond)
{
    const qint64 start = 5'000'000'000;
    // Rates that a second does not divide by, and the ones the card and its tone use.
    for (const int rate : {24, 30, 60, 100, 144}) {
        FrameDeadlines deadlines(rate, start);
        const qint64 interval = 1'000'000'000 / rate;
        qint64 previous = deadlines.take(start);
        EXPECT_EQ(previous, start);
        // Ten seconds, taken on time.
        for (int n = 1; n <= 10 * rate; ++n) {
            // Passing the due time itself plays a caller that is never late.
            const qint64 stamp = deadlines.take(deadlines.dueNs());
            EXPECT_TRUE(stamp - previous == interval || stamp - previous == interval + 1) << rate << " n " << n;
            previous = stamp;
        }
        EXPECT_EQ(previous, start + 10'000'000'000) << rate;
        // Half a second late: every deadline is still made, one by one.
        const qint64 late = previous + 500'000'000;
        // The time passed in stays at `late` while the deadlines advance. At 24 a second, twelve
        // calls return twelve deadlines, the last one exactly at `late`.
        for (int n = 1; n <= rate / 2; ++n)
            EXPECT_EQ(deadlines.take(late), start + 10'000'000'000 + (n * 1'000'000'000LL) / rate) << rate;
        EXPECT_EQ(deadlines.skipped(), 0) << rate;
    }
}

TEST(FrameDeadlines, AfterALongStallGoesOnFromTheDeadlineDueOnTheSameGrid)
{
    const struct
    {
        int rate;
        qint64 stallNs;
        qint64 expectedStamp;
        // Deadlines passed over between the two calls. At 30 a second, deadline 60 falls at 2 s; 0
        // and 60 are taken, so 1 to 59 are skipped.
        qint64 skipped;
    } cases[] = {
        // 60 a second, 3.5 s lost after the first: deadline 210 (3.5 s) is the one due.
        {60, 3'500'000'000, 3'500'000'000, 209},
        // Between two deadlines: the one before the wake-up.
        {30, 2'010'000'000, 2'000'000'000, 59},
        // Below 1 a second counts as 1.
        {0, 7'900'000'000, 7'000'000'000, 6},
    };
    for (const auto &c : cases) {
        FrameDeadlines deadlines(c.rate, 0);
        EXPECT_EQ(deadlines.take(0), 0);
        EXPECT_EQ(deadlines.take(c.stallNs), c.expectedStamp) << c.rate;
        EXPECT_EQ(deadlines.skipped(), c.skipped) << c.rate;
        // Then on the same grid again.
        const int rate = std::max(c.rate, 1);
        // Each expected stamp is a whole or half second, where no fraction is cut off, so adding
        // the truncated interval gives the next deadline exactly. The clamped rate also avoids
        // dividing by 0 in the last case.
        EXPECT_EQ(deadlines.dueNs(), c.expectedStamp + 1'000'000'000 / rate) << c.rate;
    }
}

TEST(PatternCapture, SlowRatesGiveOneFrameASecond)
{
    for (int fps : {0, 1}) {
        PatternCapture capture(QSize(32, 32));
        std::atomic<int> count{0};
        capture.start(
            {}, fps, false, [&](const CapturedFrame &) { ++count; }, {}, nullptr);
        // Long enough for the picture due at the start, and well short of the second one a full
        // second later.
        QThread::msleep(400);
        capture.stop();
        EXPECT_EQ(count, 1) << "fps " << fps;
    }
}

TEST(PatternCapture, ToneIsContinuousAcrossBlocksAndEqualInBothChannels)
{
    PatternCapture capture(QSize(32, 32));
    std::mutex lock;
    std::vector<float> channel0;
    bool channelsEqual = true;
    bool shapeOk = true;
    capture.start(
        {}, 30, true, {}, // no picture callback: audio must run anyway
        [&](const float *samples, int channels, int count, int rate) {
            std::lock_guard guard(lock);
            shapeOk = shapeOk && channels == 2 && count == 480 && rate == 48000;
            for (int i = 0; i < count; ++i) {
                // The samples are planar: channel 1 begins `count` floats after channel 0.
                channelsEqual = channelsEqual && samples[i] == samples[count + i];
                channel0.push_back(samples[i]);
            }
        },
        nullptr);
    QThread::msleep(100);
    capture.stop();

    std::lock_guard guard(lock);
    EXPECT_TRUE(shapeOk);
    EXPECT_TRUE(channelsEqual);
    // Three blocks are 30 ms of sound out of the 100 ms slept, and enough to cross two block
    // borders.
    ASSERT_GE(channel0.size(), 3u * 480);
    // k counts on across blocks. A tone that began anew with each block would differ at sample
    // 480, which is 4.4 periods in and not at zero.
    for (size_t k = 0; k < channel0.size(); ++k)
        ASSERT_EQ(channel0[k], PatternCapture::toneSample(qint64(k))) << "sample " << k;
    // Starts at zero; about a quarter period of 440 Hz later it peaks at 0.25.
    EXPECT_EQ(PatternCapture::toneSample(0), 0.0f);
    EXPECT_NEAR(PatternCapture::toneSample(27), 0.25, 0.001);
}

TEST(PatternCapture, RestartReplacesTheCallbacksAndStopIsHarmless)
{
    PatternCapture capture(QSize(32, 32));
    capture.stop(); // stopped already: nothing happens
    EXPECT_TRUE(capture.note().isEmpty());
    EXPECT_FALSE(capture.capturesScreen());

    std::atomic<int> first{0};
    std::atomic<int> second{0};
    capture.start(
        {}, 60, false, [&](const CapturedFrame &) { ++first; }, {}, nullptr);
    QThread::msleep(100);
    // Started again without a stop() in between, so start() itself has to end the first run.
    ASSERT_TRUE(capture.start(
        {}, 60, false,
        [&](const CapturedFrame &f) {
            EXPECT_TRUE(f.hasPicture());
            ++second;
        },
        {}, nullptr));
    // Read after the second start() has returned; from here on the first callback must not run
    // again.
    const int firstAtRestart = first;
    QThread::msleep(100);
    capture.stop();
    capture.stop();
    // Without this, the equality below would also hold if the first run had never delivered a
    // picture.
    EXPECT_GT(firstAtRestart, 0);
    EXPECT_EQ(first, firstAtRestart);
    EXPECT_GT(second, 0);
}
