/*
 * Counts its open sockets, refuses those over the limit and gives the rest an idle timer and a
 * byte count, where configured, before handing them to the base class. Both live on the socket
 * itself, so the static requestDone can reset them without the server. The code on top has to call
 * it after a whole request, or a connection kept open runs into its old limits.
 */
#include "tools/orva-dev-service/BoundedTcpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace orva::devservice {

namespace {

const char *const BytesProperty = "orvaRequestBytes";

QTimer *idleTimer(QTcpSocket *socket)
{
    return socket->findChild<QTimer *>(QStringLiteral("idle"), Qt::FindDirectChildrenOnly);
}

} // namespace

BoundedTcpServer::BoundedTcpServer(const Limits &limits, QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
{
}

void BoundedTcpServer::requestDone(QTcpSocket *socket)
{
    socket->setProperty(BytesProperty, qint64(0));
    if (QTimer *timer = idleTimer(socket))
        timer->start();
}

void BoundedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Refused before it is counted, so deleting it does not lower m_open.
    if (m_open >= m_limits.maxConnections) {
        emit refused(QStringLiteral("more than %1 connections").arg(m_limits.maxConnections));
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_open;
    // The place is freed when the socket object is destroyed, not when the peer disconnects.
    connect(socket, &QObject::destroyed, this, [this] { --m_open; });

    if (m_limits.idleTimeoutMs > 0) {
        auto *timer = new QTimer(socket);
        timer->setObjectName(QStringLiteral("idle"));
        // Arriving bytes do not restart it, so a client that trickles a request is cut off too.
        timer->setSingleShot(true);
        timer->setInterval(m_limits.idleTimeoutMs);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        timer->start();
    }

    if (m_limits.maxRequestBytes > 0) {
        // Connected before the parser's own handler, so this sees each chunk before it is
        // parsed (and consumed).
        socket->setProperty(BytesProperty, qint64(0));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const qint64 bytes = socket->property(BytesProperty).toLongLong() + socket->bytesAvailable();
            socket->setProperty(BytesProperty, bytes);
            if (bytes > m_limits.maxRequestBytes) {
                emit refused(QStringLiteral("a request of more than %1 bytes").arg(m_limits.maxRequestBytes));
                QPointer<QTcpSocket> guard(socket);
                // Queued because the socket is still emitting readyRead; the guard covers a socket
                // deleted before the call runs.
                QMetaObject::invokeMethod(
                    this,
                    [guard] {
                        if (guard)
                            guard->abort();
                    },
                    Qt::QueuedConnection);
            }
        });
    }
    // The base class announces it (newConnection) once this returns.
    addPendingConnection(socket);
}

} // namespace orva::devservice
