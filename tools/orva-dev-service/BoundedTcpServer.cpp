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

BoundedTcpServer::BoundedTcpServer(QObject *parent) : QTcpServer(parent) {}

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
    if (m_open >= MaxConnections) {
        emit refused(QStringLiteral("more than %1 connections").arg(MaxConnections));
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_open;
    connect(socket, &QObject::destroyed, this, [this] { --m_open; });

    auto *timer = new QTimer(socket);
    timer->setObjectName(QStringLiteral("idle"));
    timer->setSingleShot(true);
    timer->setInterval(IdleTimeoutMs);
    connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
    timer->start();

    // Connected before the HTTP server's own handler, so this sees each chunk before it is
    // parsed (and consumed).
    socket->setProperty(BytesProperty, qint64(0));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const qint64 bytes = socket->property(BytesProperty).toLongLong() + socket->bytesAvailable();
        socket->setProperty(BytesProperty, bytes);
        if (bytes > MaxRequestBytes) {
            emit refused(QStringLiteral("a request of more than %1 bytes").arg(MaxRequestBytes));
            QPointer<QTcpSocket> guard(socket);
            QMetaObject::invokeMethod(this, [guard] {
                if (guard)
                    guard->abort();
            }, Qt::QueuedConnection);
        }
    });
    // The base class announces it (newConnection) once this returns.
    addPendingConnection(socket);
}

} // namespace orva::devservice
