/*
 * Accepts TLS connections and pairs each with a plain TCP connection to the backend port on
 * loopback, copying bytes both ways until one side disconnects. listen() loads the certificate and
 * key and opens the server; the handler connected in the constructor builds the pairs, all driven
 * by the event loop.
 */
#include "tests/common/TlsForwarder.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

TlsForwarder::TlsForwarder(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting clients, so the queue is emptied each time.
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            m_peers.append(client->peerAddress());
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            // As a child of the client, the backend socket is deleted along with it.
            auto *backend = new QTcpSocket(client);
            // Bytes that arrive before the backend is connected stay in the client's read buffer;
            // the connected handler below sends them on.
            connect(client, &QTcpSocket::readyRead, backend, [client, backend] {
                if (backend->state() == QAbstractSocket::ConnectedState)
                    backend->write(client->readAll());
            });
            connect(backend, &QTcpSocket::connected, client, [client, backend] { backend->write(client->readAll()); });
            connect(backend, &QTcpSocket::readyRead, client, [client, backend] { client->write(backend->readAll()); });
            connect(backend, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(client, &QTcpSocket::disconnected, backend, [backend] { backend->disconnectFromHost(); });
            backend->connectToHost(QHostAddress::LocalHost, m_backendPort);
        }
    });
}

bool TlsForwarder::listen(const QString &certificateFile, const QString &keyFile, quint16 backendPort, QString *error)
{
    m_backendPort = backendPort;
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificateFile);
    QFile keyText(keyFile);
    if (chain.isEmpty() || !keyText.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("no certificate or key");
        return false;
    }
    // Only an elliptic-curve key in PEM form is read; an RSA key, for example, gives a null key.
    const QSslKey key(keyText.readAll(), QSsl::Ec);
    if (key.isNull()) {
        *error = QStringLiteral("the key is not an EC key in PEM");
        return false;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Set before listening, so that the first client already meets the certificate.
    m_server.setSslConfiguration(tls);
    if (!m_server.listen(QHostAddress::Any, 0)) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}
