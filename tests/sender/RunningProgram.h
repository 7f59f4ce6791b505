#pragma once

#include "ProgramRunner.h"

#include <QProcess>
#include <QString>
#include <QStringList>

// The program as a background process with its log (both channels) collected; ended
// when the handle goes.
class RunningProgram
{
public:
    RunningProgram(const ProgramRunner &runner, const QStringList &arguments);
    RunningProgram(const QProcessEnvironment &environment, const QStringList &arguments);
    ~RunningProgram();

    bool waitForLog(const QString &text, int timeoutMs = 15000);
    int waitForExit(int timeoutMs = 20000);
    QString log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};

// A loopback port free at the moment of asking.
quint16 freeLoopbackPort();
// The diagnostic OMT receiver the tests read the program's stream with.
QString receiverPath();
