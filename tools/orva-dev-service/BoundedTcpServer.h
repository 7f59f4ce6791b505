#pragma once

#include <QTcpServer>

namespace orva::devservice {

// The listening socket under the account server. It bounds what one client may cost before
// the HTTP parser sees a byte: how many connections are open, how many bytes one request
// may take, and how long a connection may sit without finishing a request.
class BoundedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    static constexpr int MaxConnections = 32;
    static constexpr qint64 MaxRequestBytes = 64 * 1024;
    static constexpr int IdleTimeoutMs = 30000;

    explicit BoundedTcpServer(QObject *parent = nullptr);

    // A whole request was read on the socket: its byte budget and idle time start afresh.
    static void requestDone(QTcpSocket *socket);

signals:
    void refused(const QString &reason);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    int m_open = 0;
};

} // namespace orva::devservice
