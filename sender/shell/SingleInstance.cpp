#include "sender/shell/SingleInstance.h"

#include "sender/shell/LocalPeer.h"

#include "vamu/platform/log/LogThrottle.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace orva::sender {

namespace {

constexpr int kHandOverMs = 300;
// How long a start that lost the lock waits for the holder to listen: the holder listens
// right after taking it, but a loaded machine can take its time over that.
constexpr int kHolderStartMs = 5000;
constexpr int kRetryMs = 20;
// "show", then optionally " startup-id=" and " activation-token=" with their values, then
// a line end. Nothing longer is read.
constexpr qint64 kMaxRequestBytes = 512;
// A client that connects and does not finish its request gives its connection back after
// this; what it said by then is its request.
constexpr int kSilentClientMs = 2000;
constexpr char kStartupIdField[] = "startup-id=";
constexpr char kActivationTokenField[] = "activation-token=";
// The terminal's questions: the status as JSON, and news of a new or removed pairing.
const QByteArray kStatusRequest = QByteArrayLiteral("status\n");
const QByteArray kPairingRequest = QByteArrayLiteral("pairing\n");
// How long a terminal question may take, from connecting to the last byte of the answer.
constexpr int kAskMs = 3000;

QByteArray showRequest(const StartupActivation &activation)
{
    QByteArray request = QByteArrayLiteral("show");
    if (StartupActivation::isAcceptable(activation.startupId))
        request += ' ' + QByteArray(kStartupIdField) + activation.startupId;
    if (StartupActivation::isAcceptable(activation.activationToken))
        request += ' ' + QByteArray(kActivationTokenField) + activation.activationToken;
    return request + '\n';
}

// Anything after "show" that is not a field of ours, or a value that is not acceptable,
// is ignored: the window still comes forward.
StartupActivation activationFromRequest(const QByteArray &request)
{
    StartupActivation activation;
    const QByteArray line = request.left(request.indexOf('\n'));
    for (const QByteArray &field : line.split(' ')) {
        QByteArray value;
        if (field.startsWith(kStartupIdField)) {
            value = field.mid(qsizetype(sizeof kStartupIdField - 1));
            if (StartupActivation::isAcceptable(value))
                activation.startupId = value;
        } else if (field.startsWith(kActivationTokenField)) {
            value = field.mid(qsizetype(sizeof kActivationTokenField - 1));
            if (StartupActivation::isAcceptable(value))
                activation.activationToken = value;
        }
    }
    return activation;
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent)
    , m_path(serverPath(serverName))
    , m_showLog(
          new vamu::platform::LogThrottle(QStringLiteral("ORVA Riradi Dezuro: another start asked for the window"),
                                          QtInfoMsg, this))
{
}

QString SingleInstance::defaultServerName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return QStringLiteral("orva.RiradiDezuro-") + user;
}

bool SingleInstance::handOverOrListen(const StartupActivation &activation)
{
    if (m_path.isEmpty())
        return false;
    const Lock lock = takeLock();
    switch (handOver(activation, lock == Lock::HeldElsewhere)) {
    case HandOver::Done:
        return true;
    case HandOver::Refused:
        return false;
    case HandOver::NoAnswer:
        break;
    }
    if (lock == Lock::HeldElsewhere && !tryLock()) {
        // One runs, or is still starting, and holds the lock: a second must never run
        // beside it, even when the first cannot be reached.
        qWarning("ORVA Riradi Dezuro: already running, but the running one does not answer (%s)", qPrintable(m_path));
        return true;
    }
    listen();
    return false;
}

// A start that lost the lock waits for the holder's socket; one that holds the lock still
// looks once, for a listener that took the name without a lock.
SingleInstance::HandOver SingleInstance::handOver(const StartupActivation &activation, bool waitForHolder)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(m_path, QIODevice::ReadWrite);
        if (socket.waitForConnected(kHandOverMs)) {
            QString owner;
            if (!peerIsThisUser(socket, &owner)) {
                // Not ours to replace either: this start goes on without hand-over.
                qWarning("ORVA Riradi Dezuro: no single-instance hand-over: %s is held by %s, not this user",
                         qPrintable(m_path), qPrintable(owner));
                return HandOver::Refused;
            }
            socket.write(showRequest(activation));
            socket.waitForBytesWritten(kHandOverMs);
            qInfo("ORVA Riradi Dezuro: already running, the running one shows its window");
            return HandOver::Done;
        }
        // The holder ended before it listened: its place is free for this start.
        if (!waitForHolder || waited.elapsed() >= kHolderStartMs || tryLock())
            return HandOver::NoAnswer;
        QThread::msleep(kRetryMs);
    }
}

