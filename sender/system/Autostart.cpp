#include "sender/system/Autostart.h"

#include "sender/core/ApplicationIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace orva::sender {

namespace {

const char kEntryFileName[] = "orva-riradi-dezuro.desktop";
const char kWriteFailed[] = "the autostart entry could not be written";
// A desktop entry is a few hundred bytes; a larger file is not ours to read whole.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

QString configHome()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.config");
}

// One Exec argument: inside double quotes, '"', '`', '$' and '\' take a backslash; a
// literal '%' is written "%%" so that it is no field code.
QString quotedExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

bool fail(QString *error)
{
    if (error)
        *error = QString::fromLatin1(kWriteFailed);
    return false;
}

bool isTrue(const QString &value)
{
    return value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

bool isFalse(const QString &value)
{
    return value.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

// Whether the [Desktop Entry] group turns the entry off. Other groups (actions) and
// localised keys ("Hidden[de]") say nothing about it.
bool turnedOff(const QByteArray &entry)
{
    bool inMainGroup = false;
    for (const QByteArray &raw : entry.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1);
        if ((key == QLatin1String("Hidden") && isTrue(value))
            || (key == QLatin1String("X-GNOME-Autostart-enabled") && isFalse(value)))
            return true;
    }
    return false;
}

} // namespace

QString autostartEntryPath()
{
    return configHome() + QStringLiteral("/autostart/") + QLatin1String(kEntryFileName);
}

QString autostartDesktopEntry(const QString &programPath)
{
    for (const QChar c : programPath)
        if (c.category() == QChar::Other_Control)
            return {};
    QString exec = quotedExecArgument(programPath) + QStringLiteral(" --autostart");
    // Values of string type escape the backslash once more, after the quoting above.
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "Icon=%3\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(QLatin1String(kProductName), exec, QLatin1String(kApplicationId));
}

bool isAutostartEnabled()
{
    QFile file(autostartEntryPath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return !turnedOff(file.read(kMaxEntryBytes));
}

bool setAutostartEnabled(bool enable, QString *error)
{
    const QString path = autostartEntryPath();
    if (!enable) {
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        return fail(error);
    }
    const QString entry = autostartDesktopEntry(QCoreApplication::applicationFilePath());
    if (entry.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return fail(error);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error);
    file.write(entry.toUtf8());
    if (!file.commit())
        return fail(error);
    return true;
}

} // namespace orva::sender
