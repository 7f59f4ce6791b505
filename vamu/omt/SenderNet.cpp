#include "vamu/omt/SenderNet.h"

#include "vamu/omt/OmtClock.h"
#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/SenderCounters.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace vamu::omt {

namespace {
constexpr int kMaxPendingConnections = 16;
constexpr int kHighestPort = 65535;
// A receiver whose socket holds more than this much unsent output misses frames until it
// catches up, so a slow receiver pins a bounded amount of memory and never sees half a frame.
constexpr qint64 kVideoBacklogFloor = 1024 * 1024;
constexpr qint64 kVideoBacklogFrames = 3;
constexpr qint64 kAudioBacklogLimit = 512 * 1024;
} // namespace

SenderNet::SenderNet(SenderCounters *counters, Settings settings)
    : m_counters(counters), m_settings(std::move(settings))
{
}

SenderNet::~SenderNet() = default;

qint64 SenderNet::now() const
{
    return ticksSince(m_settings.startNs);
}

SenderNet::ListenResult SenderNet::listen()
{
    ListenResult result;
    m_server = new QTcpServer(this);
    m_server->setMaxPendingConnections(kMaxPendingConnections);
    connect(m_server, &QTcpServer::newConnection, this, &SenderNet::acceptPending);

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
    return result;
}

void SenderNet::acceptPending()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        // Owned by the worker so that a socket whose deferred deletion is still pending when
        // the thread ends goes with the worker rather than with the server.
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);

        auto connection = std::make_unique<SenderConnection>();
        connection->socket = socket;
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { close(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { close(socket); });

        // Every receiver learns who we are and where the source stands before anything else,
        // whatever it subscribes to later.
        if (!m_settings.infoText.isEmpty())
            socket->write(buildMetadataFrame(m_settings.infoText, now()));
        socket->write(buildMetadataFrame(tallyText(combinedTally()), now()));

        qInfo("OMT sender %s: connection from %s:%u", qUtf8Printable(m_settings.name),
              qUtf8Printable(socket->peerAddress().toString()), unsigned(socket->peerPort()));
        recount();
    }
}

SenderConnection *SenderNet::find(QTcpSocket *socket) const
{
    for (const auto &connection : m_connections) {
        if (connection->socket == socket)
            return connection.get();
    }
    return nullptr;
}

bool SenderNet::applyMetadata(SenderConnection &connection, const QString &text)
{
    if (text == QLatin1String(kSubscribeVideoText)) {
        connection.subscriptions |= SenderConnection::SubscribedVideo;
        return true;
    }
    if (text == QLatin1String(kSubscribeAudioText)) {
        connection.subscriptions |= SenderConnection::SubscribedAudio;
        return true;
    }
    if (text == QLatin1String(kSubscribeMetadataText)) {
        connection.subscriptions |= SenderConnection::SubscribedMetadata;
        return true;
    }
    if (text == QLatin1String(kPreviewOnText) || text == QLatin1String(kPreviewOffText)) {
        connection.previewMode = text == QLatin1String(kPreviewOnText);
        return true;
    }
    if (const std::optional<OmtTally> tally = parseTally(text)) {
        connection.tally = *tally;
        return true;
    }
    if (const std::optional<int> quality = parseQualitySettings(text)) {
        connection.quality = *quality;
        return true;
    }
    return false;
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
        if (OmtFrameType(frame.type) == OmtFrameType::Metadata && applyMetadata(*connection, metadataText(frame)))
            changed = true;
    }
    if (connection->receiveBuffer.hasError()) {
        qWarning("OMT sender %s: %s", qUtf8Printable(m_settings.name),
                 qUtf8Printable(connection->receiveBuffer.error()));
        socket->abort();
        // abort() reports the disconnection only from a connected state; make sure the
        // record goes either way. A second close finds nothing.
        close(socket);
        return;
    }
    if (changed)
        recount();
}

void SenderNet::close(QTcpSocket *socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [socket](const auto &connection) { return connection->socket == socket; });
    if (it == m_connections.end())
        return;
    m_connections.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
    qInfo("OMT sender %s: connection closed", qUtf8Printable(m_settings.name));
    recount();
}

void SenderNet::closeEverything()
{
    for (const auto &connection : m_connections) {
        connection->socket->disconnect(this);
        connection->socket->abort();
        // Not inside any of this socket's signals here, so it can go at once.
        delete connection->socket;
    }
    m_connections.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    recount();
}

OmtTally SenderNet::combinedTally() const
{
    OmtTally combined;
    for (const auto &connection : m_connections) {
        combined.preview = combined.preview || connection->tally.preview;
        combined.program = combined.program || connection->tally.program;
    }
    return combined;
}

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
            if (connection->subscribedTo(SenderConnection::SubscribedMetadata)
                && connection->socket->state() == QAbstractSocket::ConnectedState)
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
    for (const auto &connection : m_connections) {
        QTcpSocket *socket = connection->socket;
        if (!connection->subscribedTo(SenderConnection::SubscribedVideo)
            || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const QByteArray &frame = connection->previewMode && !previewFrame.isEmpty() ? previewFrame : fullFrame;
        if (socket->bytesToWrite() > std::max(kVideoBacklogFrames * frame.size(), kVideoBacklogFloor)) {
            ++drops;
            continue;
        }
        // The socket keeps a reference to the shared bytes; no receiver costs a copy.
        if (socket->write(frame) == frame.size()) {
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
    for (const auto &connection : m_connections) {
        QTcpSocket *socket = connection->socket;
        if (!connection->subscribedTo(SenderConnection::SubscribedAudio)
            || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        if (socket->bytesToWrite() > kAudioBacklogLimit) {
            ++drops;
            continue;
        }
        if (socket->write(frame) == frame.size()) {
            reachedSomeone = true;
            bytes += frame.size();
        }
    }
    m_counters->addFanOut(false, reachedSomeone, drops, bytes);
}

} // namespace vamu::omt
