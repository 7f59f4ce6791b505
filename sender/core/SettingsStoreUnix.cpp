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

// The program's settings are a few hundred bytes, and a stored value far too long is cut
// when it is loaded; a file beyond this is not one of its files, and reading it must cost
// no more than this.
constexpr qint64 kMaxSettingsBytes = 16 << 20;

// The whole file, or false with why not (too large, a read error).
bool readBounded(int fd, QByteArray *contents, QString *why)
{
    contents->resize(kMaxSettingsBytes + 1);
    qint64 have = 0;
    while (have < contents->size()) {
        const ssize_t got = ::read(fd, contents->data() + have, size_t(contents->size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (got == 0)
            break;
        have += got;
    }
    if (have > kMaxSettingsBytes) {
        *why = QStringLiteral("it is larger than a settings file (over %1 bytes)").arg(kMaxSettingsBytes);
        return false;
    }
    contents->truncate(have);
    return true;
}

// A settings file is UTF-8 text: the store escapes every control character it writes, so
// only the line ends and tabs of a hand edit can be there. Binary data that happens to pass
// the INI rules (a line with "=" is a key) is not taken for settings.
bool isSettingsText(const QByteArray &contents)
{
    for (const char c : contents) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\r' && c != '\t') || byte == 0x7f)
            return false;
    }
    // Bytes that are no UTF-8 (a character cut off at the end too) come back as U+FFFD.
    return QString::fromUtf8(contents).toUtf8() == contents;
}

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
    QByteArray contents;
    if (::fstat(fd, &info) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(info.st_mode))
        why = QStringLiteral("it is a folder");
    else if (S_ISFIFO(info.st_mode))
        why = QStringLiteral("it is a FIFO");
    else if (!S_ISREG(info.st_mode))
        why = QStringLiteral("it is not a regular file");
    else if (readBounded(fd, &contents, &why) && !isSettingsText(contents))
        why = QStringLiteral("not a settings file");
    ::close(fd);
    if (!why.isEmpty())
        return why;
    // The same rules the store reads by. The store reads lazily: only asking for the keys
    // makes it parse the file and say whether it could.
    QSettings probe(file, QSettings::IniFormat);
    probe.allKeys();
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

} // namespace orva::sender
