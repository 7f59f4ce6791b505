/*
 * Implements the hand-driven capture source: start() stores the frame callback, push() calls it on
 * the test's thread, and stop() drops it.
 */
#include "ScriptedCapture.h"

#include "sender/core/SenderSettings.h"

using namespace orva::sender;

bool ScriptedCapture::start(const CaptureTarget &target, int fps, bool audio, FrameCallback onFrame, AudioCallback,
                            QString *error)
{
    stop();
    starts.append({targetToString(target), fps, audio});
    // The failure text is used up by one start, which is still recorded in starts.
    if (!failNextStart.isEmpty()) {
        if (error)
            *error = failNextStart;
        failNextStart.clear();
        return false;
    }
    std::lock_guard guard(m_lock);
    m_onFrame = std::move(onFrame);
    running = true;
    return true;
}

void ScriptedCapture::stop()
{
    std::lock_guard guard(m_lock);
    if (running)
        ++stops;
    running = false;
    m_onFrame = nullptr;
}

void ScriptedCapture::push(const QImage &image)
{
    // The lock is held during the callback, so stop() cannot return while a picture is being
    // delivered, and the callback must not call stop() itself.
    std::lock_guard guard(m_lock);
    if (m_onFrame)
        m_onFrame(CapturedFrame{image, 0});
}
