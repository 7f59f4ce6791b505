#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <vector>

class QTcpServer;

namespace orva::sender {

// The reachability probe: a TCP server that greets every connection with
// "ORVAPROBE1 " + id + "\n" and then closes it. A peer that learnt the id from the
// relay can so confirm that an address leads to this PC. It never reads.
class ProbeServer : public QObject
{
    Q_OBJECT
public:
    explicit ProbeServer(QObject *parent = nullptr);

    // 22 characters of the URL-safe base64 alphabet, from 16 random bytes; the same for
    // the whole life of the object.
    QString id() const { return m_id; }

    // Listens on every one of the addresses at the same port: the first one free on all of
    // them from highest down to lowest, else one the system picks. False, with the server's
    // error text, when nothing could be bound.
    bool listen(const QList<QHostAddress> &addresses, quint16 highest, quint16 lowest, QString *error = nullptr);
    QList<QHostAddress> addresses() const { return m_addresses; }
    bool isListening() const;
    quint16 port() const;
    void close();

    static QByteArray greeting(const QString &id);

private:
    bool listenAll(const QList<QHostAddress> &addresses, quint16 port, QString *error);
    void greetPending(QTcpServer *server);

    std::vector<QTcpServer *> m_servers;
    QList<QHostAddress> m_addresses;
    QString m_id;
    int m_open = 0;
};

} // namespace orva::sender
