/*
 * Derives the key that secrets are sealed with from two inputs: a random master key kept in a
 * private folder of the user, and the machine id. deriveSecretKey drives the rest: it reads the
 * machine id, checks the key folder, reads the key file or creates it on first use, and then
 * hashes the parts together. Helpers report failure through a reason string that must not be null,
 * and deriveSecretKey passes it on if its own caller asked for one. The only shared state is the
 * site override, guarded by siteLock.
 */
#include "vamu/platform/secrets/MasterKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vamu::platform {

namespace {

constexpr char kKeyFileName[] = "master-key";
// Separates this use of the master key from any other the program might make later.
constexpr char kDerivationContext[] = "ORVA secret store key v1";

std::mutex siteLock;
// While set, currentKeySite returns this in place of the default site.
std::optional<KeySite> siteOverride;

QString systemError(const char *what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

// The folder must be ours and closed to others; a folder others can write into lets them
// swap the key file.
bool ensurePrivateDirectory(const QString &directory, bool create, QString *error)
{
    const QByteArray path = QFile::encodeName(directory);
    struct stat info
    {};
    // lstat looks at the path itself, so a symbolic link to a folder fails the S_ISDIR test below.
    if (::lstat(path.constData(), &info) != 0) {
        if (errno != ENOENT || !create) {
            *error = systemError("cannot open", directory);
            return false;
        }
        QDir().mkpath(QFileInfo(directory).absolutePath());
        // EEXIST is accepted because another process may have made the folder since the lstat
        // above; the fresh lstat and the checks below then judge whatever is there.
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            *error = systemError("cannot create", directory);
            return false;
        }
        if (::lstat(path.constData(), &info) != 0) {
            *error = systemError("cannot open", directory);
            return false;
        }
    }
    // Any permission bit for group or others refuses the folder: 0700 & 0077 is 0, but 0750 & 0077
    // is 0050.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 0077) != 0) {
        *error = QStringLiteral("key folder %1 is not a private folder of this user").arg(directory);
        return false;
    }
    return true;
}

enum class KeyRead { Ok, Missing, Refused };

KeyRead readKeyFile(const QString &file, std::uint8_t *key, QString *error)
{
    // Never blocks (a FIFO in its place opens at once and is refused below) and never
    // follows a link that someone put in its place.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Missing leaves *error untouched; deriveSecretKey relies on that to tell a plain absence
        // from a failed creation.
        if (errno == ENOENT)
            return KeyRead::Missing;
        *error = errno == ELOOP ? QStringLiteral("key file %1 refused: it is a symbolic link").arg(file)
                                : systemError("cannot open", file);
        return KeyRead::Refused;
    }
    struct stat info
    {};
    KeyRead result = KeyRead::Refused;
    // The checks use the open descriptor, so they describe the very file that is read, even if the
    // path is replaced meanwhile. The mode must be exactly 0600, so a stricter 0400 is refused as
    // well. Key bytes are read only after every check has passed.
    if (::fstat(fd, &info) != 0) {
        *error = systemError("cannot inspect", file);
    } else if (!S_ISREG(info.st_mode)) {
        *error = QStringLiteral("key file %1 refused: it is not a regular file").arg(file);
    } else if (info.st_uid != ::geteuid()) {
        *error = QStringLiteral("key file %1 refused: it belongs to user %2").arg(file).arg(info.st_uid);
    } else if ((info.st_mode & 07777) != 0600) {
        *error = QStringLiteral("key file %1 refused: mode %2, not 0600")
                     .arg(file)
                     .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    } else if (info.st_size != kMasterKeyBytes) {
        *error =
            QStringLiteral("key file %1 refused: %2 bytes, not %3").arg(file).arg(info.st_size).arg(kMasterKeyBytes);
    } else if (::read(fd, key, kMasterKeyBytes) != kMasterKeyBytes) {
        *error = systemError("cannot read", file);
    } else {
        result = KeyRead::Ok;
    }
    ::close(fd);
    return result;
}

