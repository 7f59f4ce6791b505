/*
 * Keeps this device paired with an account and holds the ticket that the device key buys. The id
 * and key come either from the secret store in start() or from a PIN through pair() and
 * onPairReply(); both ways end in Connecting, a running network check and open(). Requests to the
 * account service go through post(), which hands its callback status 0 and a ready message when
 * there was no HTTP answer. Replies come later, so onTicketReply() compares the key it was asked
 * with against the current one before it changes anything.
 */
#include "sender/link/OrvaLink.h"

#include "sender/core/ApplicationIdentity.h"
#include "sender/core/SenderCore.h"
#include "sender/link/AccountRequest.h"
#include "sender/link/LinkDeployment.h"
#include "sender/link/LinkRules.h"
#include "vamu/platform/secrets/SecretWipe.h"
#include "vamu/platform/secrets/SecretStore.h"

#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>

namespace orva::sender {

namespace {

constexpr char kIdentitySecret[] = "orva-device";
// A ticket this close to its expiry counts as used up: one issued for 1800 s is renewed by the
// first ensureTicket() call after 1500 s.
constexpr qint64 kTicketRefreshMarginMs = 300000;
constexpr qint64 kDefaultTicketTtlSeconds = 1800;
constexpr qint64 kMinTicketTtlSeconds = 60;
constexpr qint64 kDefaultRetryAfterSeconds = 60;
// Replies are a few hundred bytes; a larger one is cut off and counts as no answer.
constexpr qint64 kMaxReplyBytes = 256 * 1024;
constexpr qint64 kMaxReplyHeadBytes = 16 * 1024;
constexpr int kProxyCredentialsNeeded = 407;
constexpr int kProxyForbidden = 403;

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Bounded above as well, so that no peer's number overflows the expiry.
qint64 ticketExpiryFrom(const QJsonObject &reply)
{
    // A reply without a ttl gives 1800 s, and a ttl of 5 is raised to 60. The upper bound is
    // 31,622,400 s, far from overflowing when multiplied by 1000.
    const qint64 ttl = std::clamp(integerMember(reply, "ticket_ttl", kDefaultTicketTtlSeconds), kMinTicketTtlSeconds,
                                  qint64(366) * 24 * 3600);
    return nowMs() + ttl * 1000;
}

} // namespace

OrvaLink::Config::Config()
    : accountUrl(QString::fromLatin1(deployment::kAccountUrl))
    , relayUrl(QString::fromLatin1(deployment::kRelayUrl))
{
}

// A nonzero reconnectSeed makes the back-off draw from a generator of its own and so repeat its
// waits; zero uses the global one. The core may be null, and then no core signals are connected.
OrvaLink::OrvaLink(SenderCore *core, const Config &config, QObject *parent)
    : QObject(parent)
    , m_core(core)
    , m_config(config)
    , m_reconnectRandom(config.reconnectSeed)
    , m_backoff(config.reconnectMaxMs, config.reconnectSeed ? &m_reconnectRandom : QRandomGenerator::global())
{
    // Timers not made single-shot here, such as the ping, preview and network ones, repeat until
    // they are stopped.
    m_reconnectTimer.setSingleShot(true);
    m_ticketTimer.setSingleShot(true);
    m_stateTimer.setSingleShot(true);
    m_welcomeTimer.setSingleShot(true);
    m_stableTimer.setSingleShot(true);
    m_pickTimer.setSingleShot(true);
    m_firstPreviewTimer.setSingleShot(true);
    m_previewTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &OrvaLink::open);
    connect(&m_ticketTimer, &QTimer::timeout, this, &OrvaLink::renewTicket);
    connect(&m_stateTimer, &QTimer::timeout, this, &OrvaLink::pushState);
    connect(&m_pingTimer, &QTimer::timeout, this, &OrvaLink::onPingTick);
    connect(&m_previewTimer, &QTimer::timeout, this, &OrvaLink::sendPreview);
    connect(&m_firstPreviewTimer, &QTimer::timeout, this, &OrvaLink::sendPreview);
    // Without this limit a relay that takes the connection but never welcomes the device would
    // hold the link in between for good.
    connect(&m_welcomeTimer, &QTimer::timeout, this, [this] {
        qWarning("ORVA Riradi Dezuro: the relay did not welcome the device within %d ms", m_config.welcomeTimeoutMs);
        closeSocket(false);
        scheduleReconnect();
    });
    // The back-off starts over when this timer runs out; a new pairing and reloadPairing() reset
    // it as well.
    connect(&m_stableTimer, &QTimer::timeout, this, [this] { m_backoff.reset(); });
    connect(&m_backlogTimer, &QTimer::timeout, this, &OrvaLink::checkOutgoingBacklog);
    connect(&m_pickTimer, &QTimer::timeout, this, &OrvaLink::applyPickWish);
    connect(&m_networkTimer, &QTimer::timeout, this, &OrvaLink::refreshNetwork);
    if (m_core) {
        connect(m_core, &SenderCore::sendingChanged, this, &OrvaLink::onCoreSendingChanged);
        connect(m_core, &SenderCore::streamRestarted, this, [this] {
            emit changed();
            scheduleStateReport();
        });
    }
}

