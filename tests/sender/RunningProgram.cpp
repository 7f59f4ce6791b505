/*
 * Runs the program in the background for tests that talk to it while it works. The constructor
 * launches it, the wait methods pull its output into m_log as they go, and the destructor ends it.
 */
#include "RunningProgram.h"

#include <QTcpServer>

RunningProgram::RunningProgram(const ProgramRunner &runner, const QStringList &arguments)
    : RunningProgram(runner.environment(), arguments)
{
}

RunningProgram::RunningProgram(const QProcessEnvironment &environment, const QStringList &arguments)
{
    m_process.setProcessEnvironment(environment);
    // With stderr merged into stdout, one readAll gets everything and a log text is found on
    // either channel.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(ProgramRunner::programPath(), arguments);
}

RunningProgram::~RunningProgram()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool RunningProgram::waitForLog(const QString &text, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        // Reading comes before the state check, so text printed just before the program ended is
        // still found.
        m_log += QString::fromUtf8(m_process.readAll());
        if (m_log.contains(text))
            return true;
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.waitForReadyRead(50);
    }
    return false;
}

int RunningProgram::waitForExit(int timeoutMs)
{
    m_process.waitForFinished(timeoutMs);
    // Output written since the last read is collected here, so the log is complete after the exit.
    m_log += QString::fromUtf8(m_process.readAll());
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString receiverPath()
{
    return QStringLiteral(ORVA_BIN_DIR "/omt-receive");
}
