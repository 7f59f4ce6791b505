#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

// An HTTP CONNECT proxy on this thread's event loop, for the link's network tests. It logs
// every CONNECT it is asked for ("CONNECT host:port STATUS"), can ask for credentials (Basic)
// or refuse every tunnel with a fixed status, and makes its own connections from a source
// address of its choosing, so that a firewall rule can tell its traffic from the program's.
class ConnectProxy : public QObject
{
    Q_OBJECT
public:
    explicit ConnectProxy(QObject *parent = nullptr);

    bool listen(const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const { return m_server.serverPort(); }
    // http://[user:password@]127.0.0.1:port
    QUrl url(const QString &user = {}, const QString &password = {}) const;

    // 0 tunnels; any other status refuses every CONNECT with it.
    void setRefusal(int status) { m_refusal = status; }
    // Empty: no credentials asked for.
    void setCredentials(const QByteArray &user, const QByteArray &password);
    void setUpstreamSource(const QHostAddress &address) { m_source = address; }

    QStringList log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    // Everything clients sent before their tunnel was open (requests and their headers).
    QByteArray heads() const { return m_heads; }

private:
    void serve(QTcpSocket *client);
    void answer(QTcpSocket *client, QByteArray *pending);

    QTcpServer m_server;
    int m_refusal = 0;
    QByteArray m_expectedAuthorization;
    QHostAddress m_source;
    QStringList m_log;
    QByteArray m_heads;
};
