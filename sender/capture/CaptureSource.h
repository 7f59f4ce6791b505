#pragma once

#include "sender/capture/CaptureTypes.h"

#include <functional>
#include <optional>

namespace orva::sender {

// Why the picture is a still (CaptureSource::pictureIsStill).
enum class StillCause {
    SourceLost,     // the platform's capture broke (note() says how)
    MonitorRemoved, // the target's monitor is no longer connected
    WindowClosed,   // the target's window was closed
};

// Anything that produces pictures (and maybe sound) for sending. Driven from the GUI
// thread only; the callbacks run on the source's own threads.
class CaptureSource
{
public:
    virtual ~CaptureSource() = default;

    // Starts from the stopped state (a running source is stopped first). `fps` is a wish:
    // sources that cannot pace themselves deliver as fast as the platform does. When sound
    // is asked for but cannot be had, start still succeeds and soundNote() says why.
    virtual bool start(const CaptureTarget &target, int fps, bool audio, FrameCallback onFrame, AudioCallback onAudio,
                       QString *error) = 0;
    // After this returns, no callback of the previous start runs any more.
    virtual void stop() = 0;
    // The last problem with the picture worth showing next to the status; empty when there
    // is none.
    virtual QString note() const = 0;
    // Why the computer's sound asked for at start is missing (the picture goes on without
    // it); empty when it comes. Sources that never carry the computer's sound have none.
    virtual QString soundNote() const { return {}; }
    // True while what was chosen cannot be seen (its monitor removed, its window closed,
    // its stream broken): the last picture keeps going out as a still so receivers keep a
    // steady source, and note() says why. Clears by itself once pictures come again.
    virtual bool pictureIsStill() const { return false; }
    // What made the picture a still, while pictureIsStill() says it is one.
    virtual StillCause stillCause() const { return StillCause::SourceLost; }
    // The target as the running capture follows it, when that differs from the one it was
    // started with: a window's new title, a monitor's new place or its remembered identity.
    // The next start should look for this one. None when nothing changed or nothing runs.
    virtual std::optional<CaptureTarget> followedTarget() const { return std::nullopt; }
    // True when the pictures are the real screen (and may need the user's permission).
    virtual bool capturesScreen() const = 0;
    // True when the desktop's own dialog chooses the screen or window (a screen-sharing portal)
    // rather than the program's target list.
    virtual bool desktopChoosesTarget() const { return false; }
    // Asked (on the source's thread) before each picture: while it says no, a source that
    // can pause its work skips it. Empty means always. Takes effect at the next start.
    virtual void setFrameDemand(std::function<bool()> wanted) { (void)wanted; }

protected:
    CaptureSource() = default;
    CaptureSource(const CaptureSource &) = delete;
    CaptureSource &operator=(const CaptureSource &) = delete;
};

} // namespace orva::sender
