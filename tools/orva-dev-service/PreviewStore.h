#pragma once

#include <QSize>
#include <QString>

#include <deque>

namespace orva::devservice {

// Keeps the previews devices upload as JPEG files, the newest few hundred of them, so a
// device that keeps sending (or pairs again and again) cannot fill the disk.
class PreviewStore
{
public:
    static constexpr qsizetype MaxJpegBytes = 36864;
    static constexpr size_t KeptFiles = 500;

    explicit PreviewStore(QString directory);

    bool prepare(QString *error);
    QString directory() const { return m_directory; }

    struct Saved
    {
        QString path;
        QSize size;
        qsizetype bytes = 0;
    };
    // Checks and saves one preview's base64 text; false with the reason when it is refused.
    bool save(const QString &deviceId, const QString &base64, Saved *saved, QString *error);

private:
    QString m_directory;
    int m_number = 0;
    std::deque<QString> m_kept;
};

} // namespace orva::devservice
