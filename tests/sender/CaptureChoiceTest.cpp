/*
 * Each row of a table describes a session and becomes a test of its own, which passes the row to
 * chooseCapture and checks both the chosen backend and a piece of the reason given for it.
 * Together the rows fix the precedence: a request for fake capture wins over any display, signs of
 * Wayland win over an X display, and the test card is what remains.
 */
#include "sender/capture/CaptureChoice.h"

#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

struct ChoiceCase
{
    const char *name;
    SessionEnvironment session;
    bool fakeCapture;
    CaptureBackend expected;
    // Only a part of the reason, so the wording around it can change without breaking the table.
    const char *reasonHas;
};

class CaptureChoiceTable : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(CaptureChoiceTable, PicksTheSourceAndSaysWhy)
{
    const ChoiceCase &c = GetParam();
    const CaptureChoice choice = chooseCapture(c.session, c.fakeCapture);
    EXPECT_EQ(choice.backend, c.expected);
    EXPECT_TRUE(choice.reason.contains(QLatin1String(c.reasonHas))) << choice.reason.toStdString();
}

// The last argument names each test after its row, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sessions, CaptureChoiceTable,
    ::testing::Values(
        ChoiceCase{"Wayland", {"wayland-0", "wayland", ""}, false, CaptureBackend::WaylandPortal, "WAYLAND_DISPLAY=wayland-0"},
        // Xwayland gives a Wayland session a DISPLAY too: the X grab would see only X clients.
        ChoiceCase{"WaylandWithXwayland", {"wayland-1", "wayland", ":0"}, false, CaptureBackend::WaylandPortal,
                   "WAYLAND_DISPLAY=wayland-1"},
        ChoiceCase{"WaylandSessionTypeOnly", {"", "wayland", ":1"}, false, CaptureBackend::WaylandPortal,
                   "XDG_SESSION_TYPE=wayland"},
        ChoiceCase{"X11", {"", "x11", ":0"}, false, CaptureBackend::X11, "DISPLAY=:0"},
        ChoiceCase{"X11WithoutSessionType", {"", "", ":99"}, false, CaptureBackend::X11, "DISPLAY=:99"},
        ChoiceCase{"NoDisplay", {"", "tty", ""}, false, CaptureBackend::TestCard, "no display"},
        ChoiceCase{"FakeCaptureOnWayland", {"wayland-0", "wayland", ""}, true, CaptureBackend::TestCard, "--fake-capture"},
        ChoiceCase{"FakeCaptureOnX11", {"", "x11", ":0"}, true, CaptureBackend::TestCard, "--fake-capture"}),
    [](const ::testing::TestParamInfo<ChoiceCase> &param) { return std::string(param.param.name); });

} // namespace
