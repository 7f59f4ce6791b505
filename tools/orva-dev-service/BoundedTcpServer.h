#pragma once

#include <QTcpServer>

namespace orva::devservice {

// A listening socket that bounds what one client may cost before a parser sees a byte: how
// many connections are open at once, and optionally how many bytes one request may take
// and how long a connection may sit without finishing a request.
class BoundedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    struct Limits
    {
        int maxConnections = 32;
        qint64 maxRequestBytes = 0; // 0: no bound (the protocol on top bounds its messages)
        int idleTimeoutMs = 0;      // 0: no time-out
    };

    explicit BoundedTcpServer(const Limits &limits, QObject *parent = nullptr);

    // A whole request was read on the socket: its byte budget and idle time start afresh.
    static void requestDone(QTcpSocket *socket);

signals:
    void refused(const QString &reason);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Limits m_limits;
    int m_open = 0;
};

} // namespace orva::devservice
