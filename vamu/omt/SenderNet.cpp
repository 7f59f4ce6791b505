#include "vamu/omt/SenderNet.h"

#include "vamu/omt/OmtClock.h"
#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/SenderCounters.h"
#include "vamu/omt/SenderSockets.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace vamu::omt {

namespace {
// Accepted in one go before other work gets its turn, so a connection storm cannot hold up
// the pictures.
constexpr int kAcceptsPerWakeUp = 32;
constexpr int kHighestPort = 65535;
// A receiver whose socket holds more than this much unsent output misses frames until it
// catches up, so a slow receiver pins a bounded amount of memory and never sees half a frame.
constexpr qint64 kVideoBacklogFloor = 1024 * 1024;
constexpr qint64 kVideoBacklogFrames = 3;
constexpr qint64 kAudioBacklogLimit = 512 * 1024;
// Tally texts are tiny; a receiver that lets this much pile up is not reading, and gets the
// tally as it stands once it reads again instead of every change it missed.
constexpr qint64 kMetadataBacklogLimit = 16 * 1024;
// What one read may take from a socket, so one busy receiver cannot hold up the others.
constexpr qint64 kReadBufferSize = 64 * 1024;
// A failing accept (no file descriptors left) is retried after this, doubling up to the most.
constexpr int kAcceptBackOffFirstMs = 50;
constexpr int kAcceptBackOffMostMs = 2000;
// Often enough that what receivers took is sampled several times in each part of the
// window it is judged over.
constexpr int kReviewMostMs = 250;

// Turns an IPv4-mapped IPv6 address into plain IPv4, because a dual-stack listener reports IPv4
// peers in the mapped form. The share per address relies on equal peers comparing equal.
QHostAddress plainAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}
} // namespace

SenderNet::SenderNet(SenderCounters *counters, Settings settings)
    : m_counters(counters)
    , m_settings(std::move(settings))
    , m_admission(m_settings.admission)
{
    m_clock.start();
    m_log = new vamu::platform::LogLineThrottle(this);
    m_refusedLog = new vamu::platform::LogThrottle(
        QStringLiteral("OMT sender %1: connection refused").arg(m_settings.name), QtWarningMsg, this, 1);
}

SenderNet::~SenderNet() = default;

// Timestamp for the metadata frames written here, counted from the configured start; the idle and
// silence limits use m_clock instead.
qint64 SenderNet::now() const
{
    return ticksSince(m_settings.startNs);
}

void SenderNet::backOffAccepting(const QString &why)
{
    // The listening socket stays readable while the connection waits in the queue, so a
    // retry at once would spin for as long as the descriptors are used up.
    m_acceptNotifier->setEnabled(false);
    m_acceptBackOffMs = std::clamp(m_acceptBackOffMs * 2, kAcceptBackOffFirstMs, kAcceptBackOffMostMs);
    if (m_acceptBackOffMs == kAcceptBackOffFirstMs)
        qWarning("OMT sender %s: cannot accept connections: %s", qUtf8Printable(m_settings.name), qUtf8Printable(why));
    QTimer::singleShot(m_acceptBackOffMs, this, [this] {
        if (m_acceptNotifier)
            m_acceptNotifier->setEnabled(true);
    });
}

SenderNet::ListenResult SenderNet::listen()
{
    ListenResult result;
    m_server = new QTcpServer(this);

    if (m_settings.portMin > 0) {
        // A range given upside down tries its first port only.
        const int last = std::min(std::max(m_settings.portMin, m_settings.portMax), kHighestPort);
        bool listening = false;
        for (int port = m_settings.portMin; port <= last; ++port) {
            if (m_server->listen(m_settings.bindAddress, quint16(port))) {
                listening = true;
                break;
            }
            if (m_server->serverError() != QAbstractSocket::AddressInUseError) {
                result.error = m_server->errorString();
                return result;
            }
        }
        if (!listening) {
            result.error = QStringLiteral("no free port in %1-%2").arg(m_settings.portMin).arg(m_settings.portMax);
            return result;
        }
    } else if (!m_server->listen(m_settings.bindAddress, 0)) {
        result.error = m_server->errorString();
        return result;
    }
    result.ok = true;
    result.port = m_server->serverPort();

    // Accepting is done here rather than by the server, which retries a failed accept at
    // once and without telling anyone.
    m_server->pauseAccepting();
    m_acceptNotifier = new QSocketNotifier(m_server->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &SenderNet::acceptPending);

    const AdmissionPolicy::Limits &limits = m_settings.admission;
    m_review = new QTimer(this);
    m_review->setInterval(std::clamp(std::min(limits.silentMs, limits.readingWindowMs) / 8, 1, kReviewMostMs));
    connect(m_review, &QTimer::timeout, this, &SenderNet::review);
    m_review->start();
    return result;
}

