/*
 * Answers three pairing requests over HTTP and can replace any of those answers with a forced one
 * for tests. A request is numbered and logged, matched by path and method, checked against the
 * forced replies, and otherwise passed through answerFor() to the registry; respond() logs and
 * writes the result. The registry and the log are references and must outlive the server. Failed
 * PINs are remembered in a time-ordered queue that throttles pairing for all clients together.
 */
#include "tools/orva-dev-service/AccountHttpServer.h"

#include "tools/orva-dev-service/BoundedTcpServer.h"
#include "tools/orva-dev-service/RawAnswer.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>

namespace orva::devservice {

namespace {

constexpr qint64 ThrottleWindowMs = 60000;

// The match is exact, so "/api/pairing/pair/" with a trailing slash gives an empty name and ends
// as 404. The names must stay the same as those in isRequestName(), since forced replies are
// looked up by them.
QString requestName(const QString &path)
{
    if (path == QLatin1String("/api/pairing/pair"))
        return QStringLiteral("pair");
    if (path == QLatin1String("/api/pairing/ticket"))
        return QStringLiteral("ticket");
    if (path == QLatin1String("/api/pairing/forget"))
        return QStringLiteral("forget");
    return QString();
}

// Header names are case-insensitive in HTTP. The first match wins, and a missing header looks the
// same as one with an empty value.
QByteArray header(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &entry : request.headers()) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QByteArray();
}

// Blank text counts as missing, but the length is measured before trimming, so padding uses up the
// limit. With a limit of 40, a text of exactly 40 UTF-16 units passes.
bool isShortText(const QJsonValue &value, int maxLength)
{
    return value.isString() && !value.toString().trimmed().isEmpty() && value.toString().size() <= maxLength;
}

// The device info every pair and ticket request carries; empty when it is sound, else the
// member at fault.
QString deviceInfoFault(const QJsonObject &body)
{
    if (!isShortText(body.value(QLatin1String("name")), 40))
        return QStringLiteral("name");
    if (body.value(QLatin1String("kind")).toString() != QLatin1String("screen"))
        return QStringLiteral("kind");
    if (!isShortText(body.value(QLatin1String("platform")), 32))
        return QStringLiteral("platform");
    if (!isShortText(body.value(QLatin1String("app")), 64))
        return QStringLiteral("app");
    if (!isShortText(body.value(QLatin1String("app_version")), 32))
        return QStringLiteral("app_version");
    return QString();
}

// Copies only the five known members, so the rest of a request body, such as the PIN, does not end
// up in the stored device info. Call it after deviceInfoFault() has found nothing.
QJsonObject deviceInfo(const QJsonObject &body)
{
    QJsonObject info;
    for (const char *member : {"name", "kind", "platform", "app", "app_version"})
        info.insert(QLatin1String(member), body.value(QLatin1String(member)));
    return info;
}

QJsonObject errorBody(const QString &code)
{
    return QJsonObject{{QStringLiteral("error"), code}};
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

AccountHttpServer::AccountHttpServer(AccountRegistry &registry, ServiceLog &log, int pairFailuresPerMinute,
                                     QObject *parent)
    : QAbstractHttpServer(parent)
    , m_registry(registry)
    , m_log(log)
    , m_pairFailuresPerMinute(pairFailuresPerMinute)
{
}

// error must not be null, as it is written without a check when listening fails.
bool AccountHttpServer::listenOn(const QHostAddress &address, quint16 port, QString *error)
{
    m_tcp = new BoundedTcpServer({MaxConnections, MaxRequestBytes, IdleTimeoutMs}, this);
    connect(m_tcp, &BoundedTcpServer::refused, this,
            [this](const QString &reason) { m_log.line(QStringLiteral("http refused: %1").arg(reason)); });
    if (!m_tcp->listen(address, port)) {
        *error = m_tcp->errorString();
        return false;
    }
    // Read back from the socket rather than copied from the argument: with port 0 the system picks
    // a free one, and port() has to report that.
    m_port = m_tcp->serverPort();
    bind(m_tcp);
    return true;
}

bool AccountHttpServer::isRequestName(const QString &request)
{
    return request == QLatin1String("pair") || request == QLatin1String("ticket") || request == QLatin1String("forget");
}

// Normal deletes the entry, so the table holds only real overrides. A second call for the same
// request replaces the first. The name is not checked here; an unknown one would be stored without
// effect.
void AccountHttpServer::setForcedReply(const QString &request, const ForcedReply &reply)
{
    if (reply.kind == ForcedReply::Kind::Normal)
        m_forced.remove(request);
    else
        m_forced.insert(request, reply);
}

// Every path returns true, even those that send nothing, because false would make Qt go on to
// missingHandler() and answer 404.
bool AccountHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    BoundedTcpServer::requestDone(socket);
    const int number = ++m_requests;
    const QString path = request.url().path();
    const QByteArray authorization = header(request, "authorization");
    // "Bearer " is seven characters, so "Bearer abc" yields "abc". Any other scheme yields an
    // empty string, which ticket() and forget() treat as no key. The log tells only whether a key
    // came, not its value.
    const QString bearer = authorization.startsWith("Bearer ") ? QString::fromLatin1(authorization.mid(7)) : QString();
    const bool post = request.method() == QHttpServerRequest::Method::Post;
    m_log.line(QStringLiteral("http in r%1 %2 %3 bearer=%4 %5")
                   .arg(number)
                   .arg(post ? QStringLiteral("POST") : QStringLiteral("other"), path,
                        bearer.isEmpty() ? QStringLiteral("no") : QStringLiteral("yes"),
                        ServiceLog::describe(request.body())));

    const QString name = requestName(path);
    // Path before method: a GET on an unknown path is 404, a GET on a known one is 405. Both leave
    // before the forced replies are looked up, so such a request does not use up a reply meant for
    // one time.
    if (name.isEmpty()) {
        respond(request, socket, number, 404, compact(errorBody(QStringLiteral("not_found"))));
        return true;
    }
    if (!post) {
        respond(request, socket, number, 405, compact(errorBody(QStringLiteral("method"))));
        return true;
    }

    const auto forced = m_forced.constFind(name);
    if (forced != m_forced.constEnd()) {
        // A copy, because removing the entry below would leave a reference into the table dangling
        // while the switch still reads it.
        const ForcedReply reply = forced.value();
        if (reply.once)
            m_forced.remove(name);
        switch (reply.kind) {
        case ForcedReply::Kind::Hang:
            m_log.line(QStringLiteral("http out r%1 (no answer)").arg(number));
            return true;
        case ForcedReply::Kind::Close: {
            m_log.line(QStringLiteral("http out r%1 (closed without an answer)").arg(number));
            // The socket may be deleted before the queued call runs; the guarded pointer is then
            // null and the abort is skipped.
            QPointer<QTcpSocket> guard(socket);
            // Not from inside the parser's own call.
            QMetaObject::invokeMethod(
                this,
                [guard] {
                    if (guard)
                        guard->abort();
                },
                Qt::QueuedConnection);
            return true;
        }
        case ForcedReply::Kind::Status:
            respond(request, socket, number, reply.status, reply.body);
            return true;
        case ForcedReply::Kind::Slow: {
            // The request is really carried out, so a slow "pair" adds a device and a slow
            // "forget" removes one. Only the delivery differs from a normal answer.
            const Answer answer = answerFor(name, request, bearer);
            const QByteArray body = compact(answer.body);
            m_log.line(QStringLiteral("http out r%1 %2 %3, a byte a second")
                           .arg(number)
                           .arg(answer.status)
                           .arg(ServiceLog::describe(body)));
            // The response is put together by hand because it bypasses the responder.
            // Content-Length must be the byte size of the compact JSON, so that the client knows
            // how much is still to come.
            RawAnswer::start(socket, RawAnswer::Kind::Slow,
                             "HTTP/1.1 " + QByteArray::number(answer.status)
                                 + " Answer\r\nContent-Type: application/json\r\nContent-Length: "
                                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            return true;
        }
        case ForcedReply::Kind::EndlessChunks:
            m_log.line(QStringLiteral("http out r%1 200 (chunks without end)").arg(number));
            RawAnswer::start(socket, RawAnswer::Kind::EndlessChunks, {});
            return true;
        case ForcedReply::Kind::EndlessHeaders:
            m_log.line(QStringLiteral("http out r%1 (headers without end)").arg(number));
            RawAnswer::start(socket, RawAnswer::Kind::EndlessHeaders, {});
            return true;
        case ForcedReply::Kind::Normal:
            break;
        }
    }

    const Answer answer = answerFor(name, request, bearer);
    respond(request, socket, number, answer.status, compact(answer.body));
    return true;
}

// Expects a name from requestName(), as whatever is neither "pair" nor "ticket" is handled as
// "forget".
AccountHttpServer::Answer AccountHttpServer::answerFor(const QString &name, const QHttpServerRequest &request,
                                                       const QString &bearer)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body(), &parseError);
    // Compared as a prefix, so "application/json; charset=utf-8" passes. This check comes before
    // the parse result is used: a wrong type with a broken body gets 415, not 400.
    if (!header(request, "content-type").startsWith("application/json"))
        return {415, errorBody(QStringLiteral("content_type"))};
    // An array or an empty body is refused as well. This holds for "forget" too, which reads no
    // member but still needs at least "{}".
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return {400, errorBody(QStringLiteral("body"))};
    if (name == QLatin1String("pair"))
        return pair(document.object());
    if (name == QLatin1String("ticket"))
        return ticket(bearer, document.object());
    return forget(bearer);
}

