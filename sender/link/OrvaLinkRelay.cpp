// The relay's device socket: hello, keep-alive, ticket renewal, state reports and the
// mixer's pick.
#include "sender/link/OrvaLink.h"

#include "sender/core/ApplicationIdentity.h"
#include "sender/core/SenderCore.h"
#include "sender/link/LinkRules.h"
#include "sender/link/ProbeServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

namespace orva::sender {

namespace {

constexpr int kMaxMissedPongs = 3;
constexpr qint64 kTicketRenewLeadMs = 600000;
constexpr qint64 kTicketRenewLatestMs = 86400000;
constexpr int kTraceLength = 400;
constexpr int kMixerInputLength = 64;
// What this PC may have queued for a relay that does not read (its pings' pongs pile up
// here): past it the connection is dropped, not buffered for.
constexpr qint64 kMaxOutgoingBacklogBytes = 1024 * 1024;
constexpr int kBacklogCheckMs = 200;

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

bool OrvaLink::isCurrent(int generation, const QWebSocket *socket) const
{
    // The generation tells a newer attempt from an older one, and the pointer rejects signals of a
    // socket already let go. Both must match before a handler may touch the shared state.
    return generation == m_generation && socket && socket == m_socket;
}

void OrvaLink::open()
{
    if (!isPaired() || m_closed || m_socket || m_connecting)
        return;
    // Tickets authorise the device: they never travel in the clear to another host.
    const AddressFault fault = addressFault(m_config.relayUrl, AddressUse::Relay);
    if (fault != AddressFault::None) {
        m_reconnectTimer.stop();
        m_lastError = addressFaultText(fault, m_config.relayUrl, AddressUse::Relay);
        setState(Offline);
        emit changed();
        return;
    }
    m_connecting = true;
    m_reconnectTimer.stop();
    const int generation = ++m_generation;
    if (m_state != Connecting && m_state != Online)
        setState(Connecting);

    QPointer<OrvaLink> self(this);
    ensureTicket(false, [this, self, generation](bool ok) {
        // A newer open() or a close owns the connecting flag by now.
        if (!self || generation != m_generation)
            return;
        if (!isPaired() || m_closed) {
            m_connecting = false;
            return;
        }
        if (!ok) {
            m_connecting = false;
            scheduleReconnect();
            return;
        }
        refreshNetwork();
        startProbe();
        m_socket = dialRelay(generation);
        if (!m_socket) {
            m_connecting = false;
            return;
        }
        m_welcomeTimer.start(m_config.welcomeTimeoutMs);
        m_backlogTimer.start(kBacklogCheckMs);
    });
}

// The hello carries the full state, so its text is remembered before type, ticket and version are
// added; pushState() compares against that bare form. The link is not Online until the welcome
// arrives.
void OrvaLink::onSocketConnected()
{
    m_connecting = false;
    QJsonObject hello = stateObject();
    m_lastStateText = compact(hello);
    hello.insert(QStringLiteral("t"), QStringLiteral("hello"));
    hello.insert(QStringLiteral("ticket"), m_ticket);
    hello.insert(QStringLiteral("version"), QLatin1String(kApplicationVersion));
    send(hello);
}

void OrvaLink::onSocketLost()
{
    dropOtherFamily();
    QWebSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->deleteLater();
    m_connecting = false;
    stopSocketTimers();
    setWatch(false, 3, m_previewSize);
    scheduleReconnect();
}

void OrvaLink::stopSocketTimers()
{
    m_ticketTimer.stop();
    m_pingTimer.stop();
    m_stateTimer.stop();
    m_welcomeTimer.stop();
    m_stableTimer.stop();
    m_backlogTimer.stop();
}

void OrvaLink::closeSocket(bool sayBye)
{
    ++m_generation;
    m_reconnectTimer.stop();
    stopSocketTimers();
    m_connecting = false;
    dropOtherFamily();
    if (QWebSocket *socket = std::exchange(m_socket, nullptr)) {
        socket->disconnect(this);
        if (sayBye && socket->state() == QAbstractSocket::ConnectedState) {
            const QString bye = QStringLiteral("{\"t\":\"bye\"}");
            emit trace(QStringLiteral("out"), bye);
            socket->sendTextMessage(bye);
            socket->flush();
        }
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
        socket->deleteLater();
    }
    setWatch(false, 3, m_previewSize);
    if (isPaired() && m_state == Online)
        setState(Offline);
}

void OrvaLink::scheduleReconnect()
{
    if (!isPaired() || m_closed)
        return;
    scheduleReconnectAfter(m_backoff.nextWaitMs());
}

void OrvaLink::scheduleReconnectAfter(int waitMs)
{
    if (!isPaired() || m_closed)
        return;
    setState(Offline);
    m_reconnectTimer.start(waitMs);
}

// A message is dropped, not queued, when there is no connected socket. The trace signal gets a
// separate copy in which tickets are masked and a preview is reduced to its length, while the
// socket gets the full text.
void OrvaLink::send(const QJsonObject &message)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_socket->bytesToWrite() > kMaxOutgoingBacklogBytes) {
        // This drops the connection and clears m_socket, so the message is given up and the socket
        // must not be used below.
        checkOutgoingBacklog();
        return;
    }
    const QString text = compact(message);
    const QString type = message.value(QLatin1String("t")).toString();
    QString copy;
    if (type == QLatin1String("preview")) {
        copy = QStringLiteral("{\"t\":\"preview\",\"bytes\":%1}")
                   .arg(message.value(QLatin1String("jpeg")).toString().size());
    } else if (type == QLatin1String("hello")) {
        QJsonObject masked = message;
        masked.insert(QStringLiteral("ticket"), QStringLiteral("***"));
        copy = compact(masked);
    } else if (message.contains(QLatin1String("ticket"))) {
        copy = QStringLiteral("{\"t\":\"%1\",\"ticket\":\"***\"}").arg(type);
    } else {
        copy = text;
    }
    emit trace(QStringLiteral("out"), copy);
    m_socket->sendTextMessage(text);
}

