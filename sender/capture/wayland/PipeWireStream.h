#pragma once

#include "sender/capture/CaptureTypes.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace orva::sender::wayland {

// Takes the pictures of one screen-cast node over a PipeWire connection the portal opened.
// Runs on PipeWire's own thread; every new picture goes to the frame callback there as an
// `image`. The desktop sends a picture only when the screen changed, so none come while it
// stands still.
//
// Pictures in shared memory (MemFd) are handed over without a copy: the image keeps its
// own mapping of the buffer, and the buffer goes back to the desktop only when the last
// copy of the image is gone, so its pixels cannot change under a reader. When keeping one
// more buffer would leave the desktop none to draw into, the picture is copied instead, as
// are pictures in stream-owned memory (MemPtr) and DMA-BUF pictures.
class PipeWireStream
{
public:
    using ErrorCallback = std::function<void(const QString &reason)>;

    PipeWireStream();
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream &) = delete;
    PipeWireStream &operator=(const PipeWireStream &) = delete;

    // The picture rate to ask the desktop for (30 unless set); takes effect at the next start.
    void setFrameRate(int fps) { m_frameRate = fps; }
    // Takes `remoteFd` in every case. `onError` runs on PipeWire's thread when the stream
    // breaks, the media server lets go of it or the desktop removes its node (it may run
    // more than once for one loss).
    bool start(int remoteFd, quint32 nodeId, FrameCallback onFrame, ErrorCallback onError, QString *error);
    // After this returns no callback runs any more. Images handed out stay readable.
    void stop();

    struct Counters
    {
        quint64 frames = 0; // handed to the callback
        quint64 copied = 0; // of those, copied out of the buffer
    };
    Counters counters() const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    int m_frameRate = 30;
    std::atomic<quint64> m_frames{0};
    std::atomic<quint64> m_copied{0};
};

} // namespace orva::sender::wayland
