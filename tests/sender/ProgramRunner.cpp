/*
 * Starts the built program in a temporary home folder, so that its settings and data stay apart
 * from the user's. The constructor prepares the runtime folder, environment() points the program's
 * folders into the temporary one, and run() starts the program there and collects its output. The
 * folder lasts as long as the object, so a later run finds what an earlier one stored.
 */
#include "ProgramRunner.h"

#include <QDir>
#include <QFile>

ProgramRunner::ProgramRunner()
{
    // A private runtime folder: each run is its own single instance.
    QDir(m_home.path()).mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString ProgramRunner::programPath()
{
    return QStringLiteral(ORVA_BIN_DIR "/orva-riradi-dezuro");
}

QProcessEnvironment ProgramRunner::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Otherwise the program could open windows on the display of whoever runs the tests.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
    return env;
}

QString ProgramRunner::settingsFile() const
{
    // Has to match XDG_CONFIG_HOME in environment().
    return m_home.filePath(QStringLiteral("config/ORVA/RiradiDezuro.conf"));
}

ProgramRunner::Result ProgramRunner::run(const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(programPath(), arguments);
    Result result;
    // The result keeps its defaults here: not finished, exit code -1.
    if (!process.waitForStarted(10000))
        return result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A crash or the kill above gives -1; output written until then is still returned.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}
