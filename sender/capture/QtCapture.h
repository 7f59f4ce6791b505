#pragma once

#include "sender/capture/CaptureReport.h"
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
    QString note() const override { return m_report.note(); }
    QString soundNote() const override;
    bool pictureIsStill() const override { return m_report.pictureIsStill(); }
    StillCause stillCause() const override { return m_report.stillCause(); }
    std::optional<CaptureTarget> followedTarget() const override { return m_report.followedTarget(); }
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

    std::function<bool()> m_wanted;
    std::unique_ptr<vamu::platform::LoopbackCapture> m_loopback;
    QString m_soundNote; // why m_loopback could not start
    std::thread m_worker;
    mutable std::mutex m_mutex; // guards the stop flag's wake-up
    std::condition_variable m_wake;
    bool m_stopRequested = false;
    CaptureReport m_report;
};

} // namespace orva::sender
