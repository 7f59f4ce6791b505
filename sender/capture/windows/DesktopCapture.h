#pragma once

#include "sender/capture/CaptureReport.h"
#include "sender/capture/CaptureSource.h"

#include <QRect>

#include <memory>
#include <thread>

namespace vamu::platform {
class LoopbackCapture;
}

namespace orva::sender {

// The real screen on Windows: a display or a region of one by desktop duplication (GDI
// where the desktop has none), or a window drawn through GDI, with the mouse cursor drawn
// in, at the stream's rate on absolute deadlines on a thread of its own; and, when asked,
// the sound the computer plays. A display is its monitor, followed wherever it moves and
// at whatever size; a window is followed through renames. While either is out of sight
// nothing is grabbed (pictureIsStill) until it is back.
class DesktopCapture final : public CaptureSource
{
public:
    DesktopCapture();
    ~DesktopCapture() override;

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

private:
    struct Plan
    {
        CaptureTarget target; // with its monitor's device name and place, or its window's title
        QRect area;           // a display's rectangle on the desktop
        quintptr window = 0;  // or a window (HWND)
        int fps = 0;
        FrameCallback onFrame;
        std::function<bool()> wanted;
    };
    class Worker;
    bool resolve(const CaptureTarget &target, Plan *plan, QString *error) const;
    void run(Plan plan);
    // Waits until `deadlineNs` on the capture clock; false once stop() asks to end.
    bool waitUntil(qint64 deadlineNs);

    std::function<bool()> m_wanted;
    std::unique_ptr<vamu::platform::LoopbackCapture> m_loopback;
    QString m_soundNote;
    std::thread m_worker;
    void *m_stopEvent = nullptr; // manual-reset event, set by stop()
    void *m_timer = nullptr;     // the worker's waitable timer
    bool m_coarseTimer = false;  // the timer needed the system's 1 ms timer resolution
    CaptureReport m_report;
};

} // namespace orva::sender
