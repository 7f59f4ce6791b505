#pragma once

#include <QtGlobal>

namespace vamu::omt {

struct OmtSenderStats
{
    // Frames that reached at least one receiver.
    qint64 videoFrames = 0;
    qint64 audioFrames = 0;
    // Frames held back from a backed-up receiver, once per receiver and frame.
    qint64 droppedFrames = 0;
    // Bytes written to all receivers together, frame headers included.
    qint64 bytesSent = 0;
    // Pictures encoded; a picture sent again unchanged is not encoded again.
    qint64 videoEncodes = 0;
    // Duration of the last successful encoding.
    double encodeMs = 0.0;
    // Size of the last full video frame built, header included.
    qint32 lastVideoFrameBytes = 0;
};

} // namespace vamu::omt
