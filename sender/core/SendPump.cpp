#include "sender/core/SendPump.h"

#include "sender/core/FramePixels.h"
#include "sender/core/FrameTicker.h"
#include "sender/core/PumpPicture.h"
#include "sender/core/SenderCore.h"
#include "vamu/omt/OmtSender.h"

namespace orva::sender {

SendPump::SendPump(SenderCore *core, CaptureTarget target, int fps)
    : m_core(core)
    , m_target(std::move(target))
    , m_fps(fps)
{
}

void SendPump::start()
{
    m_ticker = new FrameTicker(m_fps, this);
    connect(m_ticker, &FrameTicker::due, this, &SendPump::tick);
    m_ticker->start();
}

void SendPump::stop()
{
    if (m_ticker)
        m_ticker->stop();
}

void SendPump::tick()
{
    const CapturedFrame frame = m_core->latestFrameCopy();
    if (!frame.hasPicture())
        return;
    // Nobody watching: no conversion, no scaling, no encoding.
    if (m_core->omtSender().videoSubscriberCount() <= 0)
        return;
    // The capture had nothing new: repeat the last encoding instead of making it again.
    const bool fullHd = m_core->fullHdForPump();
    const PictureKey key{frame.image.cacheKey(), frame.timestampNs, fullHd};
    if (key == m_lastPicture && m_core->omtSender().resendVideo(-1)) {
        m_core->notePictureSent(m_lastSentSize);
        return;
    }
    const std::optional<FramePixels> view = framePixels(frame);
    if (!view)
        return;
    const FramePixels picture = preparePumpPicture(*view, m_target, fullHd);
    if (!isSendable(picture))
        return;
    if (m_core->omtSender().sendVideo(picture.bits, picture.bytesPerLine, picture.width, picture.height, false, m_fps,
                                      1, -1)) {
        m_lastPicture = key;
        m_lastSentSize = QSize(picture.width, picture.height);
        m_core->notePictureSent(m_lastSentSize);
    }
}

} // namespace orva::sender
