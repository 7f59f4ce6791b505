#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace vamu::platform {

// ExcludeProcessTree captures everything the computer plays except the given process
// tree; IncludeProcessTree only that tree.
enum class LoopbackMode : int { ExcludeProcessTree = 0, IncludeProcessTree = 1 };

// Interleaved stereo 32-bit float at 48000 Hz: `frames` x 2 values, valid during the call
// only. Runs on the capture's own thread.
using LoopbackCallback = std::function<void(const float *samples, int frames)>;

// The sound the computer plays, captured on a thread of its own.
class LoopbackCapture
{
public:
    virtual ~LoopbackCapture() = default;

    // Stops a running capture first. Waits at most 6 s for the sound server; on failure
    // says why in *error (when given) and leaves the object idle.
    virtual bool start(LoopbackMode mode, quint32 processId, LoopbackCallback callback, QString *error) = 0;
    // Ends the capture and waits for its thread; harmless when idle.
    virtual void stop() = 0;
    // The last problem seen while capturing; empty when there is none.
    virtual QString note() const = 0;

protected:
    LoopbackCapture() = default;
    LoopbackCapture(const LoopbackCapture &) = delete;
    LoopbackCapture &operator=(const LoopbackCapture &) = delete;
};

// A capture when a sound server answers, else none.
std::unique_ptr<LoopbackCapture> createLoopbackCapture();
// What the capture records; when none can be made, why sound is missing.
QString loopbackDescription();

} // namespace vamu::platform