QJsonObject OrvaLink::stateObject() const
{
    // The order decides: live sending wins over a failed start, and that over a stop made on this
    // PC. None of them leaves the text empty.
    QString sending;
    if (m_core && m_core->isSending())
        sending = QStringLiteral("live");
    else if (m_startFailed)
        sending = QStringLiteral("nomedia");
    else if (m_stoppedHere)
        sending = QStringLiteral("stopped");

    // Stays null unless the probe has a port and there is an address to reach it at; one without
    // the other is of no use to the mixer.
    QJsonValue probe = QJsonValue::Null;
    if (probeListening() && !m_reportedAddresses.isEmpty()) {
        probe = QJsonObject{
            {QStringLiteral("port"), m_probe->port()},
            {QStringLiteral("addrs"), QJsonArray::fromStringList(m_reportedAddresses)},
            {QStringLiteral("id"), m_probe->id()},
        };
    }
    return {
        {QStringLiteral("name"), deviceName(m_core ? effectiveSourceName(m_core->settings()) : QString())},
        {QStringLiteral("net"), m_networkKind},
        {QStringLiteral("preview"), true},
        {QStringLiteral("sending"), sending},
        {QStringLiteral("omt"), QJsonObject{{QStringLiteral("name"), m_core ? m_core->omtName() : QString()},
                                            {QStringLiteral("port"), m_core ? m_core->omtPort() : 0}}},
        {QStringLiteral("probe"), probe},
    };
}

// Gathers changes: the first starts the delay and later ones join it. The running timer is not
// restarted, so a steady stream of changes cannot put the report off for good.
void OrvaLink::scheduleStateReport()
{
    if (m_socket && m_state == Online && !m_stateTimer.isActive())
        m_stateTimer.start(m_config.stateDelayMs);
}

void OrvaLink::pushState()
{
    if (!m_socket || m_state != Online)
        return;
    QJsonObject state = stateObject();
    const QString text = compact(state);
    // A change that was undone within the delay, or that the report does not show, sends nothing.
    if (text == m_lastStateText)
        return;
    m_lastStateText = text;
    state.insert(QStringLiteral("t"), QStringLiteral("state"));
    send(state);
}

void OrvaLink::handleMessage(const QString &text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QLatin1String("t")).toString();
    if (type != QLatin1String("pong"))
        emit trace(QStringLiteral("in"), text.left(kTraceLength));

    if (type == QLatin1String("welcome")) {
        onWelcome(message);
    } else if (type == QLatin1String("watch")) {
        const qint64 every = integerMember(message, "everyS", 3);
        const qint64 width = integerMember(message, "w", 320);
        const qint64 height = integerMember(message, "h", 180);
        // Clamped here already so that no huge number reaches an int.
        setWatch(message.value(QLatin1String("on")).toBool(false), static_cast<int>(std::clamp<qint64>(every, 0, 3600)),
                 QSize(static_cast<int>(std::clamp<qint64>(width, 0, 100000)),
                       static_cast<int>(std::clamp<qint64>(height, 0, 100000))));
    } else if (type == QLatin1String("start") || type == QLatin1String("stop")) {
        takePickWish(message);
    } else if (type == QLatin1String("revoked")) {
        revoke();
    } else if (type == QLatin1String("replaced")) {
        closeSocket(false);
        // The other connection is alive: back before the hold-off, this one would only take
        // over from it again.
        scheduleReconnectAfter(m_backoff.holdOffMs(m_config.replacedDelayMs));
    } else if (type == QLatin1String("error")) {
        const QString code = message.value(QLatin1String("code")).toString();
        if (code == QLatin1String("revoked")) {
            revoke();
        } else if (code == QLatin1String("auth") || code == QLatin1String("expired")) {
            m_ticket.clear();
            m_ticketExpiryMs = 0;
        }
    } else if (type == QLatin1String("pong")) {
        m_missedPongs = 0;
    }
}

