#pragma once

#include "sender/capture/CaptureTypes.h"
#include "sender/core/CadenceAligner.h"
#include "sender/core/StreamSlots.h"

#include <QObject>
#include <QSize>

#include <atomic>

namespace orva::sender {

class FrameTicker;
class SenderCore;

// Lives on the "sender pump" thread and sends one picture per frame interval: a new picture
// from the capture goes out as soon as it comes, and the deadlines (FrameTicker, which keep
// the declared frame rate exactly) see to it that every interval carries one (StreamSlots).
// The picture is cropped and scaled here and handed to the OMT sender, stamped with its
// interval's start; the last picture is sent again without encoding while nothing new comes.
class SendPump : public QObject
{
    Q_OBJECT
public:
    // `target` and `fps` are fixed for the pump's life: changing them restarts the stream.
    SendPump(SenderCore *core, CaptureTarget target, int fps);

    // Both run on the pump thread.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

    // From any thread: the capture handed the core a new picture. Several calls before the
    // pump gets to it are one.
    void notifyPicture();

private:
    void onDeadline(qint64 index);
    void onPicture();
    void send(StreamSlots::Decision decision, const CapturedFrame &frame);
    qint64 intervalTicks(qint64 interval) const;

    SenderCore *const m_core;
    const CaptureTarget m_target;
    const int m_fps;
    FrameTicker *m_ticker = nullptr;
    StreamSlots m_slots;
    CadenceAligner m_aligner;
    qint64 m_startTicks = 0; // the first interval's start on the wire's clock
    std::atomic<bool> m_picturePending{false};
    // Which picture was encoded last, to know when the capture delivered nothing new.
    struct PictureKey
    {
        qint64 image = 0;
        qint64 timestampNs = 0;
        bool fullHd = false;
        bool operator==(const PictureKey &) const = default;
    };
    PictureKey keyOf(const CapturedFrame &frame) const;
    PictureKey m_lastPicture;
    QSize m_lastSentSize;
};

} // namespace orva::sender
