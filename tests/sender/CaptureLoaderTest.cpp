#include "sender/capture/CaptureLoader.h"

#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

struct LoaderCase
{
    const char *name;
    CaptureSessionFacts facts;
    CaptureChoice expected;
    const char *reasonHas;
};

CaptureSessionFacts facts(bool testCard, const char *waylandDisplay, const char *sessionType, const char *qtPlatform,
                          bool x11Opens, const char *x11Problem = "")
{
    CaptureSessionFacts f;
    f.testCardAsked = testCard;
    f.waylandDisplay = QString::fromLatin1(waylandDisplay);
    f.sessionType = QString::fromLatin1(sessionType);
    f.qtPlatform = QString::fromLatin1(qtPlatform);
    f.x11Opens = x11Opens;
    f.x11Problem = QString::fromLatin1(x11Problem);
    return f;
}

void PrintTo(const LoaderCase &c, std::ostream *out)
{
    *out << c.name;
}

class CaptureLoaderTable : public ::testing::TestWithParam<LoaderCase>
{
};

TEST_P(CaptureLoaderTable, PicksTheSourceAndSaysWhy)
{
    const LoaderCase &c = GetParam();
    const CaptureDecision decision = chooseCapture(c.facts);
    EXPECT_EQ(decision.choice, c.expected);
    EXPECT_TRUE(decision.reason.contains(QString::fromUtf8(c.reasonHas))) << decision.reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, CaptureLoaderTable,
    ::testing::Values(
        LoaderCase{"Wayland", facts(false, "wayland-0", "wayland", "wayland", false), CaptureChoice::WaylandPortal,
                   "WAYLAND_DISPLAY=wayland-0"},
        // Xwayland gives a Wayland session an X display too; an X grab would see only X clients.
        LoaderCase{"WaylandWithXwayland", facts(false, "wayland-1", "wayland", "xcb", true), CaptureChoice::WaylandPortal,
                   "screen-cast portal"},
        LoaderCase{"WaylandSessionTypeOnly", facts(false, "", "wayland", "xcb", true), CaptureChoice::WaylandPortal,
                   "XDG_SESSION_TYPE=wayland"},
        LoaderCase{"X11", facts(false, "", "x11", "xcb", true), CaptureChoice::X11, "X11"},
        LoaderCase{"X11DisplayWillNotOpen", facts(false, "", "x11", "xcb", false, "no MIT-SHM"), CaptureChoice::TestCard,
                   "no MIT-SHM"},
        LoaderCase{"NoDisplay", facts(false, "", "tty", "offscreen", false), CaptureChoice::TestCard, "offscreen"},
        LoaderCase{"TestCardOnWayland", facts(true, "wayland-0", "wayland", "wayland", false), CaptureChoice::TestCard,
                   "as asked"},
        LoaderCase{"TestCardOnX11", facts(true, "", "x11", "xcb", true), CaptureChoice::TestCard, "as asked"}),
    [](const ::testing::TestParamInfo<LoaderCase> &param) { return std::string(param.param.name); });

} // namespace
