/*
 * Runs the relay end of the device sockets. A bounded TCP server takes connections and passes them
 * to the WebSocket server for the handshake; accept() then gives each device socket a numbered
 * Connection with two timers. onText() logs, limits and dispatches incoming messages, and hello()
 * turns a connection with a valid ticket into a welcomed one. Commands from outside reach welcomed
 * connections through targets(). Closing only marks a Connection; onClosed() removes it later from
 * the event loop, so pointers to it stay valid while a call is running.
 */
#include "tools/orva-dev-service/RelayServer.h"

#include "tools/orva-dev-service/BoundedTcpServer.h"
#include "tools/orva-dev-service/RelayFaults.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <climits>

namespace orva::devservice {

namespace {

qint64 nowMs()
{
    // Wall-clock time, because ticket expiry times are measured against it.
    return QDateTime::currentMSecsSinceEpoch();
}

bool isStringIn(const QJsonValue &value, std::initializer_list<const char *> allowed)
{
    return value.isString() && std::any_of(allowed.begin(), allowed.end(), [&](const char *a) {
               return value.toString() == QLatin1String(a);
           });
}

// The members every hello and state carry; empty when they are sound, else what is wrong.
// The relay keeps going either way, but a developer wants to see it.
QString stateFault(const QJsonObject &state)
{
    // Checks run in a fixed order and only the first fault is reported. A missing member reads as
    // undefined and fails its type test.
    const QJsonValue name = state.value(QLatin1String("name"));
    if (!name.isString() || name.toString().isEmpty() || name.toString().size() > 40)
        return QStringLiteral("\"name\" is not a text of 1 to 40 characters");
    if (!isStringIn(state.value(QLatin1String("net")), {"", "ethernet", "wifi", "other", "none"}))
        return QStringLiteral("\"net\" is not one of the network kinds");
    if (!state.value(QLatin1String("preview")).isBool())
        return QStringLiteral("\"preview\" is not a boolean");
    if (!isStringIn(state.value(QLatin1String("sending")), {"", "live", "nomedia", "stopped"}))
        return QStringLiteral("\"sending\" is not one of the sending states");
    const QJsonObject omt = state.value(QLatin1String("omt")).toObject();
    if (!omt.value(QLatin1String("name")).isString() || !omt.value(QLatin1String("port")).isDouble())
        return QStringLiteral("\"omt\" is not {name, port}");
    // Only an explicit null means "no probe". A missing member is undefined, not null, so it goes
    // through the object checks and is reported.
    const QJsonValue probe = state.value(QLatin1String("probe"));
    if (!probe.isNull()) {
        const QJsonObject p = probe.toObject();
        const QJsonArray addrs = p.value(QLatin1String("addrs")).toArray();
        if (!p.value(QLatin1String("port")).isDouble() || addrs.isEmpty()
            || p.value(QLatin1String("id")).toString().size() != 22
            || !std::all_of(addrs.begin(), addrs.end(), [](const QJsonValue &a) { return a.isString(); }))
            return QStringLiteral("\"probe\" is neither null nor {port, addrs, id}");
    }
    return QString();
}

// Works on its own copy and strips what belongs to the message rather than the state. The result
// is stored with the device, so the ticket must not stay in it.
QJsonObject stateMembers(QJsonObject message)
{
    for (const char *member : {"t", "ticket", "version"})
        message.remove(QLatin1String(member));
    return message;
}

} // namespace

RelayServer::RelayServer(AccountRegistry &registry, PreviewStore &previews, ServiceLog &log, QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_previews(previews)
    , m_log(log)
    , m_server(new QWebSocketServer(QStringLiteral("orva-dev-relay"), QWebSocketServer::NonSecureMode, this))
{
    // The handshake has this long, and accept() then allows the same time again for the hello.
    m_server->setHandshakeTimeout(HelloTimeoutMs);
    connect(m_server, &QWebSocketServer::newConnection, this, &RelayServer::accept);
}

RelayServer::~RelayServer()
{
    // Signals are cut before abort(), so no handler of this object runs while it is being torn
    // down.
    for (auto &entry : m_connections) {
        entry.second->socket->disconnect(this);
        entry.second->socket->abort();
    }
}

bool RelayServer::listenOn(const QHostAddress &address, quint16 port, QString *error)
{
    // The sockets are counted from the first byte, before any handshake.
    auto *tcp = new BoundedTcpServer({MaxConnections, 0, 0}, this);
    connect(tcp, &BoundedTcpServer::refused, this,
            [this](const QString &reason) { m_log.line(QStringLiteral("relay refused: %1").arg(reason)); });
    if (!tcp->listen(address, port)) {
        *error = tcp->errorString();
        return false;
    }
    // Read back from the server because a requested port of 0 lets the system choose one.
    m_port = tcp->serverPort();
    // The WebSocket server never listens itself; it is fed from here.
    connect(tcp, &QTcpServer::newConnection, this, [this, tcp] {
        while (tcp->hasPendingConnections()) {
            QTcpSocket *connection = tcp->nextPendingConnection();
            // Entries whose socket has been deleted in the meantime are swept out first, so failed
            // handshakes do not pile up.
            m_handshaking.removeIf([](const auto &entry) { return entry.value().isNull(); });
            // Remembered by the client's port, so that accept() can find the TCP socket below the
            // finished WebSocket. The relay faults need it.
            m_handshaking.insert(connection->peerPort(), connection);
            m_server->handleConnection(connection);
        }
    });
    return true;
}

void RelayServer::accept()
{
    while (m_server->hasPendingConnections()) {
        QWebSocket *socket = m_server->nextPendingConnection();
        socket->setParent(this);
        // Numbers only go up. Timers and signal handlers keep the number instead of a pointer, so
        // a late call for a removed connection finds nothing and does nothing.
        const int number = m_nextNumber++;
        const QUrl url = socket->requestUrl();
        const bool deviceQuery = url.query() == QLatin1String("device=1");
        // Any other query is not printed: a careless client might carry a ticket there.
        m_log.line(QStringLiteral("relay c%1 open %2%3")
                       .arg(number)
                       .arg(url.path(), deviceQuery      ? QStringLiteral("?device=1")
                                        : url.hasQuery() ? QStringLiteral(" (another query)")
                                                         : QString()));
        // Only /ws?device=1 is let in. A refused socket gets no Connection, so it must be deleted
        // here.
        if (url.path() != QLatin1String("/ws") || !deviceQuery) {
            m_log.line(QStringLiteral("relay c%1 refused: not a device socket address").arg(number));
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("path"));
            socket->deleteLater();
            continue;
        }
        // Limits the frame and the whole message, so a large message cannot slip through as many
        // small frames.
        socket->setMaxAllowedIncomingFrameSize(MaxMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(MaxMessageBytes);

        auto connection = std::make_unique<Connection>();
        connection->number = number;
        connection->socket = socket;
        // Yields null when the TCP socket is gone; misbehaveAfterWelcome() allows for that.
        connection->tcp = m_handshaking.take(socket->peerPort());
        // Both timers are children of the WebSocket and are deleted with it.
        connection->helloTimer = new QTimer(socket);
        connection->helloTimer->setSingleShot(true);
        connect(connection->helloTimer, &QTimer::timeout, this, [this, number] {
            if (Connection *c = find(number)) {
                note(*c, QStringLiteral("no hello within %1 ms").arg(HelloTimeoutMs));
                closeConnection(*c, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("hello"));
            }
        });
        connection->helloTimer->start(HelloTimeoutMs);
        // Started by checkTicket() once a ticket is accepted, not here.
        connection->ticketTimer = new QTimer(socket);
        connection->ticketTimer->setSingleShot(true);
        connect(connection->ticketTimer, &QTimer::timeout, this, [this, number] {
            if (Connection *c = find(number))
                fail(*c, QStringLiteral("expired"), QWebSocketProtocol::CloseCodePolicyViolated);
        });

        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, number](const QString &text) { onText(number, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, number](const QByteArray &) {
            if (Connection *c = find(number)) {
                note(*c, QStringLiteral("a binary frame; only text frames are spoken here"));
                closeConnection(*c, QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("binary"));
            }
        });
        // Queued, so a socket that ends while a command walks the connections is taken out
        // only afterwards.
        connect(
            socket, &QWebSocket::disconnected, this, [this, number] { onClosed(number); }, Qt::QueuedConnection);
        m_connections.emplace(number, std::move(connection));
        // A peer gone between the handshake and here sends no disconnected signal any more.
        if (socket->state() != QAbstractSocket::ConnectedState)
            QMetaObject::invokeMethod(
                this, [this, number] { onClosed(number); }, Qt::QueuedConnection);
    }
}

void RelayServer::onText(int number, const QString &text)
{
    // The connection may have been removed already, so the number is looked up again for each
    // message.
    Connection *connection = find(number);
    if (!connection)
        return;
    const QByteArray bytes = text.toUtf8();
    m_log.line(QStringLiteral("relay in c%1 %2 %3")
                   .arg(number)
                   .arg(connection->deviceId.isEmpty() ? QStringLiteral("-") : connection->deviceId,
                        ServiceLog::describe(bytes)));
    // Messages that arrive after a close has begun are logged but not acted on.
    if (connection->closing)
        return;

    const qint64 now = nowMs();
    // A fixed window, not a sliding one. If it opens at 5000 ms, a message at 5999 still counts in
    // it and one at 6000 starts a new window.
    if (now - connection->windowStartMs >= 1000) {
        connection->windowStartMs = now;
        connection->windowMessages = 0;
    }
    // Every text message counts, pings and unreadable ones included, because this comes before
    // parsing. The first message over the limit closes the connection.
    if (++connection->windowMessages > MaxMessagesPerSecond) {
        note(*connection, QStringLiteral("more than %1 messages a second").arg(MaxMessagesPerSecond));
        closeConnection(*connection, QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("rate"));
        return;
    }

    // Text that is not a JSON object gives an empty object and an empty type. Before the welcome
    // that fails with "auth"; afterwards it is noted as unknown and ignored.
    const QJsonObject message = QJsonDocument::fromJson(bytes).object();
    const QString type = message.value(QLatin1String("t")).toString();
    if (!connection->welcomed) {
        if (type == QLatin1String("hello")) {
            hello(*connection, message);
        } else {
            note(*connection, QStringLiteral("a message before the hello"));
            fail(*connection, QStringLiteral("auth"), QWebSocketProtocol::CloseCodePolicyViolated);
        }
        return;
    }
    if (type == QLatin1String("ping")) {
        if (m_answerPings)
            send(*connection, QJsonObject{{QStringLiteral("t"), QStringLiteral("pong")}});
        else
            note(*connection, QStringLiteral("ping left unanswered"));
    } else if (type == QLatin1String("state")) {
        // A faulty state is noted and still stored, replacing the previous one as a whole.
        const QJsonObject state = stateMembers(message);
        const QString fault = stateFault(state);
        if (!fault.isEmpty())
            note(*connection, QStringLiteral("state: %1").arg(fault));
        // The device may have been removed from the registry while its socket is still open.
        if (Device *device = m_registry.device(connection->deviceId))
            device->state = state;
    } else if (type == QLatin1String("auth")) {
        auth(*connection, message);
    } else if (type == QLatin1String("preview")) {
        preview(*connection, message);
    } else if (type == QLatin1String("bye")) {
        note(*connection, QStringLiteral("the device says goodbye"));
    } else if (type == QLatin1String("hello")) {
        note(*connection, QStringLiteral("a second hello, ignored"));
    } else {
        note(*connection, QStringLiteral("an unknown message, ignored"));
    }
}

void RelayServer::onClosed(int number)
{
    // This can be queued twice for one connection, by the signal and by the check at the end of
    // accept(). The second call finds no entry and returns.
    const auto it = m_connections.find(number);
    if (it == m_connections.end())
        return;
    Connection &connection = *it->second;
    m_log.line(QStringLiteral("relay c%1 closed %2 \"%3\"")
                   .arg(number)
                   .arg(int(connection.socket->closeCode()))
                   .arg(connection.socket->closeReason().left(123)));
    if (connection.welcomed)
        m_log.line(QStringLiteral("relay c%1 device %2 offline").arg(number).arg(connection.deviceId));
    // The order matters: the log lines still read the Connection, and erase() destroys it. The
    // socket is not owned by the entry, so it is released separately.
    connection.socket->disconnect(this);
    connection.socket->deleteLater();
    m_connections.erase(it);
}

void RelayServer::hello(Connection &connection, const QJsonObject &message)
{
    QString deviceId;
    // On false the error has been sent and the connection is closing, so there is nothing left to
    // do. On true the ticket timer is already running.
    if (!checkTicket(connection, message.value(QLatin1String("ticket")).toString(), &deviceId))
        return;
    if (!message.value(QLatin1String("version")).isString())
        note(connection, QStringLiteral("hello: \"version\" is not a text"));
    const QJsonObject state = stateMembers(message);
    const QString fault = stateFault(state);
    if (!fault.isEmpty())
        note(connection, QStringLiteral("hello: %1").arg(fault));

    // One socket per device: a newer one takes over.
    for (Connection *other : targets(deviceId)) {
        // This connection is not welcomed yet, so targets() cannot return it and it does not
        // replace itself. The old socket is told why before it is closed.
        send(*other, QJsonObject{{QStringLiteral("t"), QStringLiteral("replaced")}});
        closeConnection(*other, QWebSocketProtocol::CloseCodeNormal, QStringLiteral("replaced"));
    }

    Device *device = m_registry.device(deviceId);
    // The ticket was accepted but the registry has no such device, so the client is told it is
    // revoked.
    if (!device) {
        fail(connection, QStringLiteral("revoked"), QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    device->state = state;
    // Stopped before the withheld welcome, or the timer would close the stalled connection as if
    // no hello had come.
    connection.helloTimer->stop();
    // The connection stays open but not welcomed: commands do not reach it, another hello would be
    // handled afresh, and the ticket timer can still end it. The device's state is stored and its
    // older socket replaced by now.
    if (m_fault == Fault::StallWelcome) {
        note(connection, QStringLiteral("welcome withheld"));
        return;
    }
    // Set before sending, so the log line for the welcome already carries the device id.
    connection.deviceId = deviceId;
    connection.welcomed = true;
    send(connection,
         QJsonObject{{QStringLiteral("t"), QStringLiteral("welcome")}, {QStringLiteral("watch"), device->watch}});
    m_log.line(QStringLiteral("relay c%1 device %2 online").arg(connection.number).arg(deviceId));
    // Comes last, so the welcome is already sent or queued when the fault begins.
    misbehaveAfterWelcome(connection);
}

void RelayServer::misbehaveAfterWelcome(Connection &connection)
{
    if (m_fault == Fault::None || m_fault == Fault::StallWelcome)
        return;
    // The faults below write to or abort the TCP socket directly, so without it they cannot be
    // played.
    if (!connection.tcp) {
        note(connection, QStringLiteral("no connection below the socket; fault not played"));
        return;
    }
    switch (m_fault) {
    case Fault::OversizedFrame:
        note(connection, QStringLiteral("a frame of %1 bytes").arg(OversizedFrameBytes));
        streamOversizedFrame(connection.tcp, OversizedFrameBytes);
        break;
    case Fault::DropAfterWelcome: {
        note(connection, QStringLiteral("dropped after the welcome"));
        // Pushes the welcome out first, because abort() throws away whatever is still queued.
        connection.socket->flush();
        QPointer<QTcpSocket> tcp = connection.tcp;
        // Deferred to the event loop so that the socket is not aborted while its own message
        // handler is still running. The weak pointer covers a socket deleted before then.
        QMetaObject::invokeMethod(
            this,
            [tcp] {
                if (tcp)
                    tcp->abort();
            },
            Qt::QueuedConnection);
        break;
    }
    case Fault::PingsUnread:
        note(connection, QStringLiteral("pings without end, nothing read"));
        floodPingsUnread(connection.socket, connection.tcp);
        break;
    case Fault::None:
    case Fault::StallWelcome:
        break;
    }
}

std::optional<RelayServer::Fault> RelayServer::faultNamed(const QString &name)
{
    static const QHash<QString, Fault> names{
        {QStringLiteral("none"), Fault::None},
        {QStringLiteral("stall-welcome"), Fault::StallWelcome},
        {QStringLiteral("oversized-frame"), Fault::OversizedFrame},
        {QStringLiteral("drop-after-welcome"), Fault::DropAfterWelcome},
        {QStringLiteral("pings-unread"), Fault::PingsUnread},
    };
    // An unknown name gives no value, which callers can tell apart from the "none" that switches
    // faults off.
    const auto it = names.constFind(name);
    if (it == names.constEnd())
        return std::nullopt;
    return it.value();
}

void RelayServer::auth(Connection &connection, const QJsonObject &message)
{
    QString deviceId;
    // The renewal itself happens in checkTicket(), which restarts the ticket timer with the new
    // expiry. A bad ticket closes the connection there.
    if (checkTicket(connection, message.value(QLatin1String("ticket")).toString(), &deviceId))
        note(connection, QStringLiteral("ticket renewed"));
}

// Used for both the hello and later renewals. Only a valid ticket returns true; in the other cases
// the client has been sent an error code and the connection is closing when this returns.
bool RelayServer::checkTicket(Connection &connection, const QString &ticket, QString *deviceId)
{
    qint64 expiresMs = 0;
    switch (m_registry.checkTicket(ticket, nowMs(), deviceId, &expiresMs)) {
    case AccountRegistry::TicketCheck::Valid:
        // A welcomed connection stays bound to its device, so another device's valid ticket is
        // refused. Before the welcome there is no device to compare with.
        if (connection.welcomed && *deviceId != connection.deviceId) {
            note(connection, QStringLiteral("a ticket of another device"));
            fail(connection, QStringLiteral("auth"), QWebSocketProtocol::CloseCodePolicyViolated);
            return false;
        }
        armTicketTimer(connection, expiresMs);
        return true;
    case AccountRegistry::TicketCheck::Unknown:
        fail(connection, QStringLiteral("auth"), QWebSocketProtocol::CloseCodePolicyViolated);
        return false;
    case AccountRegistry::TicketCheck::Expired:
        fail(connection, QStringLiteral("expired"), QWebSocketProtocol::CloseCodePolicyViolated);
        return false;
    case AccountRegistry::TicketCheck::Revoked:
        fail(connection, QStringLiteral("revoked"), QWebSocketProtocol::CloseCodePolicyViolated);
        return false;
    }
    return false;
}

void RelayServer::armTicketTimer(Connection &connection, qint64 expiresMs)
{
    // Starting a running timer replaces its old deadline. With an expiry at 10000 and the clock at
    // 4000 it fires after 6000 ms; an expiry already past gives 0 and fires on the next turn of
    // the event loop. The upper bound keeps the value within int.
    connection.ticketTimer->start(int(std::clamp<qint64>(expiresMs - nowMs(), 0, INT_MAX)));
}

void RelayServer::preview(Connection &connection, const QJsonObject &message)
{
    const Device *device = m_registry.device(connection.deviceId);
    // Previews are kept only while the device is being watched. An unwanted one is no reason to
    // close, since it may have been on its way when watching ended.
    if (!device || !device->watch) {
        note(connection, QStringLiteral("a preview nobody asked for, not kept"));
        return;
    }
    PreviewStore::Saved saved;
    QString error;
    // A missing "jpeg" member becomes empty text, which save() refuses. A refusal is only logged;
    // the connection stays open and the device is not told.
    if (!m_previews.save(connection.deviceId, message.value(QLatin1String("jpeg")).toString(), &saved, &error)) {
        note(connection, QStringLiteral("preview refused: %1").arg(error));
        return;
    }
    m_log.line(QStringLiteral("preview saved %1 %2x%3 %4 bytes %5")
                   .arg(connection.deviceId)
                   .arg(saved.size.width())
                   .arg(saved.size.height())
                   .arg(saved.bytes)
                   .arg(saved.path));
}

// The one way out for messages built as JSON here. The log gets the redacted form, the client the
// full one.
void RelayServer::send(Connection &connection, const QJsonObject &message)
{
    m_log.line(QStringLiteral("relay out c%1 %2 %3")
                   .arg(connection.number)
                   .arg(connection.deviceId.isEmpty() ? QStringLiteral("-") : connection.deviceId,
                        ServiceLog::redacted(message)));
    connection.socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// The code goes out twice: in the error message and again as the reason of the close frame.
void RelayServer::fail(Connection &connection, const QString &code, QWebSocketProtocol::CloseCode closeCode)
{
    send(connection, QJsonObject{{QStringLiteral("t"), QStringLiteral("error")}, {QStringLiteral("code"), code}});
    closeConnection(connection, closeCode, code);
}

void RelayServer::closeConnection(Connection &connection, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    // From here on onText() ignores the connection and targets() leaves it out, though its entry
    // remains until onClosed() runs.
    connection.closing = true;
    // Both timers stop, or one could fire during the closing handshake and fail the connection a
    // second time.
    connection.helloTimer->stop();
    connection.ticketTimer->stop();
    connection.socket->close(code, reason);
}

void RelayServer::note(const Connection &connection, const QString &text)
{
    m_log.line(QStringLiteral("relay note c%1 %2").arg(connection.number).arg(text));
}

// Decides which connections a command reaches: "*" means every welcomed one that is not closing,
// anything else must match the device id. The pointers hold only until control returns to the
// event loop, where onClosed() may free the entries, so callers must not keep them.
std::vector<RelayServer::Connection *> RelayServer::targets(const QString &device) const
{
    std::vector<Connection *> out;
    for (const auto &entry : m_connections) {
        Connection &c = *entry.second;
        if (c.welcomed && !c.closing && (device == QLatin1String("*") || c.deviceId == device))
            out.push_back(&c);
    }
    return out;
}

RelayServer::Connection *RelayServer::find(int number)
{
    const auto it = m_connections.find(number);
    return it == m_connections.end() ? nullptr : it->second.get();
}

bool RelayServer::hasOnline(const QString &device, QString *error) const
{
    // Online means welcomed and not closing, so a device stalled before its welcome counts as
    // offline.
    if (!targets(device).empty())
        return true;
    *error = device == QLatin1String("*") ? QStringLiteral("no device is online")
                                          : QStringLiteral("device %1 is not online").arg(device);
    return false;
}

int RelayServer::connectionOf(const QString &deviceId) const
{
    const auto online = targets(deviceId);
    // 0 stands for "not online".
    return online.empty() ? 0 : online.front()->number;
}

bool RelayServer::sendTo(const QString &device, const QJsonObject &message, QString *error)
{
    // With nobody online this is an error, not an empty success, so the caller has a reason to
    // show.
    if (!hasOnline(device, error))
        return false;
    for (Connection *c : targets(device))
        send(*c, message);
    return true;
}

bool RelayServer::sendTextTo(const QString &device, const QString &text, QString *error)
{
    if (!hasOnline(device, error))
        return false;
    for (Connection *c : targets(device)) {
        m_log.line(
            QStringLiteral("relay out c%1 %2 %3").arg(c->number).arg(c->deviceId, ServiceLog::describe(text.toUtf8())));
        // The text goes out exactly as given and is not parsed, so it can also be something that
        // is not valid JSON.
        c->socket->sendTextMessage(text);
    }
    return true;
}

bool RelayServer::sendAndClose(const QString &device, const QJsonObject &message, QWebSocketProtocol::CloseCode code,
                               const QString &reason, QString *error)
{
    if (!hasOnline(device, error))
        return false;
    for (Connection *c : targets(device)) {
        // The message must come before the close, since nothing can be sent after the close frame.
        send(*c, message);
        closeConnection(*c, code, reason);
    }
    return true;
}

bool RelayServer::drop(const QString &device, QString *error)
{
    if (!hasOnline(device, error))
        return false;
    for (Connection *c : targets(device)) {
        note(*c, QStringLiteral("dropped without a close frame"));
        // Does by hand what closeConnection() does, except that the socket is aborted, so the
        // client sees the connection break without a close code.
        c->closing = true;
        c->helloTimer->stop();
        c->ticketTimer->stop();
        c->socket->abort();
    }
    return true;
}

void RelayServer::ticketsExpired(const QString &deviceId)
{
    // If the device is offline the loop has nothing to visit, which is not an error.
    for (Connection *c : targets(deviceId))
        fail(*c, QStringLiteral("expired"), QWebSocketProtocol::CloseCodePolicyViolated);
}

void RelayServer::deviceRemoved(const QString &deviceId)
{
    QString ignored;
    // A removed device is often offline, so that case passes quietly and the error text is
    // dropped.
    if (hasOnline(deviceId, &ignored)) {
        // Here "revoked" is the message type itself, whereas a refused ticket sends type "error"
        // with the code "revoked".
        sendAndClose(deviceId, QJsonObject{{QStringLiteral("t"), QStringLiteral("revoked")}},
                     QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("revoked"), &ignored);
    }
}

} // namespace orva::devservice