// Draws from the same counter as handleRequest(), so a request number appears once in the log's
// incoming sequence or here, not in both.
void AccountHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    respond(request, socket, ++m_requests, 404, compact(errorBody(QStringLiteral("not_found"))));
}

// The throttle comes first, so while it holds even a correct PIN gets 429 and the answer gives
// away nothing about it. Only malformed and unknown PINs count as failures; bad device info and a
// refusal by the registry do not.
AccountHttpServer::Answer AccountHttpServer::pair(const QJsonObject &body)
{
    // One reading of the clock serves the throttle, the failure's time stamp and the ticket, so
    // they agree with each other.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int retryAfter = 0;
    if (pairingThrottled(now, &retryAfter)) {
        return {429, QJsonObject{{QStringLiteral("error"), QStringLiteral("rate_limited")},
                                 {QStringLiteral("retry_after"), retryAfter}}};
    }
    const QString fault = deviceInfoFault(body);
    if (!fault.isEmpty()) {
        m_log.line(QStringLiteral("http note: device info member \"%1\" missing or malformed").arg(fault));
        return {400, errorBody(QStringLiteral("device_info"))};
    }
    const QString pin = body.value(QLatin1String("pin")).toString();
    if (!AccountRegistry::isPinForm(pin)) {
        countPairFailure(now);
        return {400, errorBody(QStringLiteral("format"))};
    }
    const Account *account = m_registry.accountByPin(pin);
    if (!account) {
        countPairFailure(now);
        return {404, errorBody(QStringLiteral("pin_unknown"))};
    }
    QString errorCode;
    Device *device = m_registry.addDevice(account->id, deviceInfo(body), &errorCode);
    // The registry supplies the reason in errorCode, and it goes to the client unchanged.
    if (!device)
        return {409, errorBody(errorCode)};
    const TicketGrant grant = m_registry.issueTicket(device->id, now);
    m_log.line(QStringLiteral("device %1 paired to %2").arg(device->id, account->id));
    return {200, QJsonObject{{QStringLiteral("device_id"), device->id},
                             {QStringLiteral("device_key"), device->key},
                             {QStringLiteral("account_label"), account->label},
                             {QStringLiteral("ticket"), grant.ticket},
                             {QStringLiteral("ticket_ttl"), grant.ttlSeconds}}};
}