void SingleInstance::listen()
{
    // Only the lock's holder gets here (or, where no lock can be had, a start that found
    // nobody listening): a socket file left by a crashed instance must not block it.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptPending);
    if (!m_server->listen(m_path)) {
        qWarning("ORVA Riradi Dezuro: no single-instance hand-over (%s)", qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
    }
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::acceptPending()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        QString peer;
        if (!peerIsThisUser(*socket, &peer)) {
            qWarning("ORVA Riradi Dezuro: hand-over from %s ignored", qPrintable(peer));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kMaxRequestBytes);
        // The request ends at its line end, at the client's end, at the size limit or when
        // the client has taken too long; the connection ends with it whatever it said.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QByteArray request = socket->property("request").toByteArray();
            request += socket->read(kMaxRequestBytes - request.size());
            socket->setProperty("request", request);
            if (request.contains('\n') || request.size() >= kMaxRequestBytes)
                finishRequest(socket);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finishRequest(socket); });
        QTimer::singleShot(kSilentClientMs, socket, [this, socket] { finishRequest(socket); });
    }
}

void SingleInstance::finishRequest(QLocalSocket *socket)
{
    // The time-out may still come between the end and the socket's deletion.
    if (socket->property("finished").toBool())
        return;
    socket->setProperty("finished", true);
    QByteArray request = socket->property("request").toByteArray();
    request += socket->read(kMaxRequestBytes - request.size());
    socket->disconnect(this);
    if (answerQuestion(socket, request))
        return;
    socket->abort();
    socket->deleteLater();
    if (!request.startsWith("show"))
        return;
    if (m_showLog->admit())
        qInfo("ORVA Riradi Dezuro: another start asked for the window");
    emit showRequested(activationFromRequest(request));
}

bool SingleInstance::answerQuestion(QLocalSocket *socket, const QByteArray &request)
{
    QByteArray answer;
    if (request == kStatusRequest && m_statusAnswer) {
        answer = m_statusAnswer() + '\n';
    } else if (request == kPairingRequest) {
        // The answer tells the other start whether its news is used: a run without the
        // account link has nobody to take it.
        const bool followed = isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::pairingChanged));
        answer = followed ? QByteArrayLiteral("ok\n") : QByteArrayLiteral("no-link\n");
        qInfo("ORVA Riradi Dezuro: another start changed the pairing with ORVA");
        emit pairingChanged();
    } else {
        return false;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A reader that never takes the answer gives its connection back all the same.
    QTimer::singleShot(kSilentClientMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->write(answer);
    socket->disconnectFromServer();
    return true;
}

void SingleInstance::setStatusAnswer(std::function<QByteArray()> answer)
{
    m_statusAnswer = std::move(answer);
}

SingleInstance::Asked SingleInstance::ask(const QByteArray &request, QByteArray *answer, QString *why) const
{
    answer->clear();
    if (m_path.isEmpty()) {
        *why = QStringLiteral("no folder of this user for the single-instance socket");
        return Asked::NotRunning;
    }
    QLocalSocket socket;
    socket.connectToServer(m_path, QIODevice::ReadWrite);
    if (!socket.waitForConnected(kHandOverMs)) {
        *why = QStringLiteral("ORVA Riradi Dezuro is not running");
        return Asked::NotRunning;
    }
    QString owner;
    if (!peerIsThisUser(socket, &owner)) {
        *why =
            QStringLiteral("ORVA Riradi Dezuro is not running for this user (%1 is held by %2)").arg(m_path).arg(owner);
        return Asked::NotRunning;
    }
    socket.write(request);
    QElapsedTimer elapsed;
    elapsed.start();
    while (!answer->contains('\n') && answer->size() <= kMaxAnswerBytes && elapsed.elapsed() < kAskMs
           && socket.state() == QLocalSocket::ConnectedState) {
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(int(std::max<qint64>(1, kAskMs - elapsed.elapsed())));
        answer->append(socket.read(kMaxAnswerBytes + 1 - answer->size()));
    }
    answer->append(socket.read(kMaxAnswerBytes + 1 - answer->size()));
    const qsizetype end = answer->indexOf('\n');
    if (end < 0 || end > kMaxAnswerBytes) {
        answer->clear();
        *why = QStringLiteral("the running ORVA Riradi Dezuro gave no answer");
        return Asked::NoAnswer;
    }
    answer->truncate(end);
    return Asked::Answered;
}

} // namespace orva::sender
