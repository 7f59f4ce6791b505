/*
 * Decides the capture source by testing the gathered facts in a fixed order, where the first match
 * returns with a reason built from the fact that settled it.
 */
#include "sender/capture/CaptureLoader.h"

namespace orva::sender {

bool isWaylandSession(const CaptureSessionFacts &facts)
{
    return !facts.waylandDisplay.isEmpty()
           || facts.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

CaptureDecision chooseCapture(const CaptureSessionFacts &facts)
{
    if (facts.testCardAsked)
        return {CaptureChoice::TestCard, QStringLiteral("sending the test card as asked")};
    // Tested before the Qt platform: under XWayland that can be "xcb" with an X display that
    // opens, and the tests below would then choose X11.
    if (isWaylandSession(facts)) {
        const QString why = facts.waylandDisplay.isEmpty()
                                ? QStringLiteral("XDG_SESSION_TYPE=%1").arg(facts.sessionType)
                                : QStringLiteral("WAYLAND_DISPLAY=%1").arg(facts.waylandDisplay);
        return {CaptureChoice::WaylandPortal,
                QStringLiteral("a Wayland session (%1), capturing through the desktop's screen-cast portal").arg(why)};
    }
    if (facts.qtPlatform != QLatin1String("xcb"))
        return {CaptureChoice::TestCard,
                QStringLiteral("no X11 screen to capture on the \"%1\" platform, sending the test card")
                    .arg(facts.qtPlatform)};
    // x11Opens is only asked on xcb, so its default false means a failed open only after the
    // platform test above.
    if (!facts.x11Opens)
        return {CaptureChoice::TestCard,
                QStringLiteral("the X display cannot be opened for capture (%1), sending the test card")
                    .arg(facts.x11Problem)};
    return {CaptureChoice::X11, QStringLiteral("capturing the X11 screen")};
}

} // namespace orva::sender
