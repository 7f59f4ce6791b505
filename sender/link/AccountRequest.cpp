/*
 * Sends one HTTP/1.1 POST over a socket of its own and parses the answer by hand as the bytes come
 * in. start() arms the deadline and connects, sendRequest() writes once the connection is up, and
 * readAnswer() moves received bytes into m_pending, which parseHead() and then parseBody() consume
 * according to m_stage. Success and failure alike end in finish(), which reports once and drops
 * the socket. A parser returns true to wait for more bytes and false once finish() has run, after
 * which its caller must stop.
 */
#include "sender/link/AccountRequest.h"

#include "vamu/platform/secrets/SecretProtection.h"

#include <QSslSocket>

namespace orva::sender {

namespace {
// What the socket may hold before the parser takes it; the parser keeps at most one head.
constexpr qint64 kSocketBufferBytes = 64 * 1024;
// A chunk-size line is a hexadecimal number and an optional extension.
constexpr qsizetype kMaxChunkLineBytes = 1024;
} // namespace

AccountRequest::AccountRequest(const QUrl &url, const Headers &headers, const QByteArray &body, const Limits &limits,
                               QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_headers(headers)
    , m_body(body)
    , m_limits(limits)
    , m_socket(new QSslSocket(this))
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { finish(Outcome::TimedOut); });
    // With a bounded buffer the socket stops taking data from the network until readAnswer() has
    // drained it, so a fast sender cannot fill the memory.
    m_socket->setReadBufferSize(kSocketBufferBytes);
    // On https the request waits for encrypted(), which comes after the handshake; connected()
    // fires before it.
    if (m_url.scheme() == QLatin1String("https"))
        connect(m_socket, &QSslSocket::encrypted, this, &AccountRequest::sendRequest);
    else
        connect(m_socket, &QSslSocket::connected, this, &AccountRequest::sendRequest);
    connect(m_socket, &QSslSocket::readyRead, this, &AccountRequest::readAnswer);
    // A broken connection may raise both signals; whichever comes first ends in finish(), which
    // disconnects the other.
    connect(m_socket, &QSslSocket::disconnected, this, &AccountRequest::onClosed);
    connect(m_socket, &QSslSocket::errorOccurred, this, &AccountRequest::onClosed);
}

AccountRequest::~AccountRequest()
{
    // Signals are cut first, because abort() can emit disconnected() at once and would call
    // onClosed() on an object being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
    // The headers carry the device key, the body a PIN and the answer may carry a new key.
    for (auto &header : m_headers)
        vamu::platform::wipe(header.second);
    vamu::platform::wipe(m_body);
    vamu::platform::wipe(m_pending);
}

void AccountRequest::start()
{
    // One timer covers connecting, the handshake, sending and the last byte of the answer.
    m_deadline.start(m_limits.deadlineMs);
    const auto splits = [](const QByteArray &text) {
        return text.contains('\r') || text.contains('\n') || text.contains('\0');
    };
    for (const auto &header : std::as_const(m_headers)) {
        if (splits(header.first) || splits(header.second)) {
            // Reported from the event loop, like every other outcome.
            QMetaObject::invokeMethod(
                this, [this] { finish(Outcome::Unsendable); }, Qt::QueuedConnection);
            return;
        }
    }
    // A port written in the URL wins; 443 and 80 are only the defaults.
    if (m_url.scheme() == QLatin1String("https"))
        m_socket->connectToHostEncrypted(m_url.host(), static_cast<quint16>(m_url.port(443)));
    else
        m_socket->connectToHost(m_url.host(), static_cast<quint16>(m_url.port(80)));
}

void AccountRequest::sendRequest()
{
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without its brackets. They are put back so that the port's colon
    // stays distinct: "::1" with port 8080 becomes "[::1]:8080".
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (m_url.port() != -1)
        host += ':' + QByteArray::number(m_url.port());

    QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    // start() has refused line breaks in names and values, so each pair fills exactly one line.
    for (const auto &header : std::as_const(m_headers))
        request += header.first + ": " + header.second + "\r\n";
    request += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n";
    request += m_body;
    m_socket->write(request);
    vamu::platform::wipe(request); // the socket keeps its own copy until it is sent
}

void AccountRequest::readAnswer()
{
    // Each piece of at most 64 KiB is parsed before the next is read, so the size limits are
    // checked piece by piece.
    while (m_stage != Stage::Done && m_socket->bytesAvailable() > 0) {
        m_pending += m_socket->read(kSocketBufferBytes);
        const bool sound = m_stage == Stage::Head ? parseHead() : parseBody();
        if (!sound)
            return;
    }
}

void AccountRequest::onClosed()
{
    if (m_stage == Stage::Done)
        return;
    // Bytes that arrived before the close may still sit in the socket and can complete the answer.
    readAnswer();
    // Only a body without a stated length may end with the connection. One that stops after 300 of
    // 500 announced bytes is incomplete and counts as Unreachable.
    if (m_stage == Stage::BodyUntilClose) {
        m_stage = Stage::Done;
        finish(Outcome::Answered);
    } else if (m_stage != Stage::Done) {
        finish(Outcome::Unreachable);
    }
}