// The key is checked before the body, so an unknown device gets 401 however its device info looks.
// On success the stored info is replaced as a whole by what the request carries.
AccountHttpServer::Answer AccountHttpServer::ticket(const QString &bearer, const QJsonObject &body)
{
    Device *device = bearer.isEmpty() ? nullptr : m_registry.deviceByKey(bearer);
    if (!device)
        return {401, errorBody(QStringLiteral("unauthorized"))};
    const QString fault = deviceInfoFault(body);
    if (!fault.isEmpty()) {
        m_log.line(QStringLiteral("http note: device info member \"%1\" missing or malformed").arg(fault));
        return {400, errorBody(QStringLiteral("device_info"))};
    }
    device->info = deviceInfo(body);
    const TicketGrant grant = m_registry.issueTicket(device->id, QDateTime::currentMSecsSinceEpoch());
    const Account *account = m_registry.account(device->accountId);
    // If the account cannot be found the ticket is still issued, with an empty label.
    return {200, QJsonObject{{QStringLiteral("ticket"), grant.ticket},
                             {QStringLiteral("ticket_ttl"), grant.ttlSeconds},
                             {QStringLiteral("account_label"), account ? account->label : QString()}}};
}

AccountHttpServer::Answer AccountHttpServer::forget(const QString &bearer)
{
    Device *device = bearer.isEmpty() ? nullptr : m_registry.deviceByKey(bearer);
    if (!device)
        return {401, errorBody(QStringLiteral("unauthorized"))};
    // The id is copied because the log line and the signal need it after the device has been
    // removed from the registry.
    const QString id = device->id;
    m_registry.removeDevice(id);
    m_log.line(QStringLiteral("device %1 forgotten").arg(id));
    // Slots connected directly run here, before the 200 is written to the client.
    emit deviceForgotten(id);
    return {200, QJsonObject()};
}

