#include "sender/system/Autostart.h"

#include "sender/core/ApplicationIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace orva::sender {

namespace {

const char kRunKey[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kWriteFailed[] = "the Run key could not be written";

} // namespace

QString autostartRunCommand(const QString &programPath)
{
    return QStringLiteral("\"%1\" --autostart").arg(QDir::toNativeSeparators(programPath));
}

bool isAutostartEnabled()
{
    const QSettings runKey(QLatin1String(kRunKey), QSettings::NativeFormat);
    return runKey.contains(QLatin1String(kProductName));
}

bool setAutostartEnabled(bool enable, QString *error)
{
    QSettings runKey(QLatin1String(kRunKey), QSettings::NativeFormat);
    if (enable)
        runKey.setValue(QLatin1String(kProductName), autostartRunCommand(QCoreApplication::applicationFilePath()));
    else
        runKey.remove(QLatin1String(kProductName));
    runKey.sync();
    if (runKey.status() == QSettings::NoError)
        return true;
    if (error)
        *error = QString::fromLatin1(kWriteFailed);
    return false;
}

} // namespace orva::sender
