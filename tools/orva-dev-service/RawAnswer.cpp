/*
 * Plays a faulty HTTP server on one connection, driven by a timer. The constructor writes whatever
 * head the kind needs, and writeMore() then adds a little on each tick. The endless kinds top up a
 * bounded send queue, so memory stays limited even if the client stops reading. The object is a
 * child of the socket and is deleted with it.
 */
#include "tools/orva-dev-service/RawAnswer.h"

#include <QTcpSocket>

namespace orva::devservice {

namespace {
constexpr int kSlowByteMs = 1000;
constexpr int kTopUpMs = 5;
// What the service queues ahead of a client; it grows only as fast as the client reads.
constexpr qint64 kQueuedBytes = 256 * 1024;
constexpr int kChunkBytes = 64 * 1024;
} // namespace

void RawAnswer::start(QTcpSocket *socket, Kind kind, const QByteArray &answer)
{
    // Not a leak: the socket becomes the parent and deletes the object.
    new RawAnswer(socket, kind, answer);
}

RawAnswer::RawAnswer(QTcpSocket *socket, Kind kind, const QByteArray &answer)
    : QObject(socket)
    , m_socket(socket)
    , m_kind(kind)
    , m_answer(answer)
{
    switch (kind) {
    case Kind::Slow:
        break;
    case Kind::EndlessChunks:
        m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        break;
    case Kind::EndlessHeaders:
        m_socket->write("HTTP/1.1 200 OK\r\n");
        break;
    }
    connect(&m_timer, &QTimer::timeout, this, &RawAnswer::writeMore);
    m_timer.start(kind == Kind::Slow ? kSlowByteMs : kTopUpMs);
}

void RawAnswer::writeMore()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        m_timer.stop();
        return;
    }
    switch (m_kind) {
    case Kind::Slow:
        // For this kind m_sent is the offset of the next byte. After the last byte the timer stops
        // but the connection is left open.
        if (m_sent >= m_answer.size()) {
            m_timer.stop();
            return;
        }
        m_socket->write(m_answer.mid(m_sent++, 1));
        return;
    case Kind::EndlessChunks: {
        // One chunk is its size in hex, "10000" for 65536 bytes, then that many spaces. The
        // closing zero-size chunk is not sent, so the body never ends.
        static const QByteArray chunk = QByteArray::number(kChunkBytes, 16) + "\r\n" + QByteArray(kChunkBytes, ' ')
                                        + "\r\n";
        while (m_socket->bytesToWrite() < kQueuedBytes)
            m_socket->write(chunk);
        return;
    }
    case Kind::EndlessHeaders: {
        static const QByteArray filler = QByteArray(1000, 'a');
        // Here m_sent numbers the header lines, so each name differs. The blank line that would
        // end the head never comes.
        while (m_socket->bytesToWrite() < kQueuedBytes)
            m_socket->write("X-Filler-" + QByteArray::number(++m_sent) + ": " + filler + "\r\n");
        return;
    }
    }
}

} // namespace orva::devservice
