#include "sender/capture/CaptureLoader.h"

#include "sender/capture/PatternCapture.h"
#include "sender/capture/PortalCapture.h"
#include "sender/capture/QtCapture.h"
#include "sender/capture/x11/XcbConnection.h"

#include <QGuiApplication>

namespace orva::sender {

CaptureSessionFacts gatherCaptureSessionFacts(bool testCardAsked)
{
    CaptureSessionFacts facts;
    facts.testCardAsked = testCardAsked;
    facts.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    facts.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    facts.qtPlatform = QGuiApplication::platformName();
    if (!testCardAsked && !isWaylandSession(facts) && facts.qtPlatform == QLatin1String("xcb"))
        facts.x11Opens = bool(x11::XcbConnection::open(&facts.x11Problem));
    return facts;
}

bool desktopChoosesTargets(bool testCardAsked)
{
    return chooseCapture(gatherCaptureSessionFacts(testCardAsked)).choice == CaptureChoice::WaylandPortal;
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
    case CaptureChoice::TestCard:
        break;
    }
    return std::make_unique<PatternCapture>(testCardSize);
}

} // namespace orva::sender