void OrvaLink::onWelcome(const QJsonObject &message)
{
    // A relay that welcomes and drops at once must not get a reconnect a second: the delay
    // starts afresh only once the connection has proved itself.
    m_welcomeTimer.stop();
    m_stableTimer.start(m_config.stableConnectionMs);
    m_missedPongs = 0;
    m_lastError.clear();
    // Must come before the timers matter: state reports and previews are both refused while the
    // link is not Online.
    setState(Online);
    startTicketTimer();
    m_pingTimer.start(m_config.pingIntervalMs);
    setWatch(message.value(QLatin1String("watch")).toBool(false), 3, QSize(320, 180));
    emit changed();
    // Changes between hello and welcome were not scheduled, because the link was not Online yet.
    // This report catches them, and pushState() sends nothing if the hello still holds.
    if (!m_stateTimer.isActive())
        m_stateTimer.start(m_config.stateDelayMs);
    emit changed();
}

// Aims ten minutes before expiry: a ticket with 60 minutes left is renewed in 50. One with 5
// minutes left gives a negative time and is raised to ticketRenewMinMs, which keeps short-lived
// tickets from causing a tight loop.
void OrvaLink::startTicketTimer()
{
    const qint64 due = m_ticketExpiryMs - QDateTime::currentMSecsSinceEpoch() - kTicketRenewLeadMs;
    m_ticketTimer.start(static_cast<int>(std::clamp<qint64>(due, m_config.ticketRenewMinMs, kTicketRenewLatestMs)));
}

// The count rises before the check and a pong resets it to zero, so one answered ping is enough to
// keep the connection.
void OrvaLink::onPingTick()
{
    ++m_missedPongs;
    if (m_missedPongs < kMaxMissedPongs) {
        send(QJsonObject{{QStringLiteral("t"), QStringLiteral("ping")}});
        return;
    }
    closeSocket(false);
    scheduleReconnect();
}

// Renews over the open socket with an auth message instead of reconnecting. The generation check
// keeps a late reply from acting on a newer connection.
void OrvaLink::renewTicket()
{
    const int generation = m_generation;
    QPointer<OrvaLink> self(this);
    ensureTicket(true, [this, self, generation](bool ok) {
        if (!self || generation != m_generation || !m_socket)
            return;
        if (ok) {
            send(QJsonObject{{QStringLiteral("t"), QStringLiteral("auth")}, {QStringLiteral("ticket"), m_ticket}});
            startTicketTimer();
        } else if (isPaired()) {
            // A failed renewal does not end the connection; it is tried again after ticketRetryMs
            // as long as the PC is still paired.
            m_ticketTimer.start(m_config.ticketRetryMs);
        }
    });
}

// Filters a start or stop and stores it; the core is not touched here but in applyPickWish(). A
// start needs kind screen, transport omt and an input, and a refused one leaves the waiting wish
// as it was.
void OrvaLink::takePickWish(const QJsonObject &message)
{
    const bool start = message.value(QLatin1String("t")).toString() == QLatin1String("start");
    const bool startPending = m_pickWish.value(QLatin1String("t")).toString() == QLatin1String("start");
    const QString input = message.value(QLatin1String("input")).toString();
    if (start) {
        const QString kind = message.value(QLatin1String("kind")).toString();
        const QString transport = message.value(QLatin1String("transport")).toString();
        if (kind != QLatin1String("screen") || transport != QLatin1String("omt")) {
            qInfo("ORVA Riradi Dezuro: a start this version does not take (transport %s)",
                  qPrintable(plainText(transport, 64)));
            return;
        }
        if (input.isEmpty())
            return;
    } else {
        // A stop names the pick it ends: the one about to be applied, else the current one.
        const QString picked = startPending ? m_pickWish.value(QLatin1String("input")).toString() : m_mixerInput;
        // With input A applied and a start for B waiting, a stop for A is ignored and a stop for B
        // replaces that start. A stop without an input matches whatever is picked.
        if (!input.isEmpty() && input != picked)
            return;
    }
    // Starting or stopping the core takes milliseconds: a burst of picks is applied at a
    // bounded rate, and only the latest wish counts.
    m_pickWish = message;
    // The timer keeps its time; when it fires it takes the wish just stored.
    if (m_pickTimer.isActive())
        return;
    const qint64 since = m_sincePickApplied.isValid() ? m_sincePickApplied.elapsed() : m_config.pickIntervalMs;
    // With a 250 ms interval and the last pick applied 100 ms ago, this waits 150 ms. The first
    // pick waits 0 ms, which still defers it to the event loop.
    m_pickTimer.start(static_cast<int>(std::max<qint64>(0, m_config.pickIntervalMs - since)));
}

