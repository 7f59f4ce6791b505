#pragma once

#include <QString>

namespace orva::sender {

// Which capture source a start of the program uses.
enum class CaptureBackend { TestCard, X11, WaylandPortal };

// What the choice depends on: the session's display variables.
struct SessionEnvironment
{
    QString waylandDisplay; // WAYLAND_DISPLAY
    QString sessionType;    // XDG_SESSION_TYPE
    QString x11Display;     // DISPLAY

    static SessionEnvironment fromProcess();
};

struct CaptureChoice
{
    CaptureBackend backend = CaptureBackend::TestCard;
    QString reason; // for the log
};

// A Wayland session: a Wayland display, or a session that says it is one. There an X11
// grab sees only X clients (or nothing), so the desktop's screen-cast portal captures.
bool isWaylandSession(const SessionEnvironment &session);

// --fake-capture wins; then a Wayland session takes the portal, an X11 session XCB, and
// without any display the test card keeps the program useful.
CaptureChoice chooseCapture(const SessionEnvironment &session, bool fakeCapture);

const char *captureBackendName(CaptureBackend backend);

} // namespace orva::sender
