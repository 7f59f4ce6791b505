#pragma once

#include "sender/capture/CaptureSource.h"

#include <QSize>
#include <QString>

#include <memory>

namespace orva::sender {

enum class CaptureChoice { TestCard, X11, WaylandPortal };

// What the choice of capture depends on, gathered once at start.
struct CaptureSessionFacts
{
    bool testCardAsked = false; // --fake-capture
    QString qtPlatform;         // the Qt platform plug-in in use ("xcb", "wayland", ...)
    bool x11Opens = false;      // an X display answers (only asked on xcb)
    QString x11Problem;         // why not, when it does not
    QString waylandDisplay;     // WAYLAND_DISPLAY
    QString sessionType;        // XDG_SESSION_TYPE
};

struct CaptureDecision
{
    CaptureChoice choice = CaptureChoice::TestCard;
    QString reason; // one line for the log
};

// A Wayland display, or a session that says it is one. There an X11 grab sees only the X
// clients (or nothing), so the desktop's screen-cast portal captures.
bool isWaylandSession(const CaptureSessionFacts &facts);

// Pure: which source the facts call for, and why.
CaptureDecision chooseCapture(const CaptureSessionFacts &facts);

// Looks at the running application (after QApplication exists).
CaptureSessionFacts gatherCaptureSessionFacts(bool testCardAsked);

// Whether the source this session would get lets the desktop's own dialog choose what is
// sent (the screen-cast portal), so that no target of ours names it.
bool desktopChoosesTargets(bool testCardAsked);

// The source the program runs with; logs the choice and its reason.
std::unique_ptr<CaptureSource> loadCaptureSource(bool testCardAsked, QSize testCardSize);

} // namespace orva::sender
