#pragma once

#include "sender/shell/StartupActivation.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace vamu::platform {
class LogThrottle;
}

namespace orva::sender {

// One sender per user: a second start finds the first through a local socket, asks it to
// show its window and leaves. Who runs is decided by a lock held for the whole run (a
// lock on a file beside the socket; on Windows a named mutex of the session), so two starts
// at the same instant never both run: the one that fails the lock waits for the holder to
// listen. The socket lives in the user's private runtime folder (XDG_RUNTIME_DIR) where
// there is one, elsewhere in a folder of the temporary folder that only this user may use,
// so nobody else can take the name first; on Windows it is a pipe that only this user may
// open. Whoever listens is still asked who they are: "show" goes only to a listener of
// this same user, and is taken only from a client of this same user.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // "orva.RiradiDezuro-" and the user name (USER, else USERNAME).
    static QString defaultServerName();
    // Where the socket of `serverName` lives; empty, with a warning, when there is no
    // folder private to this user for it.
    static QString serverPath(const QString &serverName);

    // True when another instance runs: it was asked to show its window (with this start's
    // launcher notification), and this one should end (exit 0). Otherwise this instance
    // holds the lock and listens; a failed listen is not an error, the program just runs
    // without hand-over.
    bool handOverOrListen(const StartupActivation &activation = {});
    bool isListening() const;

    enum class Asked {
        Answered,
        NotRunning, // nobody listens, or a listener of another user who is told nothing
        NoAnswer,
    };
    // The client side of the terminal's questions: sends `request` (one line) to the
    // running instance of this user and waits for one line of answer, at most
    // kMaxAnswerBytes. `why` says what went wrong, for the user.
    Asked ask(const QByteArray &request, QByteArray *answer, QString *why) const;
    static constexpr qint64 kMaxAnswerBytes = 64 * 1024;

    // What a "status" request is answered with (one line of JSON, without the line end).
    void setStatusAnswer(std::function<QByteArray()> answer);

signals:
    // Another start asked for the window, with what its launcher gave it.
    void showRequested(const orva::sender::StartupActivation &activation);
    // Another start of this user stored a new pairing, or removed it. The other start is
    // told whether anybody follows this signal.
    void pairingChanged();

private:
    enum class Lock {
        Taken,
        HeldElsewhere,
        Unavailable,
    };
    enum class HandOver {
        Done,
        Refused,
        NoAnswer,
    };
    Lock takeLock();
    bool tryLock();
    HandOver handOver(const StartupActivation &activation, bool waitForHolder);
    void listen();
    void acceptPending();
    void finishRequest(QLocalSocket *socket);
    // A terminal question, answered with one line before the connection ends.
    bool answerQuestion(QLocalSocket *socket, const QByteArray &request);

    QString m_path;
    qintptr m_lock = -1; // the lock file's descriptor; on Windows the mutex's handle
    QLocalServer *m_server = nullptr;
    vamu::platform::LogThrottle *m_showLog = nullptr;
    std::function<QByteArray()> m_statusAnswer;
};

} // namespace orva::sender
