#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>

class QSslSocket;

namespace orva::sender {

// One POST to the account service on a connection of its own, read as it arrives. It is
// sent exactly once: a connection that closes without an answer is reported, never retried
// behind the caller's back (a second pair request would register the device twice). The
// whole exchange has one deadline, and the answer's head and body have byte limits, so no
// server can keep it waiting or make it buffer more than a few hundred KiB.
class AccountRequest : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Answered,    // a complete HTTP answer: status and body
        Unreachable, // no connection, or it ended before a complete answer
        TimedOut,    // the deadline passed first
        Oversized,   // the head or the body went past its limit
        Malformed,   // not an HTTP answer
        Unsendable,  // a header held a line break or a NUL and would have split the request: not sent
    };
    Q_ENUM(Outcome)

    struct Limits
    {
        int deadlineMs = 15000;
        qint64 maxHeadBytes = 16 * 1024;
        qint64 maxBodyBytes = 256 * 1024;
    };

    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // url: http or https; its path is the request's.
    AccountRequest(const QUrl &url, const Headers &headers, const QByteArray &body, const Limits &limits,
                   QObject *parent = nullptr);
    ~AccountRequest() override;

    void start();

signals:
    // Emitted once; status and body only for Answered.
    void finished(Outcome outcome, int status, const QByteArray &body);

private:
    enum class Stage { Head, SizedBody, ChunkSize, ChunkData, ChunkEnd, Trailer, BodyUntilClose, Done };

    void sendRequest();
    void readAnswer();
    void onClosed();
    bool parseHead();
    bool parseBody();
    bool takeLine(QByteArray *line);
    void finish(Outcome outcome);

    QUrl m_url;
    Headers m_headers;
    QByteArray m_body;
    Limits m_limits;
    QSslSocket *m_socket;
    QTimer m_deadline;
    Stage m_stage = Stage::Head;
    QByteArray m_pending;
    int m_status = 0;
    qint64 m_remaining = 0; // bytes of the sized body or of the current chunk
    QByteArray m_answerBody;
    bool m_reported = false;
};

} // namespace orva::sender