OrvaLink::~OrvaLink()
{
    // Signals are blocked first, so that closing the sockets cannot call receivers with a
    // half-destroyed link.
    blockSignals(true);
    m_closed = true;
    closeSocket(false);
    closeProbe();
    vamu::platform::wipe(m_deviceKey);
}

bool OrvaLink::remoteSending() const
{
    return m_core && m_core->isSending() && !m_mixerInput.isEmpty();
}

void OrvaLink::setState(State state)
{
    // Entering the same state again emits nothing, so a caller that also changed the error or the
    // label has to emit changed() itself.
    if (m_state == state)
        return;
    m_state = state;
    emit changed();
}

QString OrvaLink::serverErrorText(const QString &detail) const
{
    //: English: ORVA server error (%1)
    return tr("ORVA 서버 오류 (%1)").arg(detail);
}

QString OrvaLink::timedOutText() const
{
    //: English: The ORVA server did not answer in time. Try again in a moment.
    return tr("ORVA 서버가 제때 답하지 않았습니다. 잠시 뒤에 다시 하세요.");
}

QString OrvaLink::unreachableText() const
{
    //: English: Cannot reach the ORVA server. Check the internet connection.
    return tr("ORVA 서버에 연결할 수 없습니다. 인터넷 연결을 확인하세요.");
}

QString OrvaLink::addressFaultText(AddressFault fault, const QUrl &url, AddressUse use) const
{
    // A user name or password in the configured address must not show up in a message.
    const QString address = url.toDisplayString(QUrl::RemoveUserInfo);
    QString reason;
    switch (fault) {
    case AddressFault::None:
        return {};
    case AddressFault::Unusable:
        //: English: %1 is not a usable address
        reason = tr("%1은(는) 쓸 수 있는 주소가 아닙니다").arg(address);
        break;
    case AddressFault::NotEncrypted:
        //: English: %1 is not encrypted and not on this PC
        reason = tr("%1은(는) 암호화되지 않았고 이 PC에 있지도 않습니다").arg(address);
        break;
    case AddressFault::WrongScheme:
        //: English: %1: only %2 addresses can be used
        reason = tr("%1: %2 주소만 쓸 수 있습니다")
                     .arg(address, use == AddressUse::Account ? QStringLiteral("https") : QStringLiteral("https, wss"));
        break;
    }
    if (use == AddressUse::Account) {
        //: English: The ORVA server address is not safe for the device key: %1
        return tr("ORVA 서버 주소가 기기 키를 보내기에 안전하지 않습니다: %1").arg(reason);
    }
    //: English: The ORVA relay address is not safe for the device: %1
    return tr("ORVA 릴레이 주소가 이 기기에 안전하지 않습니다: %1").arg(reason);
}

