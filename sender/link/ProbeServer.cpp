/*
 * Greets TCP connections with one line and hangs up, on one or several addresses that share a
 * port. listen() walks the port range and leaves the binding to listenAll(), which binds either
 * all the addresses or none. New connections arrive in greetPending(), where a socket is counted
 * in m_open until its object is destroyed, so the cap also covers sockets that are still closing.
 */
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
{
    QByteArray random(16, Qt::Uninitialized);
    // The 16 bytes are filled as four 32-bit words, so the size has to stay a multiple of four.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    m_id = QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray ProbeServer::greeting(const QString &id)
{
    return QByteArrayLiteral("ORVAPROBE1 ") + id.toLatin1() + '\n';
}

bool ProbeServer::listen(const QList<QHostAddress> &addresses, quint16 highest, quint16 lowest, QString *error)
{
    if (isListening())
        return true;
    if (addresses.isEmpty()) {
        if (error)
            *error = QStringLiteral("no address to listen on");
        return false;
    }
    QString lastError;
    // Port 0 is left out because it means "system's choice", which is tried below. With highest 2
    // and lowest 0 the loop tries 2 and 1. The int counter can pass below zero without wrapping.
    for (int port = highest; port >= lowest && port > 0; --port) {
        if (listenAll(addresses, static_cast<quint16>(port), &lastError))
            return true;
    }
    if (listenAll(addresses, 0, &lastError))
        return true;
    if (error)
        *error = lastError;
    return false;
}

bool ProbeServer::listenAll(const QList<QHostAddress> &addresses, quint16 port, QString *error)
{
    for (const QHostAddress &address : addresses) {
        auto *server = new QTcpServer(this);
        // Stored before listen() is tried, so a size of 1 marks the first address and close() also
        // disposes of the server that failed.
        m_servers.push_back(server);
        // The first address may leave the choice to the system; the others follow it.
        if (!server->listen(address, m_servers.size() == 1 ? port : m_servers.front()->serverPort())) {
            *error = QStringLiteral("%1: %2").arg(address.toString(), server->errorString());
            // Drops the servers already bound for earlier addresses, so the next port starts from
            // an empty list.
            close();
            return false;
        }
        connect(server, &QTcpServer::newConnection, this, [this, server] { greetPending(server); });
    }
    m_addresses = addresses;
    return true;
}

bool ProbeServer::isListening() const
{
    return !m_servers.empty();
}

quint16 ProbeServer::port() const
{
    return m_servers.empty() ? 0 : m_servers.front()->serverPort();
}

void ProbeServer::close()
{
    for (QTcpServer *server : m_servers) {
        server->close();
        server->deleteLater();
    }
    m_servers.clear();
    m_addresses.clear();
}

void ProbeServer::greetPending(QTcpServer *server)
{
    const QByteArray line = greeting(m_id);
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        if (m_open >= kMaxOpenConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        // A pending socket is a child of its server; taken over here, it outlives a close() that
        // deletes the server.
        socket->setParent(this);
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
            if (socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The socket is the timer's context, so the timer lapses if the socket is deleted first.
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
