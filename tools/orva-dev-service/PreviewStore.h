#pragma once

#include <QHash>
#include <QSize>
#include <QString>

namespace orva::devservice {

// Keeps the previews devices upload as JPEG files, the newest few of each device.
class PreviewStore
{
public:
    static constexpr qsizetype MaxJpegBytes = 36864;
    static constexpr int KeptPerDevice = 50;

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
    QHash<QString, int> m_counts;
};

} // namespace orva::devservice