void SenderNet::acceptPending()
{
    if (!m_server)
        return;
    const qintptr listening = m_server->socketDescriptor();
    for (int i = 0; i < kAcceptsPerWakeUp; ++i) {
        const AcceptOutcome outcome = acceptConnection(listening);
        switch (outcome.kind) {
        case AcceptOutcome::Kind::Accepted:
            m_acceptBackOffMs = 0;
            adopt(outcome.descriptor);
            continue;
        case AcceptOutcome::Kind::Retry:
            continue;
        case AcceptOutcome::Kind::Failed:
            backOffAccepting(outcome.why);
            return;
        case AcceptOutcome::Kind::QueueEmpty:
            return;
        }
    }
}

void SenderNet::adopt(qintptr descriptor)
{
    // Owned by the worker so that a socket whose deferred deletion is still pending when the
    // thread ends goes with the worker.
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        closeDescriptor(descriptor);
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket->setReadBufferSize(kReadBufferSize);

    auto connection = std::make_unique<SenderConnection>();
    connection->socket = socket;
    connection->peer = plainAddress(socket->peerAddress());
    connection->receiveBuffer.setMaxDataLength(kMaxReceiverFrameLength);
    connection->id = ++m_lastId;
    const AdmissionPolicy::Arrival arrival = m_admission.arrive(connection->id, AddressGroup::of(connection->peer),
                                                                m_clock.elapsed());
    m_connections.push_back(std::move(connection));
    if (SenderConnection *givesWay = find(arrival.givesWay))
        refuse(*givesWay, QStringLiteral("newer ones are waiting for a place"));
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 written) {
        if (SenderConnection *c = find(socket)) {
            c->handedToSystem += written;
            payTallyOwed(*c);
        }
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { close(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { close(socket); });

    // Every receiver learns who we are and where the source stands before anything else,
    // whatever it subscribes to later.
    if (!m_settings.infoText.isEmpty())
        socket->write(buildMetadataFrame(m_settings.infoText, now()));
    socket->write(buildMetadataFrame(tallyText(combinedTally()), now()));

    log(QtInfoMsg,
        QStringLiteral("connection from %1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort()));
    recount();
}

void SenderNet::carryOut(const AdmissionPolicy::Verdict &verdict, SenderConnection &connection)
{
    switch (verdict.kind) {
    case AdmissionPolicy::Verdict::Kind::Admitted:
        break;
    case AdmissionPolicy::Verdict::Kind::TakesPlaceOf:
        if (SenderConnection *victim = find(verdict.victim))
            evict(*victim, connection);
        break;
    case AdmissionPolicy::Verdict::Kind::Refused:
        refuse(connection, verdict.why);
        return;
    }
    recount();
}

// Closes a connection that gets no place. The record is destroyed here, so callers must not use
// the reference afterwards.
void SenderNet::refuse(SenderConnection &connection, const QString &why)
{
    if (m_refusedLog->admit())
        qWarning("OMT sender %s: connection from %s refused, %s", qUtf8Printable(m_settings.name),
                 qUtf8Printable(connection.peer.toString()), qUtf8Printable(why));
    // Copied out first, because abort() can emit disconnected, which runs close() and frees the
    // record. The socket outlives that through its deferred deletion, and the second close() finds
    // nothing.
    QTcpSocket *socket = connection.socket;
    socket->abort();
    close(socket);
}

void SenderNet::evict(SenderConnection &victim, const SenderConnection &newcomer)
{
    log(QtInfoMsg, QStringLiteral("connection from %1 gives its place to one from %2 that asks for %3")
                       .arg(victim.peer.toString(), newcomer.peer.toString(),
                            newcomer.takesMedia() ? QStringLiteral("pictures or sound") : QStringLiteral("metadata")));
    // As in refuse(), the socket pointer has to be saved before abort() can free the victim's
    // record.
    QTcpSocket *socket = victim.socket;
    socket->abort();
    close(socket);
}

SenderConnection *SenderNet::find(QTcpSocket *socket) const
{
    for (const auto &connection : m_connections) {
        if (connection->socket == socket)
            return connection.get();
    }
    return nullptr;
}

SenderConnection *SenderNet::find(AdmissionPolicy::PeerId id) const
{
    for (const auto &connection : m_connections) {
        if (connection->id == id)
            return connection.get();
    }
    return nullptr;
}

void SenderNet::readFrom(QTcpSocket *socket)
{
    SenderConnection *connection = find(socket);
    if (!connection)
        return;
    connection->receiveBuffer.append(socket->readAll());

    bool changed = false;
    OmtFrame frame;
    while (connection->receiveBuffer.nextFrame(frame)) {
        m_admission.heard(connection->id, m_clock.elapsed());
        if (OmtFrameType(frame.type) == OmtFrameType::Metadata && connection->applyText(metadataText(frame))) {
            m_admission.asked(connection->id, connection->takesMedia(), m_clock.elapsed());
            changed = true;
        }
    }
    if (connection->receiveBuffer.hasError()) {
        drop(socket, connection->receiveBuffer.error());
        return;
    }
    m_admission.frameUnfinished(connection->id, connection->receiveBuffer.pendingBytes() > 0, m_clock.elapsed());
    // Pictures or sound decide at once; anything less waits for the end of the trial.
    if (m_admission.settlesNow(connection->id)) {
        carryOut(m_admission.settle(connection->id, m_clock.elapsed()), *connection);
        return;
    }
    if (changed)
        recount();
}

void SenderNet::drop(QTcpSocket *socket, const QString &reason)
{
    log(QtWarningMsg, reason);
    socket->abort();
    // abort() reports the disconnection only from a connected state; make sure the record
    // goes either way. A second close finds nothing.
    close(socket);
}

void SenderNet::review()
{
    const qint64 at = m_clock.elapsed();
    for (const auto &connection : m_connections) {
        if (const std::optional<qint64> taken = acknowledgedBytes(connection->socket->socketDescriptor(),
                                                                  connection->handedToSystem))
            m_admission.acknowledged(connection->id, *taken, at);
    }
    for (const AdmissionPolicy::Due &due : m_admission.due(at)) {
        SenderConnection *connection = find(due.id);
        if (!connection)
            continue;
        if (due.kind == AdmissionPolicy::Due::Kind::Drop)
            drop(connection->socket, due.why);
        else
            carryOut(m_admission.settle(due.id, at), *connection);
    }
}

void SenderNet::payTallyOwed(SenderConnection &connection)
{
    if (!connection.tallyOwed || connection.socket->bytesToWrite() > kMetadataBacklogLimit)
        return;
    // The text is built from the tally as it stands now, so several missed changes cost one frame.
    connection.tallyOwed = false;
    connection.socket->write(buildMetadataFrame(tallyText(combinedTally()), now()));
}

void SenderNet::close(QTcpSocket *socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const auto &connection) { return connection->socket == socket; });
    if (it == m_connections.end())
        return;
    m_admission.leave((*it)->id);
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    log(QtInfoMsg, QStringLiteral("connection closed"));
    recount();
}

void SenderNet::log(QtMsgType type, const QString &text)
{
    m_log->write(type, QStringLiteral("OMT sender %1: %2").arg(m_settings.name, text));
}

void SenderNet::closeEverything()
{
    for (const auto &connection : m_connections) {
        connection->socket->disconnect(this);
        connection->socket->abort();
        // Not inside any of this socket's signals here, so it can go at once.
        delete connection->socket;
    }
    for (const auto &connection : m_connections)
        m_admission.leave(connection->id);
    m_connections.clear();
    delete m_review;
    m_review = nullptr;
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    // Their windows' timers belong to this thread, which ends next.
    m_log->flush();
    m_refusedLog->flush();
    recount();
}

// A flag is on when at least one receiver has it on: one in preview and another in program give
// both.
OmtTally SenderNet::combinedTally() const
{
    OmtTally combined;
    for (const auto &connection : m_connections) {
        combined.preview = combined.preview || connection->tally.preview;
        combined.program = combined.program || connection->tally.program;
    }
    return combined;
}

// Rebuilds the totals from the records instead of adjusting them, so it can follow whatever
// changed. Signals and tally frames go out only when a value differs from the one published
// before.
void SenderNet::recount()
{
    int video = 0;
    int audio = 0;
    int preview = 0;
    int highest = 0;
    for (const auto &connection : m_connections) {
        if (connection->subscribedTo(SenderConnection::SubscribedVideo)) {
            ++video;
            if (connection->previewMode)
                ++preview;
            // Quality wishes count only from receivers that take video; without such receivers the
            // result is 0.
            highest = std::max(highest, connection->quality);
        }
        if (connection->subscribedTo(SenderConnection::SubscribedAudio))
            ++audio;
    }
    m_counters->videoSubscribers.store(video);
    m_counters->audioSubscribers.store(audio);
    m_counters->previewSubscribers.store(preview);
    m_counters->highestQuality.store(highest);

    const int count = int(m_connections.size());
    if (m_counters->connections.exchange(count) != count)
        emit connectionsChanged(count);

    const OmtTally combined = combinedTally();
    const int bits = SenderCounters::tallyToBits(combined);
    if (m_counters->tallyBits.exchange(bits) != bits) {
        const QByteArray frame = buildMetadataFrame(tallyText(combined), now());
        for (const auto &connection : m_connections) {
            if (!connection->subscribedTo(SenderConnection::SubscribedMetadata)
                || connection->socket->state() != QAbstractSocket::ConnectedState)
                continue;
            if (connection->socket->bytesToWrite() > kMetadataBacklogLimit) {
                connection->tallyOwed = true;
                continue;
            }
            // This frame carries the current state, so an older debt is settled with it.
            connection->tallyOwed = false;
            connection->socket->write(frame);
        }
        emit tallyChanged(combined.preview, combined.program);
    }
}

void SenderNet::fanOutVideo(const QByteArray &fullFrame, const QByteArray &previewFrame)
{
    bool reachedSomeone = false;
    qint64 drops = 0;
    qint64 bytes = 0;
    const qint64 at = m_clock.elapsed();
    for (const auto &connection : m_connections) {
        QTcpSocket *socket = connection->socket;
        if (!connection->subscribedTo(SenderConnection::SubscribedVideo)
            || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const QByteArray &frame = connection->previewMode && !previewFrame.isEmpty() ? previewFrame : fullFrame;
        const bool backedUp = socket->bytesToWrite() > std::max(kVideoBacklogFrames * frame.size(), kVideoBacklogFloor);
        // The socket keeps a reference to the shared bytes; no receiver costs a copy.
        const bool written = !backedUp && socket->write(frame) == frame.size();
        m_admission.offered(connection->id, frame.size(), written, at);
        if (backedUp) {
            ++drops;
        } else if (written) {
            reachedSomeone = true;
            bytes += frame.size();
        }
    }
    m_counters->addFanOut(true, reachedSomeone, drops, bytes);
}

void SenderNet::fanOutAudio(const QByteArray &frame)
{
    bool reachedSomeone = false;
    qint64 drops = 0;
    qint64 bytes = 0;
    const qint64 at = m_clock.elapsed();
    for (const auto &connection : m_connections) {
        QTcpSocket *socket = connection->socket;
        if (!connection->subscribedTo(SenderConnection::SubscribedAudio)
            || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const bool backedUp = socket->bytesToWrite() > kAudioBacklogLimit;
        const bool written = !backedUp && socket->write(frame) == frame.size();
        m_admission.offered(connection->id, frame.size(), written, at);
        if (backedUp) {
            ++drops;
        } else if (written) {
            reachedSomeone = true;
            bytes += frame.size();
        }
    }
    m_counters->addFanOut(false, reachedSomeone, drops, bytes);
}

} // namespace vamu::omt
