#pragma once

#include "tools/orva-dev-service/AccountRegistry.h"
#include "tools/orva-dev-service/PreviewStore.h"
#include "tools/orva-dev-service/ServiceLog.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocketProtocol>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QWebSocket;
class QWebSocketServer;

namespace orva::devservice {

// The relay: device sockets on "/ws?device=1" that introduce themselves with a ticket, and
// the mixer's side of the conversation, played on command.
class RelayServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxConnections = 64;
    static constexpr qint64 MaxMessageBytes = 64 * 1024;
    static constexpr int HelloTimeoutMs = 10000;
    static constexpr int MaxMessagesPerSecond = 50;
    static constexpr quint64 OversizedFrameBytes = quint64(1) << 30;

    // How the relay treats the sockets that say hello, so that a developer meets the
    // relays a device must survive.
    enum class Fault {
        None,
        StallWelcome,     // the hello is taken and never answered
        OversizedFrame,   // after the welcome, a 1 GiB frame
        DropAfterWelcome, // the welcome, then the connection cut at once
        PingsUnread,      // after the welcome, pings without end and nothing read any more
    };
    static std::optional<Fault> faultNamed(const QString &name);
    void setFault(Fault fault) { m_fault = fault; }

    RelayServer(AccountRegistry &registry, PreviewStore &previews, ServiceLog &log, QObject *parent = nullptr);
    ~RelayServer() override;

    bool listenOn(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_port; }

    // The welcomed connections of a device, or of every device for "*"; false with a reason
    // when there are none.
    bool hasOnline(const QString &device, QString *error) const;
    // Sends the object (or the raw text) to the device's welcomed connections.
    bool sendTo(const QString &device, const QJsonObject &message, QString *error);
    bool sendTextTo(const QString &device, const QString &text, QString *error);
    // Sends the object, then closes the socket with the code.
    bool sendAndClose(const QString &device, const QJsonObject &message, QWebSocketProtocol::CloseCode code,
                      const QString &reason, QString *error);
    // Cuts the connection without a close frame.
    bool drop(const QString &device, QString *error);
    // A device was removed on the account side: a connected socket is told and closed.
    void deviceRemoved(const QString &deviceId);
    // The device's tickets ended early: a connected socket is told "expired" and closed.
    void ticketsExpired(const QString &deviceId);
    void setAnswerPings(bool answer) { m_answerPings = answer; }
    // The connection number that carries the device, 0 when it is offline.
    int connectionOf(const QString &deviceId) const;

private:
    struct Connection
    {
        int number = 0;
        QWebSocket *socket = nullptr;
        QPointer<QTcpSocket> tcp; // the connection under the socket, for the faults
        QString deviceId;         // set by an accepted hello
        bool welcomed = false;
        bool closing = false; // told to go; what it still sends is not acted on
        QTimer *helloTimer = nullptr;
        QTimer *ticketTimer = nullptr;
        qint64 windowStartMs = 0;
        int windowMessages = 0;
    };

    void accept();
    void onText(int number, const QString &text);
    void onClosed(int number);
    void hello(Connection &connection, const QJsonObject &message);
    void misbehaveAfterWelcome(Connection &connection);
    void auth(Connection &connection, const QJsonObject &message);
    void preview(Connection &connection, const QJsonObject &message);
    bool checkTicket(Connection &connection, const QString &ticket, QString *deviceId);
    void armTicketTimer(Connection &connection, qint64 expiresMs);
    void send(Connection &connection, const QJsonObject &message);
    void fail(Connection &connection, const QString &code, QWebSocketProtocol::CloseCode closeCode);
    // Closes with a close frame; what the socket still sends is printed, not acted on.
    void closeConnection(Connection &connection, QWebSocketProtocol::CloseCode code, const QString &reason);
    void note(const Connection &connection, const QString &text);
    // The welcomed sockets of the device, or of every device for "*", that are not closing.
    std::vector<Connection *> targets(const QString &device) const;
    Connection *find(int number);

    AccountRegistry &m_registry;
    PreviewStore &m_previews;
    ServiceLog &m_log;
    QWebSocketServer *m_server;
    std::map<int, std::unique_ptr<Connection>> m_connections;
    quint16 m_port = 0;
    int m_nextNumber = 1;
    bool m_answerPings = true;
    Fault m_fault = Fault::None;
    QHash<quint16, QPointer<QTcpSocket>> m_handshaking; // by the client's port
};

} // namespace orva::devservice
