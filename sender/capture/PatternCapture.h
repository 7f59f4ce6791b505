#pragma once

#include "sender/capture/CaptureSource.h"

#include <QSize>

#include <atomic>
#include <thread>

namespace orva::sender {

// The test card: colour bars, a square that moves every frame and the frame number as
// sixteen black-and-white blocks, at the asked frame rate, with a steady 440 Hz tone.
// One worker thread paces itself on the capture clock.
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

    const QSize m_size;
    std::atomic<bool> m_running{false};
    std::thread m_worker;
};

} // namespace orva::sender
