#include "sender/shell/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

namespace orva::sender {

namespace {

constexpr int kHandOverMs = 300;
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
// A client gets one read; nobody sends more than the request.
constexpr qint64 kMaxRequestBytes = 64;
// A client that connects and says nothing gives its connection back after this.
constexpr int kSilentClientMs = 2000;

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent)
    , m_path(serverPath(serverName))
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
    return QDir(QDir::tempPath()).filePath(name);
}

bool SingleInstance::handOverOrListen()
{
    {
        QLocalSocket socket;
        socket.connectToServer(m_path, QIODevice::ReadWrite);
        if (socket.waitForConnected(kHandOverMs)) {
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
        socket->setReadBufferSize(kMaxRequestBytes);
        // The first read decides; the connection ends after it whatever it said. One
        // that never speaks is dropped when it disconnects.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QByteArray bytes = socket->read(kMaxRequestBytes);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            if (bytes.startsWith("show")) {
                qInfo("ORVA Riradi Dezuro: another start asked for the window");
                emit showRequested();
            }
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kSilentClientMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
}

} // namespace orva::sender