QString OrvaLink::proxyRefusedText(const ProxyDecision::Choice &proxy, int status) const
{
    const QString name = ProxyDecision::displayName(proxy.proxy);
    // Without a status code from the proxy there is nothing to put in brackets.
    if (status <= 0) {
        //: English: The proxy %1 refused the connection.
        return tr("프록시 %1에서 연결을 거부했습니다.").arg(name);
    }
    QString reason = QString::number(status);
    if (status == kProxyCredentialsNeeded) {
        //: English: 407: credentials needed
        reason = tr("407: 사용자 이름과 암호가 필요합니다");
    } else if (status == kProxyForbidden) {
        //: English: 403: not allowed
        reason = tr("403: 허용되지 않습니다");
    }
    //: English: The proxy %1 refused the connection (%2).
    return tr("프록시 %1에서 연결을 거부했습니다 (%2).").arg(name, reason);
}

QString OrvaLink::proxyUnreachableText(const ProxyDecision::Choice &proxy) const
{
    // AccountRequest reports a proxy of an unsupported kind and one that does not respond as the
    // same outcome; the choice tells them apart, and for the first the message names the setting
    // it came from.
    if (proxy.kind == ProxyDecision::Kind::Unusable) {
        //: English: This program cannot use the proxy %1 (set in %2).
        return tr("이 프로그램은 프록시 %1을(를) 쓸 수 없습니다 (%2에서 설정).")
            .arg(proxy.proxy.toDisplayString(QUrl::RemoveUserInfo), proxy.variable);
    }
    //: English: Cannot reach the proxy %1. Check the proxy settings.
    return tr("프록시 %1에 연결할 수 없습니다. 프록시 설정을 확인하세요.").arg(ProxyDecision::displayName(proxy.proxy));
}

// Takes up the stored pairing if its id and key pass the rules, and otherwise ends in Unpaired
// without contacting the service.
void OrvaLink::start()
{
    QString refusal;
    QByteArray stored = vamu::platform::readSecret(vamu::platform::secretsDirectory(m_config.secretsDir),
                                                   QLatin1String(kIdentitySecret), &refusal);
    QJsonObject identity = QJsonDocument::fromJson(stored).object();
    // Noted before the wipe destroys the text, because the check below needs to know whether there
    // was any.
    const bool anythingStored = !stored.isEmpty();
    vamu::platform::wipe(stored);
    const QString id = identity.value(QLatin1String("device_id")).toString();
    QString key = identity.value(QLatin1String("device_key")).toString();
    identity = {};
    // The limit for a stored key applies here, 100 characters included. An empty store without a
    // refusal is simply an unpaired device and is not logged.
    if (refusal.isEmpty() && anythingStored && (!isValidDeviceId(id) || !isAcceptableDeviceKey(key, true)))
        refusal = QStringLiteral("it holds no usable device id and key");
    if (!isValidDeviceId(id) || !isAcceptableDeviceKey(key, true)) {
        vamu::platform::wipe(key);
        // Why the pairing is gone, never the key itself.
        if (!refusal.isEmpty())
            qWarning("ORVA Riradi Dezuro: the stored pairing is not used: %s", qPrintable(refusal));
        setState(Unpaired);
        return;
    }
    m_deviceId = id;
    // The exchange hands the key over and leaves the local string empty, so no second copy stays
    // behind.
    m_deviceKey = std::exchange(key, QString());
    m_accountLabel = cutText(identity.value(QLatin1String("account_label")).toString(), kAccountLabelMaxLength);
    setState(Connecting);
    refreshNetwork();
    m_networkTimer.start(m_config.networkCheckMs);
    open();
}

