/*
 * Two triggers, the ticker's deadlines and the capture's notifications, lead through StreamSlots
 * to send(). Both compare the latest frame's key with m_lastPicture, which changes only after a
 * successful encode, so a picture that failed to go out still counts as new. Apart from the atomic
 * flag, the pump's own state has no lock and relies on staying on the pump thread.
 */
#include "sender/core/SendPump.h"

#include "sender/core/FramePixels.h"
#include "sender/core/FrameTicker.h"
#include "sender/core/PumpPicture.h"
#include "sender/core/SenderCore.h"
#include "vamu/omt/OmtSender.h"

#include <algorithm>

namespace orva::sender {

namespace {
constexpr qint64 kTicksPerSecond = 10'000'000;
}

SendPump::SendPump(SenderCore *core, CaptureTarget target, int fps)
    : m_core(core)
    , m_target(std::move(target))
    , m_fps(std::max(fps, 1))
    , m_slots(m_fps)
    , m_aligner(m_fps)
{
}

void SendPump::start()
{
    // Created here, not in the constructor, so the ticker and its timer belong to the pump thread.
    m_ticker = new FrameTicker(m_fps, this);
    connect(m_ticker, &FrameTicker::due, this, &SendPump::onDeadline);
    m_startTicks = m_core->omtSender().streamTicks();
    m_ticker->start();
    // A picture may have come before the pump ran.
    onPicture();
}

void SendPump::stop()
{
    if (m_ticker)
        m_ticker->stop();
}

void SendPump::notifyPicture()
{
    // Only the call that turns the flag from false to true queues onPicture(), so a burst leaves
    // one event waiting.
    if (!m_picturePending.exchange(true))
        QMetaObject::invokeMethod(this, &SendPump::onPicture, Qt::QueuedConnection);
}

SendPump::PictureKey SendPump::keyOf(const CapturedFrame &frame) const
{
    // With the Full HD setting in the key, switching it makes an unchanged picture count as new.
    return {frame.image.cacheKey(), frame.timestampNs, m_core->fullHdForPump()};
}

void SendPump::onDeadline(qint64 index)
{
    const CapturedFrame frame = m_core->latestFrameCopy();
    const bool fresh = frame.hasPicture() && keyOf(frame) != m_lastPicture;
    send(m_slots.deadline(index, m_ticker->nowNs(), fresh), frame);
}

void SendPump::onPicture()
{
    // Cleared before the frame is copied: a picture arriving after the copy then queues another
    // call instead of being lost.
    m_picturePending = false;
    const CapturedFrame frame = m_core->latestFrameCopy();
    if (!frame.hasPicture() || keyOf(frame) == m_lastPicture)
        return;
    if (m_ticker) {
        // Keep the deadlines away from the capture's cadence, where its jitter would decide.
        if (const qint64 shift = m_aligner.pictureArrived(m_ticker->sinceDeadlineNs()))
            m_ticker->moveDeadlines(shift);
    }
    send(m_slots.pictureArrived(m_ticker ? m_ticker->nowNs() : 0), frame);
}

// At 60 fps, interval 90 starts 10,000,000 + 30 * 10,000,000 / 60 = 15,000,000 ticks after
// m_startTicks.
qint64 SendPump::intervalTicks(qint64 interval) const
{
    // Whole seconds and the remainder apart: exact, without rounding that adds up.
    return m_startTicks + interval / m_fps * kTicksPerSecond + interval % m_fps * kTicksPerSecond / m_fps;
}

void SendPump::send(StreamSlots::Decision decision, const CapturedFrame &frame)
{
    if (decision.send == StreamSlots::Send::Nothing || !frame.hasPicture())
        return;
    // Nobody watching: no conversion, no scaling, no encoding.
    vamu::omt::OmtSender &omt = m_core->omtSender();
    if (omt.videoSubscriberCount() <= 0)
        return;
    const qint64 stamp = intervalTicks(decision.interval);
    // If resendVideo() fails, the unchanged picture falls through and is encoded again.
    const PictureKey key = keyOf(frame);
    // Nothing new: repeat the last encoding instead of making it again.
    if (key == m_lastPicture && omt.resendVideo(stamp)) {
        m_core->notePictureSent(m_lastSentSize);
        return;
    }
    const std::optional<FramePixels> view = framePixels(frame);
    if (!view)
        return;
    // Takes the setting from the key rather than asking the core again, so the key stored below
    // matches what was encoded.
    const FramePixels picture = preparePumpPicture(*view, m_target, key.fullHd);
    if (!isSendable(picture))
        return;
    if (omt.sendVideo(picture.bits, picture.bytesPerLine, picture.width, picture.height, false, m_fps, 1, stamp)) {
        m_lastPicture = key;
        m_lastSentSize = QSize(picture.width, picture.height);
        m_core->notePictureSent(m_lastSentSize);
    }
}

} // namespace orva::sender
