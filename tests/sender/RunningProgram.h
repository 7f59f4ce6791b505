/*
 * Gives tests a program that runs beside them, plus a port and a receiver path to use with it. A
 * test constructs a RunningProgram, waits for a log text that shows the wanted state, and later
 * waits for the exit or lets the destructor end the process. The log grows only inside the two
 * wait methods, so log() returns what the last wait had read.
 */
#pragma once

#include "ProgramRunner.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>

inline quint16 freeLoopbackPort()
{
    // Port 0 lets the system choose. The probe closes on return, which frees the port for the
    // program under test.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline QString receiverPath()
{
    return QStringLiteral(ORVA_BIN_DIR "/omt-receive");
}

// The program as a background process with its log collected.
class RunningProgram
{
public:
    RunningProgram(const ProgramRunner &runner, const QStringList &arguments)
        : RunningProgram(runner.environment(), arguments)
    {
    }
    RunningProgram(const QProcessEnvironment &environment, const QStringList &arguments)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(ProgramRunner::programPath(), arguments);
    }
    ~RunningProgram()
    {
        // The program gets 5 seconds to end on its own before it is killed. The last wait lets
        // QProcess see the end before it is destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool waitForLog(const QString &text, int timeoutMs = 15000)
    {
        // Every round counts as 50 ms, even when waitForReadyRead returns earlier because output
        // arrived.
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            m_log += QString::fromUtf8(m_process.readAll());
            if (m_log.contains(text))
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(50);
        }
        return false;
    }
    // The exit code; -1 when it was killed or is still running after the time.
    int waitForExit(int timeoutMs = 20000)
    {
        // waitForFinished returns false for a process that has already ended, so the state is
        // asked first.
        const bool finished = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
        m_log += QString::fromUtf8(m_process.readAll());
        return finished && m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QString log() const { return m_log; }
    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_log;
};
