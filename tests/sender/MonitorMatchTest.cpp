/*
 * Feeds findTargetMonitor() a stored target and a current monitor list, and expects a position in
 * that list or nullopt. A stored name has to match, with geometry and then index choosing between
 * monitors of the same name. A target with an empty name is found by its index alone, if the list
 * reaches that far.
 */
#include "sender/capture/MonitorMatch.h"

#include <gtest/gtest.h>

using namespace orva::sender;

// Which monitor a display target means once the list has changed.
TEST(MonitorMatch, RememberedMonitorIsFoundByNameAndNeverReplaced)
{
    const QRect left(0, 0, 960, 1080), right(960, 0, 960, 1080), whole(0, 0, 1920, 1080);
    const auto target = [](int display, const char *monitor, QRect geometry) {
        CaptureTarget t;
        t.display = display;
        t.monitor = QString::fromLatin1(monitor);
        t.monitorGeometry = geometry;
        return t;
    };
    const struct
    {
        const char *what;
        CaptureTarget target;
        QList<MonitorSeen> monitors;
        // For target 1 "B" against {"A", "screen"}, index 1 exists but is "screen", so nullopt is
        // expected rather than a different monitor's picture.
        std::optional<qsizetype> found;
    } cases[] = {
        {"where it was", target(1, "B", right), {{"A", left}, {"B", right}, {"screen", whole}}, 1},
        {"an earlier one removed", target(1, "B", right), {{"B", right}, {"screen", whole}}, 0},
        {"its own removed: the index names another",
         target(1, "B", right),
         {{"A", left}, {"screen", whole}},
         std::nullopt},
        {"moved and resized", target(1, "B", right), {{"A", left}, {"B", QRect(1280, 0, 640, 480)}}, 1},
        {"back at the end of the list", target(0, "A", left), {{"screen", whole}, {"B", right}, {"A", left}}, 2},
        {"the same name twice: where it was",
         target(0, "screen", QRect(0, 0, 1280, 720)),
         {{"screen", whole}, {"screen", QRect(0, 0, 1280, 720)}},
         1},
        {"the same name twice, both moved: at its index",
         target(1, "screen", left),
         {{"screen", whole}, {"screen", right}},
         1},
        {"stored before monitors were remembered", target(1, "", QRect()), {{"A", left}, {"B", right}}, 1},
        {"stored before, index beyond the list", target(2, "", QRect()), {{"A", left}, {"B", right}}, std::nullopt},
        {"nothing listed", target(0, "A", left), {}, std::nullopt},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so `what` is needed to tell which row
    // failed.
    for (const auto &c : cases)
        EXPECT_EQ(findTargetMonitor(c.target, c.monitors), c.found) << c.what;
}