void OrvaLink::applyPickWish()
{
    // Emptied before the core is called, so a wish that arrives during that call is not
    // overwritten afterwards.
    const QJsonObject wish = std::exchange(m_pickWish, QJsonObject());
    if (wish.isEmpty())
        return;
    m_sincePickApplied.start();
    if (wish.value(QLatin1String("t")).toString() == QLatin1String("start"))
        onStart(wish);
    else
        releasePick();
}

void OrvaLink::onStart(const QJsonObject &message)
{
    const QString input = cutText(message.value(QLatin1String("input")).toString(), kMixerInputLength);
    m_stoppedHere = false;
    if (m_core && m_core->isSending()) {
        // Sending without a pick was begun on this PC, so a later release must leave it running.
        // With a pick already held, the flag is kept and just the input changes.
        if (m_mixerInput.isEmpty())
            m_startedByMixer = false;
    } else if (m_core) {
        QString reason;
        // startSending() can report its change while it runs; the flag keeps
        // onCoreSendingChanged() from taking that for an action on this PC.
        m_coreCallInProgress = true;
        const bool started = m_core->startSending(&reason);
        m_coreCallInProgress = false;
        m_startedByMixer = started;
        m_startFailed = !started;
        if (!started) {
            //: English: ORVA chose this PC, but sending cannot start: %1
            m_lastError = tr("ORVA가 이 PC를 골랐지만 보내기를 시작할 수 없습니다: %1").arg(reason);
        }
    }
    // Kept even if the start failed, so that a stop naming this input still matches and clears the
    // failure.
    m_mixerInput = input;
    emit changed();
    scheduleStateReport();
    emit changed();
}

// Ends the pick but stops the core only if the mixer started it; sending begun on this PC goes on.
void OrvaLink::releasePick()
{
    // A wish still waiting is part of the pick: it goes with it.
    m_pickTimer.stop();
    m_pickWish = QJsonObject();
    if (m_startedByMixer && m_core && m_core->isSending()) {
        m_coreCallInProgress = true;
        m_core->stopSending();
        m_coreCallInProgress = false;
    }
    // Read before the fields are cleared, so that releasing when nothing was picked or failed
    // stays silent.
    const bool active = !m_mixerInput.isEmpty() || m_startFailed;
    m_mixerInput.clear();
    m_startedByMixer = false;
    m_startFailed = false;
    if (active) {
        emit changed();
        scheduleStateReport();
        emit changed();
    }
}

void OrvaLink::checkOutgoingBacklog()
{
    if (!m_socket || m_socket->bytesToWrite() <= kMaxOutgoingBacklogBytes)
        return;
    qWarning("ORVA Riradi Dezuro: the relay does not read what this PC sends; connecting again");
    // Cut, not closed: a close frame would only queue behind the backlog.
    m_socket->disconnect(this);
    // The signals were disconnected first, so the abort does not reach onSocketLost(); the cleanup
    // and the single reconnect follow below.
    m_socket->abort();
    closeSocket(false);
    scheduleReconnect();
}

// Tells actions on this PC from those of onStart() and releasePick(), which set
// m_coreCallInProgress and keep the pick fields themselves. The change is announced and reported
// in both cases.
void OrvaLink::onCoreSendingChanged(bool sending)
{
    if (!m_coreCallInProgress) {
        if (sending) {
            m_stoppedHere = false;
            m_startFailed = false;
        } else if (!m_mixerInput.isEmpty()) {
            // Sending ended here while a pick was held: the pick is dropped and the report says
            // stopped. A later stop naming that input no longer matches and is ignored.
            m_mixerInput.clear();
            m_startedByMixer = false;
            m_stoppedHere = true;
        }
    }
    emit changed();
    scheduleStateReport();
}

} // namespace orva::sender
