/*
 * One test walks a table of session facts and compares the decision of chooseCapture and a
 * fragment of its reason with what the row expects. The rows show the order of the rules: a test
 * card that was asked for comes first, then signs of a Wayland session, then X11, and otherwise
 * the test card with a reason that names the obstacle.
 */
#include "sender/capture/CaptureLoader.h"

#include <gtest/gtest.h>

using namespace orva::sender;

TEST(CaptureLoader, ChoiceAndItsReason)
{
    struct Case
    {
        // The rows fill this by position, so reordering the fields in its declaration would change
        // what they mean.
        CaptureSessionFacts facts;
        CaptureChoice choice;
        const char *reasonPart;
    };
    const Case cases[] = {
        {{true, QStringLiteral("xcb"), true, {}, {}, {}}, CaptureChoice::TestCard, "test card as asked"},
        {{false, QStringLiteral("xcb"), true, {}, {}, {}}, CaptureChoice::X11, "X11"},
        {{false, QStringLiteral("offscreen"), false, {}, {}, {}}, CaptureChoice::TestCard, "\"offscreen\" platform"},
        {{false, QStringLiteral("wayland"), false, {}, {}, {}}, CaptureChoice::TestCard, "\"wayland\" platform"},
        {{false, QStringLiteral("xcb"), false, QStringLiteral("cannot open X display :9"), {}, {}},
         CaptureChoice::TestCard,
         "cannot open X display :9"},
        {{false, QStringLiteral("wayland"), false, {}, QStringLiteral("wayland-0"), QStringLiteral("wayland")},
         CaptureChoice::WaylandPortal,
         "WAYLAND_DISPLAY=wayland-0"},
        // Xwayland gives a Wayland session an X display too; an X grab would see only the X clients.
        {{false, QStringLiteral("xcb"), true, {}, QStringLiteral("wayland-1"), QStringLiteral("wayland")},
         CaptureChoice::WaylandPortal,
         "screen-cast portal"},
        {{false, QStringLiteral("xcb"), true, {}, {}, QStringLiteral("wayland")},
         CaptureChoice::WaylandPortal,
         "XDG_SESSION_TYPE=wayland"},
        {{false, QStringLiteral("xcb"), true, {}, {}, QStringLiteral("x11")}, CaptureChoice::X11, "X11"},
        {{true, QStringLiteral("wayland"), false, {}, QStringLiteral("wayland-0"), QStringLiteral("wayland")},
         CaptureChoice::TestCard,
         "test card as asked"},
    };
    // Failed expectations do not end the loop, so one wrong row does not hide the others; the
    // reason fragment tells which row it was.
    for (const Case &c : cases) {
        const CaptureDecision decision = chooseCapture(c.facts);
        EXPECT_EQ(decision.choice, c.choice) << c.reasonPart;
        EXPECT_TRUE(decision.reason.contains(QLatin1String(c.reasonPart))) << decision.reason.toStdString();
    }
}
