#pragma once

#include "tools/orva-dev-service/AccountRegistry.h"
#include "tools/orva-dev-service/ServiceLog.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>

#include <deque>

namespace orva::devservice {

class BoundedTcpServer;

// What the service answers to one kind of request instead of its own answer, so tests can
// meet every reply the program must handle.
struct ForcedReply
{
    enum class Kind {
        Normal, // the service's own answer
        Hang,   // read the request, never answer
        Close,  // close the connection without an answer
        Status, // this status and body
        // The service's own answer or a fault, written raw (see RawAnswer).
        Slow,
        EndlessChunks,
        EndlessHeaders,
    };
    Kind kind = Kind::Normal;
    int status = 0;
    QByteArray body; // sent as it is (it need not be JSON); empty means no body
    bool once = false;
};

// The account service's three requests on plain HTTP: pairing with a device PIN, relay
// tickets for a device key, and un-pairing.
class AccountHttpServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    static constexpr int MaxConnections = 32;
    static constexpr qint64 MaxRequestBytes = 64 * 1024;
    static constexpr int IdleTimeoutMs = 30000;

    // Failed pairings (unknown or malformed PINs) one minute may hold before the service
    // answers 429: PINs are short, so guessing must stay slow.
    AccountHttpServer(AccountRegistry &registry, ServiceLog &log, int pairFailuresPerMinute, QObject *parent = nullptr);

    bool listenOn(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const { return m_port; }

    // request: "pair", "ticket" or "forget".
    static bool isRequestName(const QString &request);
    void setForcedReply(const QString &request, const ForcedReply &reply);

signals:
    // A device un-paired itself; its relay socket, if any, must go.
    void deviceForgotten(const QString &deviceId);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Answer
    {
        int status = 200;
        QJsonObject body;
    };

    Answer pair(const QJsonObject &body);
    Answer ticket(const QString &bearer, const QJsonObject &body);
    Answer forget(const QString &bearer);
    bool pairingThrottled(qint64 nowMs, int *retryAfterSeconds);
    void countPairFailure(qint64 nowMs);
    void respond(const QHttpServerRequest &request, QTcpSocket *socket, int number, int status, const QByteArray &body);
    Answer answerFor(const QString &name, const QHttpServerRequest &request, const QString &bearer);

    AccountRegistry &m_registry;
    ServiceLog &m_log;
    BoundedTcpServer *m_tcp = nullptr;
    quint16 m_port = 0;
    int m_pairFailuresPerMinute;
    std::deque<qint64> m_pairFailures;
    QHash<QString, ForcedReply> m_forced;
    int m_requests = 0;
};

} // namespace orva::devservice
