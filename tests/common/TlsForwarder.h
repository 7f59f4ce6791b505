#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslServer>

// TLS in front of a plain loopback service (the development service speaks http and ws):
// every connection is decrypted here and forwarded to the backend port. It records the
// address each client came from, so a test can tell which way (family, proxy) a client took.
class TlsForwarder : public QObject
{
    Q_OBJECT
public:
    explicit TlsForwarder(QObject *parent = nullptr);

    // Certificate chain and key as PEM files; listens on every address of this (private)
    // network namespace at a port the system picks.
    bool listen(const QString &certificateFile, const QString &keyFile, quint16 backendPort, QString *error);
    quint16 port() const { return m_server.serverPort(); }

    QList<QHostAddress> peers() const { return m_peers; }
    void clearPeers() { m_peers.clear(); }

private:
    QSslServer m_server;
    quint16 m_backendPort = 0;
    QList<QHostAddress> m_peers;
};
