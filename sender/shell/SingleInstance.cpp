#include "sender/shell/SingleInstance.h"

#include "vamu/platform/log/LogThrottle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva::sender {

namespace {

constexpr int kHandOverMs = 300;
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
// The terminal's questions: the status as JSON, and news of a new or removed pairing.
const QByteArray kStatusRequest = QByteArrayLiteral("status\n");
const QByteArray kPairingRequest = QByteArrayLiteral("pairing\n");
// How long a terminal question may take, from connecting to the last byte of the answer.
constexpr int kAskMs = 3000;
// A client gets one read; nobody sends more than the request.
constexpr qint64 kMaxRequestBytes = 64;
// A client that connects and says nothing gives its connection back after this.
constexpr int kSilentClientMs = 2000;

// The other end of a connected local socket runs as this user. Anyone else who got hold
// of the name (a shared folder, a name taken first) must be told nothing and trusted with
// nothing.
bool peerIsThisUser(qintptr descriptor, uid_t *peerUid)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    *peerUid = credentials.uid;
    return credentials.uid == ::geteuid();
}

// A folder of the shared temporary folder for this user alone: created 0700, and used only
// when it is a real folder of this user that nobody else can enter.
QString privateTemporaryFolder()
{
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("orva-%1").arg(::geteuid()));
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning("ORVA Riradi Dezuro: no single-instance hand-over: cannot create %s: %s", path.constData(),
                 std::strerror(errno));
        return {};
    }
    struct stat info
    {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 0077) != 0) {
        qWarning("ORVA Riradi Dezuro: no single-instance hand-over: %s is not a folder of this user alone",
                 path.constData());
        return {};
    }
    return folder;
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

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    return QStringLiteral("orva.RiradiDezuro-") + user;
}

QString SingleInstance::serverPath(const QString &serverName)
{
    // Only a name: a user name with a slash must not point the socket elsewhere.
    QString name = serverName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo runtimeDir(runtime);
    if (!runtime.isEmpty() && runtimeDir.isDir() && runtimeDir.isWritable())
        return QDir(runtime).filePath(name);
    const QString folder = privateTemporaryFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

bool SingleInstance::handOverOrListen()
{
    if (m_path.isEmpty())
        return false;
    {
        QLocalSocket socket;
        socket.connectToServer(m_path, QIODevice::ReadWrite);
        if (socket.waitForConnected(kHandOverMs)) {
            uid_t owner = 0;
            if (!peerIsThisUser(socket.socketDescriptor(), &owner)) {
                // Not ours to replace either: this start goes on without hand-over.
                qWarning("ORVA Riradi Dezuro: no single-instance hand-over: %s is held by user %u, not this one",
                         qPrintable(m_path), unsigned(owner));
                return false;
            }
            socket.write(kShowRequest);
            socket.waitForBytesWritten(kHandOverMs);
            qInfo("ORVA Riradi Dezuro: already running, the running one shows its window");
            return true;
        }
    }
    // Nobody answered: a socket left by a crashed instance must not block this one.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptPending);
    if (!m_server->listen(m_path)) {
        qWarning("ORVA Riradi Dezuro: no single-instance hand-over (%s)", qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
    }
    return false;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::acceptPending()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        uid_t peer = 0;
        if (!peerIsThisUser(socket->socketDescriptor(), &peer)) {
            qWarning("ORVA Riradi Dezuro: hand-over from user %u ignored", unsigned(peer));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kMaxRequestBytes);
        // The first read decides; the connection ends after it whatever it said. One
        // that never speaks is dropped when it disconnects.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray bytes = socket->read(kMaxRequestBytes);
            socket->disconnect(this);
            answer(socket, bytes);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kSilentClientMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
}

void SingleInstance::answer(QLocalSocket *socket, const QByteArray &request)
{
    if (request == kStatusRequest && m_statusAnswer) {
        // The silent-client timer still ends a reader that never takes the answer.
        socket->write(m_statusAnswer() + '\n');
        socket->disconnectFromServer();
        return;
    }
    if (request == kPairingRequest) {
        // The answer tells the other start that its news was heard.
        socket->write(QByteArrayLiteral("ok\n"));
        socket->disconnectFromServer();
        qInfo("ORVA Riradi Dezuro: another start changed the pairing with ORVA");
        emit pairingChanged();
        return;
    }
    socket->abort();
    socket->deleteLater();
    if (request.startsWith("show")) {
        if (m_showLog->admit())
            qInfo("ORVA Riradi Dezuro: another start asked for the window");
        emit showRequested();
    }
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
    uid_t owner = 0;
    if (!peerIsThisUser(socket.socketDescriptor(), &owner)) {
        *why = QStringLiteral("ORVA Riradi Dezuro is not running for this user (%1 is held by user %2)")
                   .arg(m_path)
                   .arg(owner);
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