// Drops expired failures, then compares the rest with the limit. The queue is oldest first, so
// trimming stops at the first entry still inside the window. retryAfterSeconds is set only when
// the result is true.
bool AccountHttpServer::pairingThrottled(qint64 nowMs, int *retryAfterSeconds)
{
    // A failure at time t counts up to t + 59999 ms and is gone at exactly t + 60000.
    while (!m_pairFailures.empty() && m_pairFailures.front() + ThrottleWindowMs <= nowMs)
        m_pairFailures.pop_front();
    if (int(m_pairFailures.size()) < m_pairFailuresPerMinute)
        return false;
    *retryAfterSeconds = int((m_pairFailures.front() + ThrottleWindowMs - nowMs + 999) / 1000);
    // The wait runs until the oldest failure expires, rounded up so that a client does not return
    // too early: with the oldest at 1000 and now at 20500, 40500 ms remain, and (40500 + 999) /
    // 1000 gives 41 seconds.
    return true;
}

// Append only, with the time pair() took on entry, which keeps the queue in order. Throttled
// attempts return before reaching this, so retrying during the wait does not lengthen it.
void AccountHttpServer::countPairFailure(qint64 nowMs)
{
    m_pairFailures.push_back(nowMs);
}

void AccountHttpServer::respond(const QHttpServerRequest &request, QTcpSocket *socket, int number, int status,
                                const QByteArray &body)
{
    m_log.line(QStringLiteral("http out r%1 %2 %3").arg(number).arg(status).arg(ServiceLog::describe(body)));
    QHttpServerResponder responder = makeResponder(request, socket);
    const auto code = static_cast<QHttpServerResponder::StatusCode>(status);
    // An empty JSON object is still the two bytes "{}", so the service's own answers take the
    // other branch. Only a forced status with no body is sent without a content type.
    if (body.isEmpty())
        responder.write(code);
    else
        responder.write(body, {{"Content-Type", "application/json"}}, code);
}

} // namespace orva::devservice
