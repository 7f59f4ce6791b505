#include "sender/core/SettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva::sender {

namespace {

// Why the file must not be used, or empty. Looked at without blocking (a FIFO opens at once
// and is refused) and without following a link. Its folder must belong to this user (or the
// system) and be closed to writes by everyone, so nobody else can swap the file between this
// look and the store's own opening.
QString unusableBecause(const QString &file)
{
    struct stat folder
    {};
    if (::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &folder) == 0
        && ((folder.st_mode & 0002) != 0 || (folder.st_uid != ::geteuid() && folder.st_uid != 0)))
        return QStringLiteral("its folder may be written by others");
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        return errno == ELOOP ? QStringLiteral("it is a symbolic link") : QString::fromLocal8Bit(std::strerror(errno));
    }
    struct stat info
    {};
    QString why;
    if (::fstat(fd, &info) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(info.st_mode))
        why = QStringLiteral("it is a folder");
    else if (S_ISFIFO(info.st_mode))
        why = QStringLiteral("it is a FIFO");
    else if (!S_ISREG(info.st_mode))
        why = QStringLiteral("it is not a regular file");
    ::close(fd);
    if (!why.isEmpty())
        return why;
    const QSettings probe(file, QSettings::IniFormat);
    switch (probe.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::AccessError:
        return QStringLiteral("no access");
    case QSettings::FormatError:
        return QStringLiteral("not a settings file");
    }
    return {};
}

} // namespace

QString SettingsStore::userFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName()
           + QStringLiteral(".conf");
}

SettingsStore::Place SettingsStore::choosePlace(const QString &file)
{
    Place place{file, {}, {}};
    const QString why = unusableBecause(file);
    if (why.isEmpty())
        return place;
    place.refusal = QStringLiteral("Settings could not be read from %1 (%2); it is left as it is, and the settings of "
                                   "this run are not saved")
                        .arg(file, why);
    place.standIn = std::make_shared<QTemporaryDir>();
    const QString folder = place.standIn->path();
    place.file = folder + QLatin1Char('/') + QCoreApplication::organizationName() + QLatin1Char('/')
                 + QCoreApplication::applicationName() + QStringLiteral(".conf");
    // Other parts of the program open the default store on their own (the portal's
    // restore token): they must not reach the refused file either.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    return place;
}

SettingsStore::SettingsStore(const QString &file)
    : SettingsStore(choosePlace(file))
{
}

SettingsStore::SettingsStore(Place place)
    : QSettings(place.file, QSettings::IniFormat)
    , m_place(std::move(place))
{
}

SettingsStore::~SettingsStore()
{
    // While the stand-in still exists; the base class would write after it is gone.
    sync();
    if (m_place.standIn) {
        const QString usual = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, usual);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, usual);
    }
}

} // namespace orva::sender
