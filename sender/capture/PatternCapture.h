#pragma once

#include "sender/capture/CaptureSource.h"

#include <QSize>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace orva::sender {

// The test card: colour bars, a square that moves every frame and the frame number as
// sixteen black-and-white blocks, at the asked frame rate, with a steady 440 Hz tone.
// One worker thread paces itself on absolute deadlines of the capture clock
// (FrameDeadlines) and stamps each picture with its deadline, so the stamps keep exactly
// the asked rate however late the thread wakes.
class PatternCapture final : public CaptureSource
{
public:
    explicit PatternCapture(QSize size);
    ~PatternCapture() override;

    bool start(const CaptureTarget &target, int fps, bool audio, FrameCallback onFrame, AudioCallback onAudio,
               QString *error) override;
    void stop() override;
    QString note() const override;
    bool capturesScreen() const override;

    // The card for frame number `frameNumber` (only its low 16 bits are drawn).
    static QImage drawCard(QSize size, quint64 frameNumber);

    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kBlockFrames = 480;
    // The tone's value at sample `index` of the run.
    static float toneSample(qint64 index);

private:
    struct WorkerContext
    {
        int fps = 0;
        bool audio = false;
        FrameCallback onFrame;
        AudioCallback onAudio;
    };
    void run(WorkerContext context);
    // Sleeps until `deadlineNs` of the capture clock or until stopped; false once stopped.
    bool sleepUntil(qint64 deadlineNs);

    const QSize m_size;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false; // guarded by m_mutex
    std::thread m_worker;
};

} // namespace orva::sender