// Written under a temporary name and linked into place, so a second process never sees
// a half-written key and two first runs agree on one key.
bool createKeyFile(const QString &directory, const QString &file, QString *error)
{
    // The temporary file sits in the key folder itself because a hard link cannot cross file
    // systems. mkostemp replaces the X characters in this buffer, which then names the file for
    // link and unlink.
    QByteArray temp = QFile::encodeName(directory + QStringLiteral("/.master-key.XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = systemError("cannot create a key in", directory);
        return false;
    }
    std::uint8_t fresh[kMasterKeyBytes];
    randombytes_buf(fresh, sizeof fresh);
    // The explicit fchmod makes the mode independent of the umask, as readKeyFile accepts nothing
    // but 0600. fsync comes before the link, so the final name never refers to key bytes that were
    // not yet flushed.
    const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, fresh, sizeof fresh) == kMasterKeyBytes
                         && ::fsync(fd) == 0;
    sodium_memzero(fresh, sizeof fresh);
    ::close(fd);
    // link never overwrites an existing file. With EEXIST another process has won the race, and
    // this still counts as success: the fresh key is dropped and the caller reads the winner's.
    bool ok = written;
    if (!written)
        *error = systemError("cannot write", QFile::decodeName(temp));
    else if (::link(temp.constData(), QFile::encodeName(file).constData()) != 0 && errno != EEXIST) {
        *error = systemError("cannot create", file);
        ok = false;
    }
    ::unlink(temp.constData());
    return ok;
}

bool readMachineId(const QString &path, QByteArray *id, QString *error)
{
    if (path.isEmpty()) {
        // A system without any machine id (a bare container): the per-user key alone
        // protects the secrets, under a marker that no real id can equal.
        *id = QByteArrayLiteral("(no machine id)");
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the machine id %1").arg(path);
        return false;
    }
    *id = file.read(256).split('\n').value(0).trimmed();
    // An empty id is an error rather than a case for the marker above, since a key derived without
    // the id would differ from the one derived with it.
    if (id->isEmpty()) {
        *error = QStringLiteral("the machine id %1 is empty").arg(path);
        return false;
    }
    return true;
}

} // namespace

KeySite defaultKeySite()
{
    KeySite site;
    site.keyDirectory = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                        + QStringLiteral("/keyring");
    for (const QString &candidate : {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")}) {
        // size() is 0 for a missing file as well as for an empty one, so both are passed over. If
        // neither candidate qualifies, machineIdPath stays empty and readMachineId uses its
        // marker.
        if (QFileInfo(candidate).size() > 0) {
            site.machineIdPath = candidate;
            break;
        }
    }
    return site;
}

KeySite currentKeySite()
{
    // The site is returned by value, so a later change of the override does not affect an
    // operation already under way.
    std::lock_guard lock(siteLock);
    return siteOverride ? *siteOverride : defaultKeySite();
}

void setKeySiteForTesting(const KeySite &site)
{
    std::lock_guard lock(siteLock);
    siteOverride = site;
}

void resetKeySiteForTesting()
{
    std::lock_guard lock(siteLock);
    siteOverride.reset();
}

bool deriveSecretKey(const KeySite &site, bool create, DerivedKey *key, QString *error)
{
    QString reason;
    // sodium_init returns 1 when the library is already initialized, so repeated calls are fine
    // and only a negative result is a failure.
    if (sodium_init() < 0) {
        reason = QStringLiteral("the crypto library cannot start");
    } else {
        QByteArray machineId;
        // The machine id comes first, so an unreadable one fails before any folder or key is
        // created.
        if (readMachineId(site.machineIdPath, &machineId, &reason)
            && ensurePrivateDirectory(site.keyDirectory, create, &reason)) {
            const QString file = site.keyDirectory + QLatin1Char('/') + QLatin1String(kKeyFileName);
            std::uint8_t master[kMasterKeyBytes];
            KeyRead read = readKeyFile(file, master, &reason);
            // The key is read back from the file instead of being taken from createKeyFile, so
            // that two first runs end up with the same key and a new file passes the same checks
            // as an old one.
            if (read == KeyRead::Missing && create && createKeyFile(site.keyDirectory, file, &reason))
                read = readKeyFile(file, master, &reason);
            if (read == KeyRead::Missing && reason.isEmpty())
                reason = QStringLiteral("no key file %1").arg(file);
            if (read == KeyRead::Ok) {
                // sizeof counts the terminating zero, so 25 bytes precede the machine id: 24 of
                // text and one separator. Changing this text or its length changes the derived
                // key, and existing secrets would no longer open.
                const QByteArray input = QByteArray(kDerivationContext, sizeof kDerivationContext) + machineId;
                crypto_generichash(key->data(), key->size(), reinterpret_cast<const unsigned char *>(input.constData()),
                                   static_cast<unsigned long long>(input.size()), master, sizeof master);
            }
            // Wiped on success and on failure alike, before either return.
            sodium_memzero(master, sizeof master);
            if (read == KeyRead::Ok)
                return true;
        }
    }
    if (error)
        *error = reason;
    return false;
}

} // namespace vamu::platform
