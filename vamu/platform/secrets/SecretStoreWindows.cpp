#include "vamu/platform/secrets/SecretStore.h"

#include "vamu/platform/secrets/SecretNames.h"
#include "vamu/platform/secrets/SecretProtectionWindows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vamu::platform {

namespace {

// A secret is a few hundred bytes; anything far larger is not ours.
constexpr qint64 kMaxBlobBytes = 1 << 20;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

// The user's profile folder is closed to other users already, and DPAPI binds every blob
// to this user: the file itself needs no access rules of its own.
QByteArray readSecret(const QString &directory, const QString &name, QString *refusal)
{
    if (!isValidSecretName(name))
        return {};
    const QString path = secretFilePath(directory, name);
    QString why;
    QByteArray plaintext;
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        if (QFileInfo::exists(path))
            why = QStringLiteral("%1 is not a regular file").arg(path);
    } else if (file.size() > kMaxBlobBytes) {
        why = QStringLiteral("%1 is too large to be a secret").arg(path);
    } else if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("%1: %2").arg(path, file.errorString());
    } else {
        const QByteArray blob = file.read(kMaxBlobBytes);
        if (blob.isEmpty()) {
            why = QStringLiteral("%1 is empty").arg(path);
        } else if (auto opened = unprotectWithDpapi(blob, QLatin1String(kSecretDescription), secretEntropy(name),
                                                    &why)) {
            plaintext = *opened;
            wipe(*opened);
        } else {
            why = QStringLiteral("%1: %2").arg(path, why);
        }
    }
    if (refusal)
        *refusal = why;
    return plaintext;
}

bool writeSecret(const QString &directory, const QString &name, const QByteArray &plaintext, QString *error)
{
    if (!isValidSecretName(name)) {
        setError(error, QStringLiteral("invalid secret name"));
        return false;
    }
    QString why;
    const std::optional<QByteArray> blob = protectWithDpapi(plaintext, QLatin1String(kSecretDescription),
                                                            secretEntropy(name), &why);
    if (!blob) {
        setError(error, QStringLiteral("cannot protect the secret (%1)").arg(why));
        return false;
    }
    const QString path = secretFilePath(directory, name);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        setError(error, QStringLiteral("cannot create %1").arg(folder));
        return false;
    }
    // Committed by a rename over the old file: a reader sees the old blob or the new one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*blob) != blob->size() || !file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool removeSecret(const QString &directory, const QString &name)
{
    if (!isValidSecretName(name))
        return false;
    const QString path = secretFilePath(directory, name);
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

} // namespace vamu::platform
