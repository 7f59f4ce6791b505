#pragma once

#include "sender/link/ProxyDecision.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>

#include <map>

class QSocketNotifier;

typedef void CURL;
typedef void CURLM;
struct curl_slist;

namespace orva::sender {

// One POST to the account service through libcurl, driven by this thread's event loop (the
// link lives there; nothing waits and no thread outlives the request). It is sent exactly
// once, on a connection of its own that is never reused, so curl has no reason to send it
// again: a connection that closes without an answer is reported, never retried (a second
// pair request would register the device twice). The whole exchange, proxy and TLS
// included, has one deadline; the answer's head and body have byte limits; redirects are
// not followed; only the address's own scheme is spoken (https, or http to this PC).
// The proxy is the one the caller's decision names, or none.
class AccountRequest : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Answered,         // a complete HTTP answer: status and body
        Unreachable,      // no connection, no TLS, or it ended before a complete answer
        TimedOut,         // the deadline passed first
        Oversized,        // the head or the body went past its limit
        Malformed,        // not an HTTP answer
        Unsendable,       // a header held a line break or a NUL and would have split the request: not sent
        UnsafeAddress,    // not https (nor http to this PC): not sent
        ProxyRefused,     // the proxy answered the CONNECT with a refusal; status is its code
        ProxyUnreachable, // the proxy could not be reached, or is of a kind that cannot carry it
    };
    Q_ENUM(Outcome)

    struct Limits
    {
        int deadlineMs = 15000;
        qint64 maxHeadBytes = 16 * 1024;
        qint64 maxBodyBytes = 256 * 1024;
    };

    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // url: https (or http to a loopback host); its path is the request's.
    AccountRequest(const QUrl &url, const Headers &headers, const QByteArray &body, const Limits &limits,
                   const ProxyDecision::Choice &proxy = {}, QObject *parent = nullptr);
    ~AccountRequest() override;

    void start();

signals:
    // Emitted once; status for Answered (the HTTP status) and ProxyRefused (the proxy's),
    // the body only for Answered. The body is wiped when the signal returns: a receiver
    // that keeps it makes a copy of its own.
    void finished(Outcome outcome, int status, const QByteArray &body);

private:
    static int onSocket(CURL *easy, int socket, int what, void *self, void *socketData);
    static int onTimer(CURLM *multi, long timeoutMs, void *self);
    static size_t onHead(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);

    void watch(int socket, int what);
    void drive(int socket, int events);
    void takeResult();
    void finishLater(Outcome outcome);
    void finish(Outcome outcome, int status = 0);
    void release();

    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    QUrl m_url;
    Headers m_headers;
    QByteArray m_body;
    Limits m_limits;
    ProxyDecision::Choice m_proxy;
    QByteArray m_proxySetting;
    CURLM *m_multi = nullptr;
    CURL *m_easy = nullptr;
    curl_slist *m_headerList = nullptr;
    std::map<int, Watch> m_watches;
    QTimer m_curlTimer;
    qint64 m_headBytes = 0;
    bool m_oversized = false;
    QByteArray m_answerBody;
    bool m_reported = false;
};

} // namespace orva::sender
