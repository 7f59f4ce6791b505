#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace orva::devservice {

// An account answer written straight onto the connection the way a broken or hostile server
// writes it: a byte at a time, or without end. It lives as long as the connection.
class RawAnswer : public QObject
{
    Q_OBJECT
public:
    enum class Kind {
        Slow,           // the normal answer, one byte a second
        EndlessChunks,  // a 200 head, then 64 KiB chunks for as long as the client reads
        EndlessHeaders, // a status line, then header lines for as long as the client reads
    };

    static void start(QTcpSocket *socket, Kind kind, const QByteArray &answer);

private:
    RawAnswer(QTcpSocket *socket, Kind kind, const QByteArray &answer);
    void writeMore();

    QTcpSocket *m_socket;
    Kind m_kind;
    QByteArray m_answer;
    qint64 m_sent = 0;
    QTimer m_timer;
};

} // namespace orva::devservice
