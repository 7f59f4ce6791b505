#pragma once

#include "sender/capture/CaptureSource.h"

#include <QList>

#include <mutex>

// A capture source the test drives by hand: it records every start, can be told to fail
// the next one, and delivers a picture only when the test pushes one.
class ScriptedCapture final : public orva::sender::CaptureSource
{
public:
    struct Start
    {
        QString target;
        int fps = 0;
        bool audio = false;
    };

    bool start(const orva::sender::CaptureTarget &target, int fps, bool audio, orva::sender::FrameCallback onFrame,
               orva::sender::AudioCallback onAudio, QString *error) override;
    void stop() override;
    QString note() const override { return noteText; }
    QString soundNote() const override { return soundNoteText; }
    bool pictureIsStill() const override { return still; }
    orva::sender::StillCause stillCause() const override { return cause; }
    std::optional<orva::sender::CaptureTarget> followedTarget() const override { return followed; }
    bool capturesScreen() const override { return true; }

    // Hands a picture to the current frame callback, as a capture thread would.
    void push(const QImage &image);

    QList<Start> starts;
    int stops = 0;
    bool running = false;
    QString failNextStart; // non-empty: the next start fails with this text
    QString noteText;
    QString soundNoteText;
    bool still = false;
    orva::sender::StillCause cause = orva::sender::StillCause::SourceLost;
    std::optional<orva::sender::CaptureTarget> followed;

private:
    std::mutex m_lock;
    orva::sender::FrameCallback m_onFrame;
};
