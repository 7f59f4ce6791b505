#pragma once

#include "sender/capture/CaptureSource.h"

#include <QString>

#include <mutex>
#include <optional>

namespace orva::sender {

// What a screen capture's worker tells the GUI thread about its picture: the note, whether
// the picture is a still and why, and the target as it is followed. Written by the worker,
// read by the status; guarded by its own lock.
class CaptureReport
{
public:
    QString note() const;
    bool pictureIsStill() const;
    StillCause stillCause() const;
    std::optional<CaptureTarget> followedTarget() const;

    // A new start: no problem of the last run; `followed` when the target as resolved says
    // more than the one asked for (a monitor it did not remember yet).
    void restart(std::optional<CaptureTarget> followed);
    void setNote(const QString &text);
    // What was chosen went out of sight (the note says so), or came back.
    void setStill(StillCause cause, const QString &note);
    void clearStill();
    // Stopped: nothing is being sent, so nothing is a still; the note stays for the status.
    void stopped();
    void setFollowed(const CaptureTarget &target);

private:
    mutable std::mutex m_mutex;
    QString m_note;
    bool m_still = false;
    StillCause m_stillCause = StillCause::SourceLost;
    std::optional<CaptureTarget> m_followed;
};

} // namespace orva::sender
