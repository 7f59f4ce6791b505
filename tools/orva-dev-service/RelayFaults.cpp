/*
 * Writes misbehaving WebSocket traffic for a connection that is already up. Both functions set up
 * a timer owned by the TCP socket and return at once; the timer then refills the send queue up to
 * a fixed limit. The work therefore stays on the event loop and ends when the connection does.
 */
#include "tools/orva-dev-service/RelayFaults.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QtEndian>

#include <memory>

namespace orva::devservice {

namespace {
constexpr int kTopUpMs = 5;
// What the service queues ahead of the client; it grows only as fast as the client reads.
constexpr qint64 kQueuedBytes = 1024 * 1024;
constexpr int kPieceBytes = 64 * 1024;
constexpr int kPingPayloadBytes = 125; // the most a control frame carries
} // namespace

void streamOversizedFrame(QTcpSocket *tcp, quint64 length)
{
    // Two fixed bytes plus an eight-byte big-endian length make ten. The mask bit stays clear, as
    // a server's frames are unmasked.
    QByteArray head(10, Qt::Uninitialized);
    head[0] = char(0x81); // final text frame
    head[1] = char(127);  // a 64-bit length follows
    qToBigEndian<quint64>(length, head.data() + 2);
    tcp->write(head);
    auto *timer = new QTimer(tcp);
    // Shared, so the count lives on from one tick to the next inside the lambda.
    auto remaining = std::make_shared<quint64>(length);
    QObject::connect(timer, &QTimer::timeout, tcp, [tcp, timer, remaining] {
        static const QByteArray piece(kPieceBytes, 'x');
        while (*remaining > 0 && tcp->state() == QAbstractSocket::ConnectedState
               && tcp->bytesToWrite() < kQueuedBytes) {
            // The last piece may be shorter: with 70000 bytes to send, the pieces are 65536 and
            // 4464.
            const qint64 size = qint64(std::min<quint64>(*remaining, kPieceBytes));
            tcp->write(piece.constData(), size);
            *remaining -= quint64(size);
        }
        if (*remaining == 0 || tcp->state() != QAbstractSocket::ConnectedState)
            timer->stop();
    });
    timer->start(kTopUpMs);
}

void floodPingsUnread(QWebSocket *socket, QTcpSocket *tcp)
{
    // Drops every readyRead handler, the WebSocket layer's included, so nothing takes data from
    // the connection any more.
    QObject::disconnect(tcp, &QTcpSocket::readyRead, nullptr, nullptr);
    // With a one-byte buffer Qt stops reading from the system too, so the client's unread pongs
    // back up on its own side.
    tcp->setReadBufferSize(1);
    auto *timer = new QTimer(tcp);
    // The WebSocket may be deleted before the TCP socket, so it is held weakly and tested on each
    // tick.
    QObject::connect(timer, &QTimer::timeout, tcp, [socket = QPointer<QWebSocket>(socket), tcp, timer] {
        static const QByteArray payload(kPingPayloadBytes, 'p');
        if (!socket || tcp->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        while (tcp->bytesToWrite() < kQueuedBytes)
            socket->ping(payload);
    });
    timer->start(kTopUpMs);
}

} // namespace orva::devservice