// Goes out with the pair request and with each ticket request, so a renamed source reaches the
// service with the next ticket.
QJsonObject OrvaLink::deviceInfo() const
{
    return {
        {QStringLiteral("name"), deviceName(m_core ? effectiveSourceName(m_core->settings()) : QString())},
        {QStringLiteral("kind"), QStringLiteral("screen")},
        {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("app"), QLatin1String(kProductName)},
        {QStringLiteral("app_version"), QLatin1String(kApplicationVersion)},
    };
}

// Sends one JSON request and passes the outcome to callback. With an HTTP answer the callback gets
// its status, the reply's "error" member and the whole object; without one it gets status 0, a
// message ready to show and an empty object.
void OrvaLink::post(const QString &path, const QJsonObject &body, const QByteArray &bearer, PostCallback callback)
{
    QPointer<OrvaLink> self(this);
    // The key travels in the Authorization header: only to an https address, or in the
    // clear to this PC; no other scheme, whatever the address says.
    const AddressFault fault = addressFault(m_config.accountUrl, AddressUse::Account);
    if (fault != AddressFault::None) {
        const QString text = addressFaultText(fault, m_config.accountUrl, AddressUse::Account);
        // Queued, so that a refused address reaches the callback after post() has returned and not
        // in the middle of the caller's work.
        QMetaObject::invokeMethod(
            this,
            [self, callback, text] {
                if (self)
                    callback(0, text, {});
            },
            Qt::QueuedConnection);
        return;
    }
    QUrl url = m_config.accountUrl;
    // Replaces whatever path the configured address has; DecodedMode takes a percent sign
    // literally.
    url.setPath(path, QUrl::DecodedMode);
    AccountRequest::Headers headers{
        {"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"User-Agent", QByteArrayLiteral("ORVA-Riradi-Dezuro/") + kApplicationVersion},
    };
    // The pair request has no key yet and goes out without this header.
    if (!bearer.isEmpty())
        headers.append({"Authorization", QByteArrayLiteral("Bearer ") + bearer});
    // The choice is also captured by the lambda below, so an error message names the proxy this
    // request really used.
    const ProxyDecision::Choice proxy = m_proxyDecision.choose(url);
    // Redirects are not followed: they would carry the bearer header wherever the server points.
    QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The link is the parent, so a request still running is destroyed along with it.
    auto *request = new AccountRequest(url, headers, text,
                                       {m_config.requestTimeoutMs, kMaxReplyHeadBytes, kMaxReplyBytes}, proxy, this);
    vamu::platform::wipe(text);
    for (auto &header : headers)
        vamu::platform::wipe(header.second);
    connect(request, &AccountRequest::finished, this,
            [this, request, callback, proxy, url](AccountRequest::Outcome outcome, int status, const QByteArray &data) {
                // The request is still emitting its signal here; deleting it directly would
                // destroy it under its own call.
                request->deleteLater();
                using Outcome = AccountRequest::Outcome;
                switch (outcome) {
                case Outcome::Answered: {
                    // A body that is not a JSON object gives an empty one, so the callback sees an
                    // empty error code and has only the status to go by.
                    const QJsonObject object = QJsonDocument::fromJson(data).object();
                    callback(status, object.value(QLatin1String("error")).toString(), object);
                    return;
                }
                case Outcome::TimedOut:
                    callback(0, timedOutText(), {});
                    return;
                case Outcome::ProxyRefused:
                    callback(0, proxyRefusedText(proxy, status), {});
                    return;
                case Outcome::ProxyUnreachable:
                    callback(0, proxyUnreachableText(proxy), {});
                    return;
                case Outcome::UnsafeAddress:
                    callback(0, addressFaultText(addressFault(url, AddressUse::Account), url, AddressUse::Account), {});
                    return;
                case Outcome::Unreachable:
                // The user can do nothing different about these four, so they share the message
                // about the connection.
                case Outcome::Oversized:
                case Outcome::Malformed:
                case Outcome::Unsendable:
                    break;
                }
                callback(0, unreachableText(), {});
            });
    request->start();
}

void OrvaLink::pair(const QString &pin)
{
    const QString normalized = normalizePin(pin);
    // Checked before anything else, so a mistyped PIN does not cost the device its present
    // pairing.
    if (normalized.isEmpty()) {
        //: English: A device PIN has 8 characters (never the digits 0 and 1 or the letters O, I and L).
        m_lastError = tr("기기 PIN은 8자리입니다 (숫자 0·1과 글자 O·I·L은 쓰지 않습니다).");
        emit changed();
        emit pairFinished(false, m_lastError);
        return;
    }
    // A second call while a reply is awaited is dropped without a pairFinished of its own; the
    // running attempt will report.
    if (m_state == Pairing)
        return;
    // The old pairing is given up before the new one is known to succeed, so a wrong but
    // well-formed PIN leaves the device unpaired.
    if (isPaired())
        unpair();
    m_closed = false;
    m_lastError.clear();
    setState(Pairing);

    QJsonObject body = deviceInfo();
    body.insert(QStringLiteral("pin"), normalized);
    post(QStringLiteral("/api/pairing/pair"), body, {},
         [this](int status, const QString &errorCode, const QJsonObject &reply) {
             onPairReply(status, errorCode, reply);
         });
}

// Adopts the new pairing on a 200 with a usable id and key; the other replies end in
// failPairing(). For status 0, errorCode is already a text for the user, otherwise it is the
// service's short code.
void OrvaLink::onPairReply(int status, const QString &errorCode, const QJsonObject &reply)
{
    if (status == 0) { // no answer: the request says why
        failPairing(errorCode);
        return;
    }
    if (status == 400 && errorCode == QLatin1String("format")) {
        failPairing(tr("기기 PIN은 8자리입니다 (숫자 0·1과 글자 O·I·L은 쓰지 않습니다)."));
        return;
    }
    if (status == 404) {
        //: English: No account has this PIN. Check the 8-character device PIN in ORVA Settings › My devices.
        failPairing(tr("이 PIN을 가진 계정이 없습니다. ORVA 설정 › 내 기기의 8자리 기기 PIN을 확인하세요."));
        return;
    }
    if (status == 409) {
        //: English: This account has too many connected devices. Remove one you no longer use in ORVA Settings › My
        //: devices.
        failPairing(tr("이 계정에 연결된 기기가 너무 많습니다. ORVA 설정 › 내 기기에서 쓰지 않는 기기를 해제하세요."));
        return;
    }
    if (status == 429) {
        // A retry_after of 90 shows as 2 minutes, and a missing one counts as 60 seconds and shows
        // as 1.
        const int minutes = retryMinutes(integerMember(reply, "retry_after", kDefaultRetryAfterSeconds));
        //: English: Too many tries. Try again in %1 min.
        failPairing(tr("너무 많이 시도했습니다. %1분 뒤에 다시 하세요.").arg(minutes));
        return;
    }
    if (status != 200) {
        // The code is a peer's text going into a message, hence cut to 40 characters and stripped
        // of control characters; with no code the status number stands in.
        failPairing(serverErrorText(errorCode.isEmpty() ? QString::number(status) : plainText(errorCode, 40)));
        return;
    }
    const QString id = reply.value(QLatin1String("device_id")).toString();
    const QString key = reply.value(QLatin1String("device_key")).toString();
    // The stricter limit for a reply means that a key accepted here also passes the check in
    // start() later.
    if (!isValidDeviceId(id) || !isAcceptableDeviceKey(key, false)) {
        failPairing(serverErrorText(QStringLiteral("answer")));
        return;
    }
    // The members are filled first because saveIdentity() writes from them; if that fails,
    // clearIdentity() takes them back.
    m_deviceId = id;
    m_deviceKey = key;
    m_accountLabel = cutText(reply.value(QLatin1String("account_label")).toString(), kAccountLabelMaxLength);
    m_ticket = reply.value(QLatin1String("ticket")).toString();
    m_ticketExpiryMs = ticketExpiryFrom(reply);
    QString storeError;
    // A pairing that cannot be stored would be lost at the next start, so it is not used for this
    // run either.
    if (!saveIdentity(&storeError)) {
        clearIdentity();
        //: English: Cannot store the connection on this PC: %1
        failPairing(tr("이 PC에 연결 정보를 저장할 수 없습니다: %1").arg(storeError));
        return;
    }
    m_backoff.reset();
    setState(Connecting);
    refreshNetwork();
    m_networkTimer.start(m_config.networkCheckMs);
    emit changed();
    emit pairFinished(true, QString());
    open();
}

// changed() is emitted apart from setState(), which stays silent if the link was already Unpaired
// although the error text is new.
void OrvaLink::failPairing(const QString &message)
{
    m_lastError = message;
    setState(Unpaired);
    emit changed();
    emit pairFinished(false, message);
}

// The ticket is not stored, so a restarted program has to ask for one with the key. error may be
// null when the caller does not need the reason.
bool OrvaLink::saveIdentity(QString *error)
{
    const QJsonObject identity{
        {QStringLiteral("v"), 1},
        {QStringLiteral("device_id"), m_deviceId},
        {QStringLiteral("device_key"), m_deviceKey},
        {QStringLiteral("account_label"), m_accountLabel},
    };
    QByteArray text = QJsonDocument(identity).toJson(QJsonDocument::Compact);
    const bool ok = vamu::platform::writeSecret(vamu::platform::secretsDirectory(m_config.secretsDir),
                                                QLatin1String(kIdentitySecret), text, error);
    vamu::platform::wipe(text);
    return ok;
}

// Drops the identity in the store and in memory, the ticket included, but leaves the state and the
// sockets to the caller. An empty m_deviceKey also makes a ticket reply still under way fail its
// key comparison.
void OrvaLink::clearIdentity()
{
    vamu::platform::removeSecret(vamu::platform::secretsDirectory(m_config.secretsDir), QLatin1String(kIdentitySecret));
    m_deviceId.clear();
    vamu::platform::wipe(m_deviceKey);
    m_accountLabel.clear();
    m_ticket.clear();
    m_ticketExpiryMs = 0;
}

// Calls back with true once a usable ticket is there. The callback runs before this returns if the
// link is unpaired or the ticket is still good, and otherwise when the reply arrives; force asks
// for a new ticket even if the present one is good.
void OrvaLink::ensureTicket(bool force, std::function<void(bool)> callback)
{
    if (!isPaired()) {
        callback(false);
        return;
    }
    if (force || m_ticket.isEmpty() || m_ticketExpiryMs - nowMs() <= kTicketRefreshMarginMs) {
        // The waiter joins before the pending check, so that calls made during a request share its
        // reply instead of sending another.
        m_ticketWaiters.append(std::move(callback));
        if (m_ticketPending)
            return;
        m_ticketPending = true;
        // This copy travels with the request, because the pairing may change before the reply is
        // in.
        const QString sentKey = m_deviceKey;
        post(QStringLiteral("/api/pairing/ticket"), deviceInfo(), sentKey.toLatin1(),
             [this, sentKey](int status, const QString &errorCode, const QJsonObject &reply) {
                 onTicketReply(sentKey, status, errorCode, reply);
             });
        return;
    }
    callback(true);
}

void OrvaLink::onTicketReply(const QString &sentKey, int status, const QString &errorCode, const QJsonObject &reply)
{
    m_ticketPending = false;
    // Taken out before a waiter runs: one that calls ensureTicket() again starts a fresh round
    // instead of growing the list being walked.
    const QList<std::function<void(bool)>> waiters = std::exchange(m_ticketWaiters, {});
    bool ok = false;
    const QString ticket = reply.value(QLatin1String("ticket")).toString();
    // The device was unpaired or paired anew meanwhile. Even a 401 must be ignored then, or it
    // would revoke a pairing it does not concern.
    if (sentKey != m_deviceKey) {
        ok = false;
    } else if (status == 200 && !ticket.isEmpty()) {
        m_ticket = ticket;
        m_ticketExpiryMs = ticketExpiryFrom(reply);
        const QString label = cutText(reply.value(QLatin1String("account_label")).toString(), kAccountLabelMaxLength);
        // An empty label keeps the old one. A failure to store the new label is ignored, since the
        // id and key are unchanged.
        if (!label.isEmpty() && label != m_accountLabel) {
            m_accountLabel = label;
            saveIdentity(nullptr);
            emit changed();
        }
        ok = true;
    } else if (status == 401) {
        // Only a 401 ends the pairing; after other failures the key stays and can be tried again.
        revoke();
    } else {
        m_lastError = status == 0 ? errorCode : serverErrorText(QString::number(status));
    }
    // Comes last, so that the waiters find the ticket, the state and the error already settled.
    for (const auto &waiter : waiters)
        waiter(ok);
}

// Ends the pairing on this side whatever the service says: the forget request's reply is ignored,
// so it also works offline.
void OrvaLink::unpair()
{
    // Copied first, because clearIdentity() wipes the member while the request still needs the
    // key.
    const QByteArray key = m_deviceKey.toLatin1();
    closeSocket(true);
    closeProbe();
    m_networkTimer.stop();
    releasePick();
    post(QStringLiteral("/api/pairing/forget"), QJsonObject(), key, [](int, const QString &, const QJsonObject &) {});
    clearIdentity();
    m_lastError.clear();
    // Set directly with one changed() after it, so receivers hear once, when the identity is
    // already gone.
    m_state = Unpaired;
    emit changed();
}

void OrvaLink::forget()
{
    // With an empty key the forget request would go out without an Authorization header.
    if (!isPaired())
        return;
    unpair();
}

// Drops what this link holds and starts again from the store, without telling the service to
// forget anything.
void OrvaLink::reloadPairing()
{
    // A pairing under way will write its own identity when it succeeds, so the reload gives way to
    // it.
    if (m_state == Pairing)
        return;
    closeSocket(true);
    closeProbe();
    m_networkTimer.stop();
    m_reconnectTimer.stop();
    releasePick();
    // Only this link's copy: the file now holds the other process's pairing.
    m_deviceId.clear();
    vamu::platform::wipe(m_deviceKey);
    m_accountLabel.clear();
    m_ticket.clear();
    m_ticketExpiryMs = 0;
    m_lastError.clear();
    m_closed = false;
    m_backoff.reset();
    start();
    // start() may end in the state the link already had, and then setState() has announced
    // nothing.
    emit changed();
}

// For a key the service has refused: unlike unpair() it sends no forget request, and the Revoked
// state keeps this apart from a pairing the user ended.
void OrvaLink::revoke()
{
    closeSocket(false);
    closeProbe();
    m_networkTimer.stop();
    releasePick();
    clearIdentity();
    m_lastError.clear();
    setState(Revoked);
    emit changed();
}

// Stops the link but keeps the pairing, in memory and in the store, for the next start.
// reloadPairing() and pair() clear m_closed again.
void OrvaLink::shutdown()
{
    m_closed = true;
    m_reconnectTimer.stop();
    m_networkTimer.stop();
    // A pick still waiting would start the sender on the way out.
    m_pickTimer.stop();
    m_pickWish = QJsonObject();
    closeSocket(true);
    closeProbe();
}

// Tells local listeners at once, while the report of the state is only scheduled.
void OrvaLink::reportChange()
{
    emit changed();
    scheduleStateReport();
}

} // namespace orva::sender
