#pragma once

#include "tools/orva-dev-service/AccountHttpServer.h"
#include "tools/orva-dev-service/AccountRegistry.h"
#include "tools/orva-dev-service/RelayServer.h"
#include "tools/orva-dev-service/ServiceLog.h"

#include <QObject>
#include <QStringList>

class QSocketNotifier;

namespace orva::devservice {

// The operator's side: one command a line on the standard input, answered with "ok …" or
// "error …"; this is where the mixer's part is played. `help` lists the commands.
class ControlConsole : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype MaxLineBytes = 128 * 1024;
    static constexpr int MaxRepeat = 100000;

    ControlConsole(AccountRegistry &registry, AccountHttpServer &account, RelayServer &relay, ServiceLog &log,
                   QObject *parent = nullptr);

    // Starts reading the given descriptor (the standard input).
    void listen(int descriptor);
    // Runs one command line.
    void run(const QString &line);

    static QString help();

signals:
    void quitRequested();

private:
    void readInput();
    bool pin(const QStringList &words, QString *answer);
    bool label(const QStringList &words, const QString &line, QString *answer);
    bool devices(QString *answer);
    bool watch(const QStringList &words, QString *answer);
    bool pick(const QStringList &words, QString *answer);
    bool reply(const QStringList &words, const QString &line, QString *answer);
    bool repeat(const QStringList &words, const QString &line, QString *answer);
    bool ticketTtl(const QStringList &words, QString *answer);
    bool expire(const QStringList &words, QString *answer);

    AccountRegistry &m_registry;
    AccountHttpServer &m_account;
    RelayServer &m_relay;
    ServiceLog &m_log;
    QSocketNotifier *m_notifier = nullptr;
    int m_descriptor = -1;
    QByteArray m_pending;
};

} // namespace orva::devservice
