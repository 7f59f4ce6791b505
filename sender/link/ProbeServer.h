#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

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

    // Listens on the first free port from highest down to lowest, else on any free port.
    // False, with the server's error text, when nothing could be bound.
    bool listen(const QHostAddress &address, quint16 highest, quint16 lowest, QString *error = nullptr);
    bool isListening() const;
    quint16 port() const;
    void close();

    static QByteArray greeting(const QString &id);

private:
    void greetPending();

    QTcpServer *m_server;
    QString m_id;
    int m_open = 0;
};

} // namespace orva::sender
