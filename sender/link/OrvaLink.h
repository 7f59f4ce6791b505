#pragma once

#include "sender/link/LinkRules.h"
#include "sender/link/ProxyDecision.h"
#include "sender/link/ReconnectBackoff.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class QWebSocket;

namespace orva::sender {

class ConnectivityWatch;
class ProbeServer;
class SenderCore;

// Pairs this PC with the user's ORVA account by device PIN, keeps the relay's device
// socket open, answers the mixer's pick by starting and stopping the core, reports how
// this PC can be reached and uploads previews while the mixer looks. GUI thread only.
class OrvaLink : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QUrl accountUrl;    // build-time default, --account-url
        QUrl relayUrl;      // build-time default, --relay-url
        QString secretsDir; // empty: the store's default
        // Where the probe listens; the any-address means the addresses the report names.
        QHostAddress bindAddress{QHostAddress::AnyIPv4};
        QStringList fixedAddresses; // reported instead of scanning
        int reconnectMaxMs = 30000;
        int stateDelayMs = 500;
        int networkCheckMs = 15000;
        int pingIntervalMs = 20000;
        // The remaining durations are fixed in the program; tests shorten them.
        int replacedDelayMs = 10000;
        int ticketRenewMinMs = 30000;
        int ticketRetryMs = 60000;
        int requestTimeoutMs = 15000; // the whole request, not only the silence within it
        int welcomeTimeoutMs = 20000; // from opening the relay socket to its welcome
        // A relay connection must stay up this long before the reconnect delay starts afresh.
        int stableConnectionMs = 30000;
        int pickIntervalMs = 250; // the shortest time between two picks applied to the core
        // Reconnect waits are random; tests that time them draw them from this seed (0: from
        // the system's randomness).
        quint32 reconnectSeed = 0;
        quint16 probeHighestPort = 6600;
        quint16 probeLowestPort = 6400;

        Config();
    };

    enum State { Unpaired = 0, Pairing = 1, Connecting = 2, Online = 3, Offline = 4, Revoked = 5 };
    Q_ENUM(State)

    OrvaLink(SenderCore *core, const Config &config, QObject *parent = nullptr);
    ~OrvaLink() override;

    void start();
    void pair(const QString &pin);
    void forget();
    // Another process of this user paired or unpaired this PC: the stored pairing replaces
    // the one this link holds (its relay socket ends; the new one, if any, connects).
    void reloadPairing();
    void shutdown();
    void reportChange();

    // The relay socket may have died unnoticed (the computer slept, the route or the
    // addresses changed): a new one is made at once, without waiting for the back-off or for
    // missed pongs, and the interface report is made anew. The reason goes to the log.
    void reconnectNow(const QString &reason);
    // The computer is about to sleep: the relay is told goodbye while it can still hear it.
    void leaveForSleep();
    // Follows the watch's sleep, resume and network notices with the two calls above.
    void followConnectivity(const ConnectivityWatch *watch);

    State state() const { return m_state; }
    bool isPaired() const { return !m_deviceKey.isEmpty(); }
    QString accountLabel() const { return m_accountLabel; }
    QString lastError() const { return m_lastError; }
    bool isWatched() const { return m_watching; }
    bool remoteSending() const;
    bool startedByMixer() const { return m_startedByMixer; }

    // What the state report says about this PC; exposed for diagnostics and tests.
    QJsonObject stateObject() const;
    QString deviceId() const { return m_deviceId; }

signals:
    void changed();
    void pairFinished(bool ok, const QString &message);
    void trace(const QString &direction, const QString &text);

