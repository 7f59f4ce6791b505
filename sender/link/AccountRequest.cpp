/*
 * Sends a single HTTP POST through curl's multi interface without blocking, with the Qt event loop
 * doing the waiting. start() checks the address, the headers and the proxy choice before it hands
 * the request to curl, which then asks through onSocket() and onTimer() for the notifiers and the
 * timer it needs. When one of them fires, drive() lets curl work and takeResult() turns the end of
 * the transfer into an Outcome. finish() reports that once, after release() has freed the curl
 * handles. Buffers that may hold secrets are wiped along the way.
 */
#include "sender/link/AccountRequest.h"

#include "sender/link/LinkRules.h"
#include "vamu/platform/secrets/SecretWipe.h"

#include <QSocketNotifier>

#include <curl/curl.h>

#include <cstring>
#include <string.h>
#include <mutex>

namespace orva::sender {

namespace {

// Possibly inside its own signal: disabled now, deleted from the event loop.
void dropNotifier(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    // Cleared in the caller's own entry: a second drop does nothing, and watch() sees that a new
    // notifier is needed.
    notifier = nullptr;
}

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A line end inside a value would start another header ("a\r\nX: b" would go out as two), and a
// NUL would cut the line short, because curl takes it as a C string.
bool splitsRequest(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

} // namespace

AccountRequest::AccountRequest(const QUrl &url, const Headers &headers, const QByteArray &body, const Limits &limits,
                               const ProxyDecision::Choice &proxy, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_headers(headers)
    , m_body(body)
    , m_limits(limits)
    , m_proxy(proxy)
{
    initialiseCurl();
    m_body.detach(); // curl reads this very buffer, which is wiped at the end
    // Room for the largest answer allowed: it never moves, so no copy of a key is left
    // behind in a freed buffer.
    m_answerBody.reserve(static_cast<qsizetype>(m_limits.maxBodyBytes));
    m_curlTimer.setSingleShot(true);
    // CURL_SOCKET_TIMEOUT tells curl that its wait is over, not that a socket is ready.
    connect(&m_curlTimer, &QTimer::timeout, this, [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
}

AccountRequest::~AccountRequest()
{
    // First of all, because curl reads m_body in place until its handle is gone.
    release();
    // The headers carry the device key, the body a PIN, and the answer may carry a new key.
    for (auto &header : m_headers)
        vamu::platform::wipe(header.second);
    vamu::platform::wipe(m_body);
    vamu::platform::wipe(m_answerBody);
    vamu::platform::wipe(m_proxySetting);
}

// Call it once per object: release() frees just the handles the members hold at the end. Refusals
// go through finishLater(), so finished is not emitted before this returns.
void AccountRequest::start()
{
    if (addressFault(m_url, AddressUse::Account) != AddressFault::None) {
        finishLater(Outcome::UnsafeAddress);
        return;
    }
    for (const auto &header : std::as_const(m_headers)) {
        if (splitsRequest(header.first) || splitsRequest(header.second)) {
            finishLater(Outcome::Unsendable);
            return;
        }
    }
    if (m_proxy.kind == ProxyDecision::Kind::Unusable) {
        finishLater(Outcome::ProxyUnreachable);
        return;
    }

    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
    // One of the two may exist; release() frees whichever does.
    if (!m_easy || !m_multi) {
        finishLater(Outcome::Unreachable);
        return;
    }
    for (const auto &header : std::as_const(m_headers)) {
        QByteArray line = header.first + ": " + header.second;
        m_headerList = curl_slist_append(m_headerList, line.constData());
        // The list holds its own copy of the line, which release() wipes.
        vamu::platform::wipe(line);
    }
    // No "Expect: 100-continue" pause before the body.
    m_headerList = curl_slist_append(m_headerList, "Expect:");

    // The request layer speaks the address's own scheme and nothing else, whatever a
    // caller or a redirect asks.
    const QByteArray scheme = m_url.scheme().toLatin1();
    const QByteArray url = m_url.toEncoded();
    // curl copies the address and scheme strings, so these locals may go when start() returns. The
    // body and the header list are not copied and must outlive the transfer.
    curl_easy_setopt(m_easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, scheme.constData());
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, scheme.constData());
    // A redirect is reported like another answer, for example as Answered with status 302, and the
    // headers are not sent on to its target.
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // A connection of its own, closed afterwards: curl re-sends a request only on a reused
    // connection that died, and this one is never reused.
    curl_easy_setopt(m_easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(m_easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    // Covers the whole transfer, connecting included; running over it ends as TimedOut.
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, static_cast<long>(m_limits.deadlineMs));
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headerList);
    curl_easy_setopt(m_easy, CURLOPT_POST, 1L);
    curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, m_body.constData());
    // With the size given, curl does not look for a terminating NUL, so the body may contain one.
    curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
    // Stops an answer whose announced length is already too large; onBody() counts what really
    // arrives.
    curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBodyBytes));
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &AccountRequest::onHead);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &AccountRequest::onBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    // The proxy is the caller's decision; an empty setting also keeps curl from reading the
    // environment a second time.
    m_proxySetting = m_proxy.kind == ProxyDecision::Kind::Direct ? QByteArray() : m_proxy.proxy.toEncoded();
    curl_easy_setopt(m_easy, CURLOPT_PROXY, m_proxySetting.constData());
    curl_easy_setopt(m_easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
    // The proxy's reply to CONNECT stays out of onHead() and does not count towards maxHeadBytes.
    curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    // The callbacks must be in place before the handle is added: adding it makes curl ask for a
    // timer, and that timer's expiry starts the transfer.
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &AccountRequest::onSocket);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &AccountRequest::onTimer);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK)
        finishLater(Outcome::Unreachable);
}

