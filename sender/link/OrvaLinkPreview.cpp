// Small JPEG previews while the mixer looks at the device list.
#include "sender/link/OrvaLink.h"

#include "sender/core/SenderCore.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>

namespace orva::sender {

namespace {
// In base64 this limit becomes 49152 characters of text (36864 / 3 * 4), plus the JSON around it.
constexpr qint64 kMaxJpegBytes = 36864;
constexpr int kFirstPreviewDelayMs = 800;
// Whatever the relay asks and however often: never more than one preview a second.
constexpr qint64 kMinPreviewGapMs = 950;
constexpr int kJpegQualities[] = {70, 50, 30};
} // namespace

void OrvaLink::setWatch(bool on, int everySeconds, QSize size)
{
    const bool active = on && isPaired() && m_socket;
    // The size is kept even when the watch is off; 100000 x 0 becomes 640 x 36.
    m_previewSize = QSize(std::clamp(size.width(), 64, 640), std::clamp(size.height(), 36, 360));
    if (active) {
        if (m_core)
            m_core->setPreviewWanted(true);
        // A repeated watch keeps the running cadence; only a new one restarts it.
        const int intervalMs = std::clamp(everySeconds, 1, 30) * 1000;
        if (!m_previewTimer.isActive() || m_previewTimer.interval() != intervalMs)
            m_previewTimer.start(intervalMs);
        // m_watching still holds the old value here, so a repeated watch does not bring another
        // early preview.
        if (!m_watching)
            m_firstPreviewTimer.start(kFirstPreviewDelayMs);
    } else {
        if (m_core)
            m_core->setPreviewWanted(false);
        m_previewTimer.stop();
        m_firstPreviewTimer.stop();
    }
    if (active != m_watching) {
        m_watching = active;
        emit changed();
    }
}

void OrvaLink::sendPreview()
{
    if (!m_watching || !m_socket || m_state != Online || !m_core)
        return;
    // The clock is invalid until a first preview has gone out, so that one is not held back.
    if (m_sincePreview.isValid() && m_sincePreview.elapsed() < kMinPreviewGapMs)
        return;
    const QImage image = m_core->previewImage(m_previewSize);
    if (image.isNull())
        return;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    // Tries the best quality first and stops at the first result that fits; if quality 30 is still
    // too large, this preview is skipped.
    for (int quality : kJpegQualities) {
        jpeg.clear();
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!rgb.save(&buffer, "JPEG", quality))
            return;
        if (jpeg.size() <= kMaxJpegBytes)
            break;
    }
    if (jpeg.size() > kMaxJpegBytes)
        return;
    // Started after the early returns, so a skipped preview does not use up the gap.
    m_sincePreview.start();
    send(QJsonObject{{QStringLiteral("t"), QStringLiteral("preview")},
                     {QStringLiteral("jpeg"), QString::fromLatin1(jpeg.toBase64())}});
}

} // namespace orva::sender
