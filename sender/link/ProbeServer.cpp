#include "sender/link/ProbeServer.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace orva::sender {

namespace {
constexpr int kConnectionLifetimeMs = 3000;
// A burst of connections costs at most this many sockets at a time; more are cut at once.
constexpr int kMaxOpenConnections = 64;
} // namespace

ProbeServer::ProbeServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    m_id = QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    connect(m_server, &QTcpServer::newConnection, this, &ProbeServer::greetPending);
}

QByteArray ProbeServer::greeting(const QString &id)
{
    return QByteArrayLiteral("ORVAPROBE1 ") + id.toLatin1() + '\n';
}

bool ProbeServer::listen(const QHostAddress &address, quint16 highest, quint16 lowest, QString *error)
{
    if (m_server->isListening())
        return true;
    for (int port = highest; port >= lowest && port > 0; --port) {
        if (m_server->listen(address, static_cast<quint16>(port)))
            return true;
    }
    if (m_server->listen(address, 0))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

bool ProbeServer::isListening() const
{
    return m_server->isListening();
}

quint16 ProbeServer::port() const
{
    return m_server->isListening() ? m_server->serverPort() : 0;
}

void ProbeServer::close()
{
    m_server->close();
}

void ProbeServer::greetPending()
{
    const QByteArray line = greeting(m_id);
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_open >= kMaxOpenConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        socket->setParent(this);
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kConnectionLifetimeMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Whatever the peer sends is never read; it only costs the socket's own buffer.
        socket->setReadBufferSize(1);
        socket->write(line);
        socket->flush();
    }
}

} // namespace orva::sender