int AccountRequest::onSocket(CURL *, int socket, int what, void *self, void *)
{
    static_cast<AccountRequest *>(self)->watch(socket, what);
    return 0;
}

int AccountRequest::onTimer(CURLM *, long timeoutMs, void *self)
{
    auto *request = static_cast<AccountRequest *>(self);
    // Never driven from inside curl: a zero wait runs from the event loop too.
    if (timeoutMs < 0)
        request->m_curlTimer.stop();
    else
        request->m_curlTimer.start(static_cast<int>(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

size_t AccountRequest::onHead(char *data, size_t size, size_t count, void *self)
{
    auto *request = static_cast<AccountRequest *>(self);
    const size_t bytes = size * count;
    request->m_headBytes += static_cast<qint64>(bytes);
    if (request->m_headBytes > request->m_limits.maxHeadBytes) {
        request->m_oversized = true;
        return 0; // ends the transfer
    }
    Q_UNUSED(data);
    return bytes;
}

size_t AccountRequest::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *request = static_cast<AccountRequest *>(self);
    const size_t bytes = size * count;
    // Checked before appending, so the reserved buffer never has to grow. With a limit of 100 and
    // 90 bytes held, 10 more are taken and 11 end the transfer.
    if (request->m_answerBody.size() + static_cast<qint64>(bytes) > request->m_limits.maxBodyBytes) {
        request->m_oversized = true;
        return 0;
    }
    request->m_answerBody.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

// `what` is everything curl now wants for the socket, not a change: going from CURL_POLL_INOUT to
// CURL_POLL_IN drops the write notifier and keeps the read one.
void AccountRequest::watch(int socket, int what)
{
    Watch &entry = m_watches[socket];
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (!wantRead)
        dropNotifier(entry.read);
    if (!wantWrite)
        dropNotifier(entry.write);
    if (wantRead && !entry.read) {
        entry.read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(entry.read, &QSocketNotifier::activated, this, [this, socket] { drive(socket, CURL_CSELECT_IN); });
    }
    if (wantWrite && !entry.write) {
        entry.write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(entry.write, &QSocketNotifier::activated, this, [this, socket] { drive(socket, CURL_CSELECT_OUT); });
    }
    // Last, since `entry` refers into the map; CURL_POLL_REMOVE wants neither direction, so both
    // notifiers are already dropped.
    if (what == CURL_POLL_REMOVE)
        m_watches.erase(socket);
}

void AccountRequest::drive(int socket, int events)
{
    if (m_reported || !m_multi)
        return;
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    // May end in finish(), which frees m_multi, so nothing here may use it afterwards.
    takeResult();
}

void AccountRequest::takeResult()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode result = message->data.result;
        long status = 0;
        long proxyStatus = 0;
        // Read now, because finish() frees the handle.
        curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
        const bool proxied = m_proxy.kind != ProxyDecision::Kind::Direct;
        if (result == CURLE_OK) {
            finish(Outcome::Answered, static_cast<int>(status));
        } else if (m_oversized || result == CURLE_FILESIZE_EXCEEDED) {
            // Tested before the other failures: when a callback stops the transfer, curl reports
            // just a write error, and m_oversized holds the real cause.
            finish(Outcome::Oversized);
        } else if (proxied && proxyStatus >= 300) {
            // A proxy that answers CONNECT with 407 gives ProxyRefused with 407.
            finish(Outcome::ProxyRefused, static_cast<int>(proxyStatus));
        } else if (result == CURLE_OPERATION_TIMEDOUT) {
            finish(Outcome::TimedOut);
        } else if (result == CURLE_COULDNT_RESOLVE_PROXY || (proxied && result == CURLE_COULDNT_CONNECT)) {
            // Behind a proxy, curl connects to the proxy itself, so a failed connection is the
            // proxy's; without one it counts as Unreachable.
            finish(Outcome::ProxyUnreachable);
        } else if (result == CURLE_WEIRD_SERVER_REPLY || result == CURLE_UNSUPPORTED_PROTOCOL) {
            // The scheme was checked before: what curl does not take here is the answer.
            finish(Outcome::Malformed);
        } else {
            finish(Outcome::Unreachable);
        }
        // The multi handle is gone by now and must not be asked for another message.
        return;
    }
}

void AccountRequest::finishLater(Outcome outcome)
{
    // Reported from the event loop, like every other outcome.
    QMetaObject::invokeMethod(
        this, [this, outcome] { finish(outcome); }, Qt::QueuedConnection);
}

void AccountRequest::finish(Outcome outcome, int status)
{
    if (m_reported)
        return;
    // Set before anything else, so a late event or a queued finishLater() cannot report a second
    // time.
    m_reported = true;
    release();
    const bool answered = outcome == Outcome::Answered;
    emit finished(outcome, answered || outcome == Outcome::ProxyRefused ? status : 0,
                  answered ? m_answerBody : QByteArray());
    // Touches the object after the slots have run: a directly connected slot may call
    // deleteLater() but must not delete it.
    vamu::platform::wipe(m_answerBody);
}

// Runs from finish() and again from the destructor; the members set to null make the second run
// harmless.
void AccountRequest::release()
{
    m_curlTimer.stop();
    for (auto &[socket, entry] : m_watches) {
        dropNotifier(entry.read);
        dropNotifier(entry.write);
    }
    // While closing the connection curl may still call onSocket(); watch() then makes a fresh
    // entry and erases it on CURL_POLL_REMOVE.
    m_watches.clear();
    if (m_multi && m_easy)
        curl_multi_remove_handle(m_multi, m_easy);
    if (m_easy)
        curl_easy_cleanup(m_easy);
    if (m_multi)
        curl_multi_cleanup(m_multi);
    m_easy = nullptr;
    m_multi = nullptr;
    // After the easy handle is freed, since curl uses this list without copying it.
    for (curl_slist *item = m_headerList; item; item = item->next)
        vamu::platform::wipeBytes(item->data, std::strlen(item->data));
    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
}

} // namespace orva::sender