private:
    // status 0: no answer, and errorCode is the text that says why.
    using PostCallback = std::function<void(int status, const QString &errorCode, const QJsonObject &reply)>;

    // Account service (pairing, tickets, identity).
    void post(const QString &path, const QJsonObject &body, const QByteArray &bearer, PostCallback callback);
    QJsonObject deviceInfo() const;
    void onPairReply(int status, const QString &errorCode, const QJsonObject &reply);
    void failPairing(const QString &message);
    void ensureTicket(bool force, std::function<void(bool)> callback);
    void onTicketReply(const QString &sentKey, int status, const QString &errorCode, const QJsonObject &reply);
    bool saveIdentity(QString *error);
    void clearIdentity();
    void unpair();
    void revoke();
    void setState(State state);
    QString serverErrorText(const QString &detail) const;
    QString unreachableText() const;
    QString timedOutText() const;
    QString addressFaultText(AddressFault fault, const QUrl &url, AddressUse use) const;
    QString proxyRefusedText(const ProxyDecision::Choice &proxy, int status) const;
    QString proxyUnreachableText(const ProxyDecision::Choice &proxy) const;

    // Relay socket.
    void open();
    // Connection set-up: the proxy, and a second address family when the first is silent.
    QWebSocket *dialRelay(int generation);
    QWebSocket *makeRelaySocket(int generation, const QNetworkProxy &proxy);
    void onRelayLookup(int generation, const QList<QHostAddress> &addresses);
    void tryOtherFamily(int generation);
    bool takeOtherFamily(QWebSocket *socket);
    void dropOtherFamily();
    void noteRelaySocketError(QAbstractSocket::SocketError error);
    void onSocketConnected();
    void onSocketLost();
    void closeSocket(bool sayBye);
    void stopSocketTimers();
    void scheduleReconnect();
    void scheduleReconnectAfter(int waitMs);
    void send(const QJsonObject &message);
    void pushState();
    void scheduleStateReport();
    void handleMessage(const QString &text);
    void onWelcome(const QJsonObject &message);
    void onPingTick();
    void renewTicket();
    void startTicketTimer();
    void takePickWish(const QJsonObject &message);
    void applyPickWish();
    void onStart(const QJsonObject &message);
    void releasePick();
    void checkOutgoingBacklog();
    void onCoreSendingChanged(bool sending);
    bool isCurrent(int generation, const QWebSocket *socket) const;

    // Probe and network report.
    void refreshNetwork();
    void startProbe();
    void closeProbe();
    bool probeListening() const;
    QList<QHostAddress> probeAddresses() const;

    // Previews.
    void setWatch(bool on, int everySeconds, QSize size);
    void sendPreview();

    SenderCore *m_core;
    Config m_config;
    State m_state = Unpaired;
    QString m_deviceId;
    QString m_deviceKey;
    QString m_accountLabel;
    QString m_ticket;
    qint64 m_ticketExpiryMs = 0;
    bool m_ticketPending = false;
    QList<std::function<void(bool)>> m_ticketWaiters;
    QString m_lastError;
    bool m_closed = false;

    QWebSocket *m_socket = nullptr;
    QWebSocket *m_otherFamilySocket = nullptr; // the second address family, while it races the first
    QList<QHostAddress> m_relayAddresses;
    bool m_otherFamilyDue = false;
    ProxyDecision m_proxyDecision;
    ProxyDecision::Choice m_relayProxy;
    bool m_connecting = false;
    int m_generation = 0;
    QRandomGenerator m_reconnectRandom;
    ReconnectBackoff m_backoff;
    int m_missedPongs = 0;
    QString m_lastStateText;
    QString m_mixerInput;
    bool m_startedByMixer = false;
    bool m_stoppedHere = false;
    bool m_startFailed = false;
    bool m_coreCallInProgress = false;
    QTimer m_reconnectTimer;
    QTimer m_ticketTimer;
    QTimer m_stateTimer;
    QTimer m_pingTimer;
    QTimer m_welcomeTimer;
    QTimer m_stableTimer;
    QTimer m_backlogTimer;
    QJsonObject m_pickWish; // the latest start or stop not yet applied
    QTimer m_pickTimer;
    QElapsedTimer m_sincePickApplied;

    bool m_watching = false;
    QSize m_previewSize{320, 180};
    QTimer m_previewTimer;
    QTimer m_firstPreviewTimer;
    QElapsedTimer m_sincePreview;

    ProbeServer *m_probe = nullptr;
    QStringList m_reportedAddresses;
    QString m_networkKind;
    QTimer m_networkTimer;
};

} // namespace orva::sender
