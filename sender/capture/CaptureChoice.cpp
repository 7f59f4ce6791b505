/*
 * Picks a capture backend from a snapshot of the session's environment variables, testing them in
 * a fixed order and giving with each result the reason that decided it.
 */
#include "sender/capture/CaptureChoice.h"

namespace orva::sender {

SessionEnvironment SessionEnvironment::fromProcess()
{
    return {qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("XDG_SESSION_TYPE"),
            qEnvironmentVariable("DISPLAY")};
}

bool isWaylandSession(const SessionEnvironment &session)
{
    return !session.waylandDisplay.isEmpty() || session.sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

CaptureChoice chooseCapture(const SessionEnvironment &session, bool fakeCapture)
{
    if (fakeCapture)
        return {CaptureBackend::TestCard, QStringLiteral("--fake-capture asks for it")};
    // Tested ahead of isWaylandSession, which accepts this case too, so that the reason names the
    // variable that decided. With WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 both set, the portal is
    // chosen.
    if (!session.waylandDisplay.isEmpty())
        return {CaptureBackend::WaylandPortal, QStringLiteral("Wayland session (WAYLAND_DISPLAY=%1)").arg(session.waylandDisplay)};
    if (isWaylandSession(session))
        return {CaptureBackend::WaylandPortal, QStringLiteral("Wayland session (XDG_SESSION_TYPE=%1)").arg(session.sessionType)};
    if (!session.x11Display.isEmpty())
        return {CaptureBackend::X11, QStringLiteral("X11 session (DISPLAY=%1)").arg(session.x11Display)};
    return {CaptureBackend::TestCard, QStringLiteral("no display: neither WAYLAND_DISPLAY nor DISPLAY is set")};
}

const char *captureBackendName(CaptureBackend backend)
{
    switch (backend) {
    case CaptureBackend::TestCard:
        return "test card";
    case CaptureBackend::X11:
        return "X11 (XCB)";
    case CaptureBackend::WaylandPortal:
        return "screen-cast portal (PipeWire)";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

} // namespace orva::sender
