/*
 * Switches the start at sign-in on and off by writing or removing a desktop entry in the user's
 * autostart directory. The file itself is the only state: isAutostartEnabled() looks for it and
 * setAutostartEnabled() creates or deletes it. The entry's text is built apart from the writing,
 * and an empty text means that the program path cannot be expressed.
 */
#include "sender/shell/Autostart.h"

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
    // A path /opt/a$b comes out as "/opt/a\$b", quotes included, and 50% becomes "50%%".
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

} // namespace

QString autostartEntryPath()
{
    return configHome() + QStringLiteral("/autostart/") + QLatin1String(kEntryFileName);
}

QString autostartDesktopEntry(const QString &programPath)
{
    // A line break in the path would end the Exec line and begin another key, so a path with
    // control characters yields no entry.
    for (const QChar c : programPath)
        if (c.category() == QChar::Other_Control)
            return {};
    QString exec = quotedExecArgument(programPath) + QStringLiteral(" --autostart");
    // Values of string type escape the backslash once more, after the quoting above.
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // The three values are filled in by one arg() call, so a "%2" inside the path is not taken for
    // a place marker.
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
    // Presence alone counts; the content of the entry is not read.
    return QFileInfo::exists(autostartEntryPath());
}

bool setAutostartEnabled(bool enable, QString *error)
{
    const QString path = autostartEntryPath();
    if (!enable) {
        // An entry that is already gone counts as success, so switching off twice is harmless.
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        return fail(error);
    }
    const QString entry = autostartDesktopEntry(QCoreApplication::applicationFilePath());
    if (entry.isEmpty() || !QDir().mkpath(QFileInfo(path).path()))
        return fail(error);
    // QSaveFile writes to a temporary file and renames it in commit(), so a failure leaves an
    // earlier entry intact. A failed write() needs no check of its own, since commit() then
    // returns false.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error);
    file.write(entry.toUtf8());
    if (!file.commit())
        return fail(error);
    return true;
}

} // namespace orva::sender
