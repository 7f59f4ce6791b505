/*
 * Turns the state of the session into a capture source that is constructed but not started.
 * loadCaptureSource gathers the facts, lets chooseCapture judge them without touching the system,
 * logs the reason and builds the matching class. The test card is the fallback whenever neither
 * the portal nor X11 applies.
 */
#include "sender/capture/CaptureLoader.h"

#include "sender/capture/PatternCapture.h"
#include "sender/capture/PortalCapture.h"
#include "sender/capture/QtCapture.h"
#include "sender/capture/x11/XcbConnection.h"

#include <QGuiApplication>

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
    if (isWaylandSession(facts)) {
        // With both variables set, the reason names WAYLAND_DISPLAY.
        const QString why = facts.waylandDisplay.isEmpty()
                                ? QStringLiteral("XDG_SESSION_TYPE=%1").arg(facts.sessionType)
                                : QStringLiteral("WAYLAND_DISPLAY=%1").arg(facts.waylandDisplay);
        return {CaptureChoice::WaylandPortal,
                QStringLiteral("a Wayland session (%1), capturing through the desktop's screen-cast portal").arg(why)};
    }
    // Has to come before the x11Opens test: on other platforms no connection is tried, so x11Opens
    // is false and x11Problem has nothing to report.
    if (facts.qtPlatform != QLatin1String("xcb"))
        return {CaptureChoice::TestCard,
                QStringLiteral("no X11 screen to capture on the \"%1\" platform, sending the test card")
                    .arg(facts.qtPlatform)};
    if (!facts.x11Opens)
        return {CaptureChoice::TestCard,
                QStringLiteral("the X display cannot be opened for capture (%1), sending the test card")
                    .arg(facts.x11Problem)};
    return {CaptureChoice::X11, QStringLiteral("capturing the X11 screen")};
}

CaptureSessionFacts gatherCaptureSessionFacts(bool testCardAsked)
{
    CaptureSessionFacts facts;
    facts.testCardAsked = testCardAsked;
    facts.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    facts.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    facts.qtPlatform = QGuiApplication::platformName();
    // Opens a display only where chooseCapture will look at the answer, so the two conditions must
    // change together. Only the outcome is kept, not the connection.
    if (!testCardAsked && !isWaylandSession(facts) && facts.qtPlatform == QLatin1String("xcb"))
        facts.x11Opens = bool(x11::XcbConnection::open(&facts.x11Problem));
    return facts;
}

std::unique_ptr<CaptureSource> loadCaptureSource(bool testCardAsked, QSize testCardSize)
{
    const CaptureDecision decision = chooseCapture(gatherCaptureSessionFacts(testCardAsked));
    qInfo("ORVA Riradi Dezuro: %s", qPrintable(decision.reason));
    switch (decision.choice) {
    case CaptureChoice::X11:
        return std::make_unique<QtCapture>();
    case CaptureChoice::WaylandPortal:
        return std::make_unique<PortalCapture>();
    // Leaves the switch for the return below, so a source is returned for any value of choice.
    case CaptureChoice::TestCard:
        break;
    }
    return std::make_unique<PatternCapture>(testCardSize);
}

} // namespace orva::sender
