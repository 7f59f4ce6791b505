/*
 * Checks one uploaded preview in stages, cheapest first, and writes it to disk only when it has
 * passed them. The text length is limited before decoding, the base64 is decoded strictly, and the
 * picture's size is read from the JPEG header. prepare() has to succeed before the first save(),
 * because it creates the folder and makes its path absolute. The file counter and the queue of
 * kept paths are shared by the devices, so the limit on kept files covers them together.
 */
#include "tools/orva-dev-service/PreviewStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

namespace orva::devservice {

namespace {

// Previews are at most 640 x 360; a bit of slack tells a sloppy sender from a hostile one.
constexpr int MaxPreviewWidth = 640;
constexpr int MaxPreviewHeight = 360;

QString fileName(const QString &deviceId, int number)
{
    // Six digits with leading zeros keep names in order: number 7 of device "abc" becomes
    // abc-000007.jpg.
    return QStringLiteral("%1-%2.jpg").arg(deviceId).arg(number, 6, 10, QLatin1Char('0'));
}

} // namespace

PreviewStore::PreviewStore(QString directory)
    : m_directory(std::move(directory))
{
}

bool PreviewStore::prepare(QString *error)
{
    if (!QDir().mkpath(m_directory)) {
        *error = QStringLiteral("cannot create the preview folder %1").arg(m_directory);
        return false;
    }
    m_directory = QDir(m_directory).absolutePath();
    return true;
}

bool PreviewStore::save(const QString &deviceId, const QString &base64, Saved *saved, QString *error)
{
    // Four base64 characters carry three bytes, so 36864 bytes need 36864 / 3 * 4 = 49152
    // characters. Longer text is refused before memory is spent on decoding it.
    if (base64.size() > (MaxJpegBytes + 2) / 3 * 4) {
        *error = QStringLiteral("more than %1 bytes of JPEG").arg(MaxJpegBytes);
        return false;
    }
    // Strict decoding: a stray character fails the preview instead of being skipped. Empty text
    // decodes to nothing and is refused just below.
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        *error = QStringLiteral("the \"jpeg\" text is not base64");
        return false;
    }
    const QByteArray &jpeg = decoded.decoded;
    if (jpeg.size() > MaxJpegBytes) {
        *error = QStringLiteral("more than %1 bytes of JPEG").arg(MaxJpegBytes);
        return false;
    }
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size(); // from the header only; the picture is never decoded here
    if (!reader.canRead() || !size.isValid()) {
        *error = QStringLiteral("not a JPEG picture");
        return false;
    }
    if (size.width() > MaxPreviewWidth || size.height() > MaxPreviewHeight) {
        *error = QStringLiteral("%1x%2 is larger than %3x%4")
                     .arg(size.width())
                     .arg(size.height())
                     .arg(MaxPreviewWidth)
                     .arg(MaxPreviewHeight);
        return false;
    }

    const QString path = QDir(m_directory).filePath(fileName(deviceId, ++m_number));
    // QSaveFile puts the file in place only on commit(), so a failed write leaves no half picture
    // under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    m_kept.push_back(path);
    // The path is queued only after a successful write. The 501st one pushes the oldest file off
    // the disk.
    if (m_kept.size() > KeptFiles) {
        QFile::remove(m_kept.front());
        m_kept.pop_front();
    }
    *saved = Saved{path, size, jpeg.size()};
    return true;
}

} // namespace orva::devservice
