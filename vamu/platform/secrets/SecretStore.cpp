#include "vamu/platform/secrets/SecretStore.h"

#include "vamu/platform/secrets/SecretProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace vamu::platform {

namespace {

// Fixed for every secret and every version: files written with another prefix cannot
// be opened. The secret's name follows it, so a renamed file does not open either.
constexpr char kEntropyPrefix[] = "ORVA-secret-v1:";
static_assert(sizeof kEntropyPrefix - 1 == 15);
constexpr char kDescription[] = "ORVA";
constexpr char kSuffix[] = ".dpapi";
// A secret is a few hundred bytes; anything far larger is not ours.
constexpr qint64 kMaxBlobBytes = 1 << 20;

QByteArray entropyFor(const QString &name)
{
    return QByteArray(kEntropyPrefix) + name.toLatin1();
}

QString secretPath(const QString &directory, const QString &name)
{
    return QDir(directory).filePath(name + QLatin1String(kSuffix));
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QString secretsDirectory(const QString &configured)
{
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/secrets");
}

bool isValidSecretName(const QString &name)
{
    // Anchored as a whole: "^…$" alone would also accept a name ending in a line feed.
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9][a-z0-9-]{0,63}")));
    return rule.match(name).hasMatch();
}

QByteArray readSecret(const QString &directory, const QString &name)
{
    if (!isValidSecretName(name))
        return {};
    QFile file(secretPath(directory, name));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxBlobBytes)
        return {};
    const QByteArray blob = file.read(kMaxBlobBytes + 1);
    if (blob.size() > kMaxBlobBytes)
        return {};
    std::optional<QByteArray> plaintext = unprotectData(blob, QLatin1String(kDescription), entropyFor(name),
                                                        currentKeySite());
    return plaintext ? *plaintext : QByteArray();
}

bool writeSecret(const QString &directory, const QString &name, const QByteArray &plaintext, QString *error)
{
    if (!isValidSecretName(name)) {
        setError(error, QStringLiteral("invalid secret name"));
        return false;
    }
    const std::optional<QByteArray> blob = protectData(plaintext, QLatin1String(kDescription), entropyFor(name),
                                                       currentKeySite());
    if (!blob) {
        setError(error, QStringLiteral("cannot protect the secret"));
        return false;
    }
    const QString path = secretPath(directory, name);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("cannot create %1").arg(folder));
        return false;
    }
    // Unbuffered, so a short write (a full disk, a size limit) shows in write()'s count
    // instead of vanishing in a buffered flush that still lets the commit go through.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        setError(error, file.errorString());
        return false;
    }
    if (file.write(*blob) != blob->size()) {
        setError(error, file.error() != QFileDevice::NoError ? file.errorString()
                                                             : QStringLiteral("short write to %1").arg(path));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool removeSecret(const QString &directory, const QString &name)
{
    if (!isValidSecretName(name))
        return false;
    const QString path = secretPath(directory, name);
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

} // namespace vamu::platform
