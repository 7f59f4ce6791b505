#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the built program with a private settings folder and no display.
class ProgramRunner
{
public:
    ProgramRunner();

    static QString programPath();
    QProcessEnvironment environment() const;
    QString settingsFile() const;

    struct Result
    {
        int exitCode = -1;
        bool finished = false;
        QString out;
        QString err;
    };
    Result run(const QStringList &arguments, int timeoutMs = 30000) const;

private:
    QTemporaryDir m_home;
};
