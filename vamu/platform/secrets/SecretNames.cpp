#include "vamu/platform/secrets/SecretNames.h"

#include "vamu/platform/secrets/SecretStore.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vamu::platform {

namespace {

// Fixed for every secret and every version: files written with another prefix cannot
// be opened. The secret's name follows it, so a renamed file does not open either.
constexpr char kEntropyPrefix[] = "ORVA-secret-v1:";
static_assert(sizeof kEntropyPrefix - 1 == 15);
constexpr char kSuffix[] = ".dpapi";

} // namespace

QByteArray secretEntropy(const QString &name)
{
    return QByteArray(kEntropyPrefix) + name.toLatin1();
}

QString secretFilePath(const QString &directory, const QString &name)
{
    return QDir(directory).filePath(name + QLatin1String(kSuffix));
}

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

} // namespace vamu::platform
