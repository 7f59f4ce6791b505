// Setting up the relay's device socket: the proxy the environment or the desktop names, and,
// for a direct connection to a host with addresses of both families, a second attempt on the
// other family when the first stays silent (a network whose IPv6 resolves but goes nowhere).
#include "sender/link/OrvaLink.h"

#include <QAuthenticator>
#include <QHostInfo>
#include <QSslSocket>
#include <QWebSocket>

namespace orva::sender {

namespace {

// Relay messages are small; previews go out, never in. A frame is bounded like a message,
// else its announced length alone decides what the socket buffers.
constexpr quint64 kMaxIncomingMessageBytes = 256 * 1024;
// Whatever the relay sends, one turn of the event loop takes at most this much of it; a
// frame is taken whole, so the largest one allowed (and its head) must fit.
constexpr qint64 kSocketReadBufferBytes = qint64(kMaxIncomingMessageBytes) + 16;
// How long the first address family has to connect before the other one joins the race.
constexpr int kOtherFamilyDelayMs = 300;
constexpr int kProxyCredentialsNeeded = 407;

bool transportConnected(const QWebSocket *socket)
{
    const auto *transport = socket->findChild<QAbstractSocket *>();
    return transport && transport->state() == QAbstractSocket::ConnectedState;
}

} // namespace

QWebSocket *OrvaLink::makeRelaySocket(int generation, const QNetworkProxy &proxy)
{
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
    socket->setReadBufferSize(kSocketReadBufferBytes);
    // Always explicit: the toolkit's own proxy choice never applies behind the decision's back.
    socket->setProxy(proxy);
    connect(socket, &QWebSocket::connected, this, [this, socket, generation] {
        if (generation != m_generation)
            return;
        // The first of the two to connect carries on; the other one is dropped.
        if (socket == m_otherFamilySocket)
            takeOtherFamily(socket);
        else if (socket == m_socket)
            dropOtherFamily();
        if (isCurrent(generation, socket))
            onSocketConnected();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket, generation](const QString &text) {
        if (isCurrent(generation, socket))
            handleMessage(text);
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket, generation] {
        if (socket == m_otherFamilySocket) {
            dropOtherFamily();
        } else if (isCurrent(generation, socket)) {
            // The other family is still trying: it carries on alone.
            if (m_otherFamilySocket)
                takeOtherFamily(m_otherFamilySocket);
            else
                onSocketLost();
        }
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket, generation](QAbstractSocket::SocketError error) {
                const bool closed = socket->state() == QAbstractSocket::UnconnectedState;
                if (socket == m_otherFamilySocket) {
                    if (closed)
                        dropOtherFamily();
                    return;
                }
                if (!isCurrent(generation, socket))
                    return;
                noteRelaySocketError(error);
                if (!closed)
                    return;
                // The other family is still trying: it carries on alone.
                if (m_otherFamilySocket)
                    takeOtherFamily(m_otherFamilySocket);
                else
                    onSocketLost();
            });
    return socket;
}

QWebSocket *OrvaLink::dialRelay(int generation)
{
    const QUrl url = relaySocketUrl(m_config.relayUrl);
    m_relayProxy = m_proxyDecision.choose(url);
    if (m_relayProxy.kind == ProxyDecision::Kind::Unusable) {
        m_lastError = proxyUnreachableText(m_relayProxy);
        setState(Offline);
        emit changed();
        return nullptr;
    }
    QWebSocket *socket = makeRelaySocket(generation, ProxyDecision::toNetworkProxy(m_relayProxy));
    socket->open(url);
    if (m_relayProxy.kind != ProxyDecision::Kind::Direct) {
        // A proxy's refusal reaches the web socket only as a closed connection: why it
        // closed is read from the connection underneath, and from the proxy's request for
        // credentials (those of the proxy URL, if any, were tried first).
        connect(socket, &QWebSocket::proxyAuthenticationRequired, this, [this, socket, generation] {
            if (isCurrent(generation, socket))
                noteRelaySocketError(QAbstractSocket::ProxyAuthenticationRequiredError);
        });
        if (auto *transport = socket->findChild<QAbstractSocket *>()) {
            connect(transport, &QAbstractSocket::errorOccurred, this,
                    [this, socket, generation](QAbstractSocket::SocketError error) {
                        if (isCurrent(generation, socket))
                            noteRelaySocketError(error);
                    });
        }
    }
    // Through a proxy, the proxy reaches the relay; an address needs no lookup.
    if (m_relayProxy.kind == ProxyDecision::Kind::Direct && QHostAddress(url.host()).isNull()) {
        m_relayAddresses.clear();
        m_otherFamilyDue = false;
        QHostInfo::lookupHost(url.host(), this, [this, generation](const QHostInfo &info) {
            onRelayLookup(generation, info.addresses());
        });
        QTimer::singleShot(kOtherFamilyDelayMs, this, [this, generation] {
            if (generation != m_generation)
                return;
            m_otherFamilyDue = true;
            tryOtherFamily(generation);
        });
    }
    return socket;
}

void OrvaLink::onRelayLookup(int generation, const QList<QHostAddress> &addresses)
{
    if (generation != m_generation)
        return;
    m_relayAddresses = addresses;
    tryOtherFamily(generation);
}

void OrvaLink::tryOtherFamily(int generation)
{
    if (generation != m_generation || !m_socket || m_otherFamilySocket || !m_otherFamilyDue
        || m_relayAddresses.isEmpty() || transportConnected(m_socket))
        return;
    // The socket tries the addresses in the order the lookup gives them: the first one is
    // the one that is silent now.
    const QAbstractSocket::NetworkLayerProtocol first = m_relayAddresses.first().protocol();
    const auto other = std::find_if(m_relayAddresses.cbegin(), m_relayAddresses.cend(),
                                    [first](const QHostAddress &address) { return address.protocol() != first; });
    if (other == m_relayAddresses.cend())
        return;
    QUrl url = relaySocketUrl(m_config.relayUrl);
    const QString name = url.host();
    url.setHost(other->toString());
    qInfo("ORVA Riradi Dezuro: no connection to the relay's first address yet; trying %s as well",
          qPrintable(other->toString()));
    m_otherFamilySocket = makeRelaySocket(generation, QNetworkProxy(QNetworkProxy::NoProxy));
    m_otherFamilySocket->open(url);
    // Connected to an address, the socket still checks the certificate against the relay's
    // name and sends that name to the server (SNI).
    if (auto *tls = m_otherFamilySocket->findChild<QSslSocket *>())
        tls->setPeerVerifyName(name);
}

bool OrvaLink::takeOtherFamily(QWebSocket *socket)
{
    if (!socket || socket != m_otherFamilySocket)
        return false;
    m_otherFamilySocket = nullptr;
    if (QWebSocket *first = std::exchange(m_socket, socket)) {
        first->disconnect(this);
        first->abort();
        first->deleteLater();
    }
    return true;
}

void OrvaLink::dropOtherFamily()
{
    m_otherFamilyDue = false;
    m_relayAddresses.clear();
    if (QWebSocket *socket = std::exchange(m_otherFamilySocket, nullptr)) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void OrvaLink::noteRelaySocketError(QAbstractSocket::SocketError error)
{
    if (m_relayProxy.kind == ProxyDecision::Kind::Direct)
        return;
    switch (error) {
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        m_lastError = proxyRefusedText(m_relayProxy, kProxyCredentialsNeeded);
        break;
    // The toolkit tells a refusal apart from a broken reply, not one status from another.
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError:
        m_lastError = proxyRefusedText(m_relayProxy, 0);
        break;
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
        m_lastError = proxyUnreachableText(m_relayProxy);
        break;
    default:
        return;
    }
    emit changed();
}

} // namespace orva::sender
