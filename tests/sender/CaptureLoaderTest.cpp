#include "sender/capture/CaptureLoader.h"

#include <gtest/gtest.h>

using namespace orva::sender;

TEST(CaptureLoader, ChoiceAndItsReason)
{
    struct Case
    {
        CaptureSessionFacts facts;
        CaptureChoice choice;
        const char *reasonPart;
    };
    const Case cases[] = {
        {{true, QStringLiteral("xcb"), true, {}}, CaptureChoice::TestCard, "test card as asked"},
        {{false, QStringLiteral("xcb"), true, {}}, CaptureChoice::X11, "X11"},
        {{false, QStringLiteral("offscreen"), false, {}}, CaptureChoice::TestCard, "\"offscreen\" platform"},
        {{false, QStringLiteral("wayland"), false, {}}, CaptureChoice::TestCard, "\"wayland\" platform"},
        {{false, QStringLiteral("xcb"), false, QStringLiteral("cannot open X display :9")}, CaptureChoice::TestCard,
         "cannot open X display :9"},
    };
    for (const Case &c : cases) {
        const CaptureDecision decision = chooseCapture(c.facts);
        EXPECT_EQ(decision.choice, c.choice) << c.reasonPart;
        EXPECT_TRUE(decision.reason.contains(QLatin1String(c.reasonPart))) << decision.reason.toStdString();
    }
}
