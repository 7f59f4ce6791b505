#pragma once

#include "sender/capture/CaptureSource.h"

#include <QRect>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <xcb/xproto.h>

namespace vamu::platform {
class LoopbackCapture;
}

namespace orva::sender {

namespace x11 {
class XcbConnection;
}

// The real screen: a display, a region of one or a window of the X server, with the
// mouse cursor drawn in, grabbed at the stream's rate on a thread of its own, on the
// refresh of the monitor that shows it where the server tells it (x11::GrabPacer), and
// only when something changed; and, when asked, the sound the computer plays. A display is
// its RandR monitor, followed wherever it moves and at whatever size; a window is followed
// through renames. While either is out of sight nothing is grabbed (pictureIsStill) until
// it is back.
class QtCapture final : public CaptureSource
{
public:
    QtCapture();
    ~QtCapture() override;

    bool start(const CaptureTarget &target, int fps, bool audio, FrameCallback onFrame, AudioCallback onAudio,
               QString *error) override;
    void stop() override;
    QString note() const override;
    QString soundNote() const override;
    bool pictureIsStill() const override;
    StillCause stillCause() const override;
    std::optional<CaptureTarget> followedTarget() const override;
    bool capturesScreen() const override;
    void setFrameDemand(std::function<bool()> wanted) override;

    // How many shared-memory images a run may have out at once: the grab under way, the
    // latest-frame slot, the picture being encoded and a preview.
    static constexpr int kPoolBuffers = 4;

private:
    struct Grab
    {
        std::unique_ptr<x11::XcbConnection> connection;
        int screen = 0;
        CaptureTarget target;                  // with its monitor's name and place, or its window's title
        QRect area;                            // a display's rectangle on its root
        QRect watched;                         // the part of it that is sent
        xcb_window_t window = XCB_WINDOW_NONE; // or a window
        int fps = 0;
        FrameCallback onFrame;
        std::function<bool()> wanted;
    };
    class Worker;
    bool resolve(const CaptureTarget &target, Grab *grab, QString *error) const;
    bool resolveDisplay(const CaptureTarget &target, Grab *grab, QString *error) const;
    void startSound(AudioCallback onAudio);
    void run(Grab grab);
    bool waitUntil(qint64 deadlineNs);
    void setNote(const QString &text);
    // From the worker: what was chosen went out of sight (the note says so), or came back.
    void setStill(StillCause cause, const QString &note);
    void clearStill();
    void setFollowed(const CaptureTarget &target);

    std::function<bool()> m_wanted;
    std::unique_ptr<vamu::platform::LoopbackCapture> m_loopback;
    QString m_soundNote; // why m_loopback could not start
    std::thread m_worker;
    mutable std::mutex m_mutex; // guards the stop flag's wake-up and the note
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    QString m_note;
    bool m_still = false;
    StillCause m_stillCause = StillCause::SourceLost;
    std::optional<CaptureTarget> m_followed;
};

} // namespace orva::sender