// Takes whole heads out of m_pending until one has a final status, then chooses the stage that
// tells parseBody() where the body ends.
bool AccountRequest::parseHead()
{
    while (m_stage == Stage::Head) {
        const qsizetype end = m_pending.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_pending.size() > m_limits.maxHeadBytes) {
                finish(Outcome::Oversized);
                return false;
            }
            return true;
        }
        // A single read can deliver 64 KiB, so a head may be complete and still be over its limit.
        if (end > m_limits.maxHeadBytes) {
            finish(Outcome::Oversized);
            return false;
        }
        // Splitting at the line feed leaves a carriage return on each line, which the trimmed()
        // calls below remove.
        const QList<QByteArray> lines = m_pending.left(end).split('\n');
        m_pending.remove(0, end + 4);

        // "HTTP/1.1 200 OK" gives "200" at index 1; with that part missing, value(1) is empty and
        // fails as not numeric.
        const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
        bool numeric = false;
        m_status = statusLine.value(1).toInt(&numeric);
        if (!statusLine.first().startsWith("HTTP/1.") || !numeric || m_status < 100 || m_status > 599) {
            finish(Outcome::Malformed);
            return false;
        }
        if (m_status < 200) // "100 Continue" and the like come before the real answer
            continue;

        // -1 means that no length was stated, which differs from a stated 0.
        qint64 contentLength = -1;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                contentLength = value.toLongLong(&numeric);
                if (!numeric || contentLength < 0) {
                    finish(Outcome::Malformed);
                    return false;
                }
            } else if (name == "transfer-encoding") {
                chunked = value.toLower().contains("chunked");
            }
        }
        if (m_status == 204 || m_status == 304 || contentLength == 0) {
            m_stage = Stage::Done;
        } else if (chunked) {
            // The chunk framing decides the end here, even if a positive Content-Length came with
            // it.
            m_stage = Stage::ChunkSize;
        } else if (contentLength > 0) {
            // Refused on the announced size, before any of the body is collected.
            if (contentLength > m_limits.maxBodyBytes) {
                finish(Outcome::Oversized);
                return false;
            }
            m_remaining = contentLength;
            m_stage = Stage::SizedBody;
        } else {
            m_stage = Stage::BodyUntilClose;
        }
    }
    // The read that completed the head may hold body bytes too, and an answer without a body is
    // reported from there as well.
    return parseBody();
}

// Takes one line without its ending, or leaves m_pending untouched when no line feed has come yet.
// The callers that can wait long check the size of what is left.
bool AccountRequest::takeLine(QByteArray *line)
{
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0)
        return false;
    *line = m_pending.left(end).trimmed();
    m_pending.remove(0, end + 1);
    return true;
}

// Runs the stages over m_pending until the bytes run out or the answer ends. A chunked body cycles
// through ChunkSize, ChunkData and ChunkEnd until a size of 0 leads to Trailer:
// "5\r\nhello\r\n0\r\n\r\n" yields "hello".
bool AccountRequest::parseBody()
{
    while (true) {
        switch (m_stage) {
        case Stage::Head:
            return true;
        case Stage::Done:
            finish(Outcome::Answered);
            return false;
        case Stage::SizedBody:
        case Stage::ChunkData: {
            const qint64 take = std::min<qint64>(m_remaining, m_pending.size());
            m_answerBody += m_pending.left(take);
            m_pending.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return true;
            m_stage = m_stage == Stage::SizedBody ? Stage::Done : Stage::ChunkEnd;
            break;
        }
        case Stage::ChunkSize: {
            QByteArray line;
            if (!takeLine(&line)) {
                if (m_pending.size() <= kMaxChunkLineBytes)
                    return true;
                finish(Outcome::Malformed);
                return false;
            }
            bool numeric = false;
            // "1a;name=x" is cut to "1a", which is hexadecimal for 26 bytes.
            const qsizetype extension = line.indexOf(';');
            const qint64 size = (extension < 0 ? line : line.left(extension)).trimmed().toLongLong(&numeric, 16);
            if (!numeric || size < 0) {
                finish(Outcome::Malformed);
                return false;
            }
            // Written as a subtraction so that a huge size cannot overflow a sum. With 200 KiB
            // collected of 256 KiB, a chunk above 56 KiB is refused before it is read.
            if (size > m_limits.maxBodyBytes - m_answerBody.size()) {
                finish(Outcome::Oversized);
                return false;
            }
            m_remaining = size;
            m_stage = size == 0 ? Stage::Trailer : Stage::ChunkData;
            break;
        }
        case Stage::ChunkEnd: {
            QByteArray line;
            if (!takeLine(&line))
                return true;
            if (!line.isEmpty()) {
                finish(Outcome::Malformed);
                return false;
            }
            m_stage = Stage::ChunkSize;
            break;
        }
        case Stage::Trailer: {
            // Trailer fields are read and dropped; the first empty line ends the answer.
            QByteArray line;
            if (!takeLine(&line)) {
                if (m_pending.size() <= m_limits.maxHeadBytes)
                    return true;
                finish(Outcome::Oversized);
                return false;
            }
            if (line.isEmpty())
                m_stage = Stage::Done;
            break;
        }
        case Stage::BodyUntilClose:
            m_answerBody += m_pending;
            m_pending.clear();
            if (m_answerBody.size() <= m_limits.maxBodyBytes)
                return true;
            finish(Outcome::Oversized);
            return false;
        }
    }
}

void AccountRequest::finish(Outcome outcome)
{
    // The queued Unsendable report and the deadline can both get here; the first one counts.
    if (m_reported)
        return;
    m_reported = true;
    m_deadline.stop();
    // The stage is set and the signals are cut before abort(), whose disconnected() would
    // otherwise lead back into onClosed().
    m_stage = Stage::Done;
    m_socket->disconnect(this);
    m_socket->abort();
    if (outcome == Outcome::Answered)
        emit finished(outcome, m_status, m_answerBody);
    else
        emit finished(outcome, 0, QByteArray());
}

} // namespace orva::sender
