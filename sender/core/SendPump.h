#pragma once

#include "sender/capture/CaptureTypes.h"

#include <QObject>
#include <QSize>

namespace orva::sender {

class FrameTicker;
class SenderCore;

// Lives on the "sender pump" thread: once per frame interval (on deadlines that keep the
// declared frame rate exactly, FrameTicker) it takes the latest picture from the core, crops
// and scales it and hands it to the OMT sender. The same picture is sent again when the
// capture is slower than the pump.
class SendPump : public QObject
{
    Q_OBJECT
public:
    // `target` and `fps` are fixed for the pump's life: changing them restarts the stream.
    SendPump(SenderCore *core, CaptureTarget target, int fps);

    // Both run on the pump thread.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

    void tick();

private:
    SenderCore *const m_core;
    const CaptureTarget m_target;
    const int m_fps;
    FrameTicker *m_ticker = nullptr;
    // Which picture was encoded last, to know when the capture delivered nothing new.
    struct PictureKey
    {
        qint64 image = 0;
        qint64 timestampNs = 0;
        bool fullHd = false;
        bool operator==(const PictureKey &) const = default;
    };
    PictureKey m_lastPicture;
    QSize m_lastSentSize;
};

} // namespace orva::sender
