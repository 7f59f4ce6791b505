#include "sender/shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva::sender {

namespace {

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

SingleInstance::~SingleInstance()
{
    if (m_lock >= 0)
        ::close(int(m_lock));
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

// The lock is the file's, and the system lets it go when the process ends however it
// ends: a crash leaves nothing that keeps the next start out.
SingleInstance::Lock SingleInstance::takeLock()
{
    const QByteArray lockPath = QFile::encodeName(m_path + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    m_lock = fd;
    struct stat info
    {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        qWarning("ORVA Riradi Dezuro: no single-instance lock %s: %s", lockPath.constData(),
                 fd < 0 ? std::strerror(errno) : "not a file of this user");
        if (fd >= 0)
            ::close(fd);
        m_lock = -1;
        return Lock::Unavailable;
    }
    return tryLock() ? Lock::Taken : Lock::HeldElsewhere;
}

bool SingleInstance::tryLock()
{
    return m_lock >= 0 && ::flock(int(m_lock), LOCK_EX | LOCK_NB) == 0;
}

} // namespace orva::sender
