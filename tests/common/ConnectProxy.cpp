/*
 * Acts as a small HTTP CONNECT proxy, driven by Qt signals in the event loop. serve() gathers
 * bytes until a request head is complete, answer() refuses it or dials the target, and splice(),
 * called once per direction, then copies bytes between the two sockets. The client's "tunnel"
 * property marks the change from parsing to copying. Request heads and outcomes are recorded along
 * the way.
 */
#include "tests/common/ConnectProxy.h"

#include <QTcpSocket>

#include <memory>

namespace {

constexpr qsizetype kMaxHeadBytes = 16 * 1024;

void splice(QTcpSocket *from, QTcpSocket *to)
{
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
    QObject::connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
}

} // namespace

ConnectProxy::ConnectProxy(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection())
            serve(client);
    });
}

bool ConnectProxy::listen(const QHostAddress &address)
{
    // Port 0 lets the system choose a free port, which url() reads back, so listen() has to come
    // first.
    return m_server.listen(address, 0);
}

QUrl ConnectProxy::url(const QString &user, const QString &password) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(m_server.serverAddress().toString());
    url.setPort(m_server.serverPort());
    url.setUserName(user);
    url.setPassword(password);
    return url;
}

void ConnectProxy::setCredentials(const QByteArray &user, const QByteArray &password)
{
    // An empty user turns the check off. User a with password b gives "Basic YTpi".
    m_expectedAuthorization = user.isEmpty() ? QByteArray() : "Basic " + (user + ':' + password).toBase64();
}

void ConnectProxy::serve(QTcpSocket *client)
{
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    auto pending = std::make_shared<QByteArray>();
    connect(client, &QTcpSocket::readyRead, this, [this, client, pending] {
        // Tunnel bytes stay in the socket for the connected handler or splice(); reading them here
        // would take them from the tunnel.
        if (client->property("tunnel").toBool())
            return;
        *pending += client->readAll();
        if (pending->size() > kMaxHeadBytes) {
            client->abort();
            return;
        }
        answer(client, pending.get());
    });
}

void ConnectProxy::answer(QTcpSocket *client, QByteArray *pending)
{
    while (true) {
        const qsizetype end = pending->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = pending->left(end);
        pending->remove(0, end + 4);
        m_heads += head + "\r\n\r\n";
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> request = lines.first().trimmed().split(' ');
        const QByteArray target = request.value(1);
        QByteArray authorization;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "proxy-authorization")
                authorization = line.mid(colon + 1).trimmed();
        }
        // Content-Length: 0 marks the end of the reply, which the client needs when the connection
        // stays open after a 407.
        const auto refuse = [&](int status, const QByteArray &reason, const QByteArray &extra, bool close) {
            m_log.append(QStringLiteral("CONNECT %1 %2").arg(QString::fromLatin1(target)).arg(status));
            client->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n" + extra
                          + "Content-Length: 0\r\n" + (close ? "Connection: close\r\n" : "") + "\r\n");
            if (close)
                client->disconnectFromHost();
        };
        if (request.value(0) != "CONNECT") {
            refuse(405, "Method Not Allowed", {}, true);
            return;
        }
        // Comes before the credentials check, so a set refusal wins over a 407.
        if (m_refusal != 0) {
            refuse(m_refusal, "Refused", {}, true);
            return;
        }
        if (!m_expectedAuthorization.isEmpty() && authorization != m_expectedAuthorization) {
            refuse(407, "Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"test\"\r\n", false);
            continue; // the client may ask again on this connection
        }
        // The last colon is used because IPv6 addresses contain colons themselves: [::1]:443 gives
        // host ::1 and port 443.
        const qsizetype colon = target.lastIndexOf(':');
        QByteArray host = target.left(colon);
        if (host.startsWith('[') && host.endsWith(']'))
            host = host.mid(1, host.size() - 2);
        const quint16 port = target.mid(colon + 1).toUShort();
        auto *upstream = new QTcpSocket(client);
        if (!m_source.isNull())
            upstream->bind(m_source);
        client->setProperty("tunnel", true);
        const QByteArray early = *pending;
        // The 200 goes out before any tunnel data. Bytes that came along with the head are sent on
        // first, then those waiting in the socket, which raise no new readyRead once splice() is
        // connected.
        connect(upstream, &QTcpSocket::connected, this, [this, client, upstream, target, early] {
            m_log.append(QStringLiteral("CONNECT %1 200").arg(QString::fromLatin1(target)));
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            upstream->write(early + client->readAll());
            splice(client, upstream);
            splice(upstream, client);
        });
        connect(upstream, &QTcpSocket::errorOccurred, this, [this, client, upstream, target] {
            // An error in an established tunnel must not put an HTTP reply into its byte stream;
            // splice() passes the close on.
            if (upstream->state() == QAbstractSocket::ConnectedState)
                return;
            m_log.append(QStringLiteral("CONNECT %1 502").arg(QString::fromLatin1(target)));
            client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            client->disconnectFromHost();
        });
        upstream->connectToHost(QString::fromLatin1(host), port);
        // Whatever follows this head belongs to the tunnel and must not be parsed as another
        // request.
        return;
    }
}
