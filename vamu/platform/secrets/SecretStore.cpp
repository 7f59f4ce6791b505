/*
 * Keeps each secret as one protected file in a private folder, using POSIX calls for the checks
 * that depend on owner, mode and links. Writing seals the bytes first, then checks the folder and
 * the target, and finally swaps the new file in. Reading checks the opened file before its content
 * reaches unprotectData. The secret's name picks the file and also enters the entropy, so both
 * directions must be given the same name.
 */
#include "vamu/platform/secrets/SecretStore.h"

#include "vamu/platform/secrets/SecretNames.h"
#include "vamu/platform/secrets/SecretProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vamu::platform {

namespace {

// A secret is a few hundred bytes; anything far larger is not ours.
constexpr qint64 kMaxBlobBytes = 1 << 20;

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Describes the current errno, so call it before another system call can overwrite the value.
QString systemError(const QString &path)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// The secrets folder exists, is a folder of this user (not a link to one) and is closed to
// everyone else; one that an earlier version left open to others is closed now.
bool ensurePrivateFolder(const QString &folder, QString *error)
{
    const QByteArray path = QFile::encodeName(folder);
    // Creates only the parents. The folder itself comes from mkdir below, so it has no access for
    // others from the start.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        setError(error, QStringLiteral("cannot create %1").arg(folder));
        return false;
    }
    struct stat info
    {};
    // lstat looks at the entry itself, so a link to a folder fails the S_ISDIR test. This also
    // settles the EEXIST case, where mkdir does not say what is there.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        setError(error, QStringLiteral("cannot create %1").arg(folder));
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        setError(error, QStringLiteral("%1 belongs to user %2").arg(folder).arg(info.st_uid));
        return false;
    }
    // Mode 0755 leaves 0055 under this mask and is tightened; 0700 leaves 0 and needs no chmod.
    if ((info.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        setError(error, systemError(folder));
        return false;
    }
    return true;
}

// Whatever sits at the secret's path may be replaced only when it is a regular file.
bool mayReplace(const QString &path, QString *error)
{
    struct stat info
    {};
    // A missing file is fine, as there is nothing to replace. For other errors the comma
    // expression records the reason and yields false.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT || (setError(error, systemError(path)), false);
    if (S_ISLNK(info.st_mode)) {
        setError(error, QStringLiteral("%1 is a symbolic link; not written through").arg(path));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        setError(error, QStringLiteral("%1 is not a regular file").arg(path));
        return false;
    }
    return true;
}

// Written to a fresh 0600 file beside it and renamed into place, so a reader sees either the
// old or the new blob, and a link put in its place is replaced rather than followed.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // The temporary file must be in the target's folder, because rename cannot cross file systems.
    // mkostemp fills in the X characters in place, so temp then holds the real name.
    QByteArray temp = QFile::encodeName(QFileInfo(path).absolutePath() + QStringLiteral("/.secret.XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, systemError(QFileInfo(path).absolutePath()));
        return false;
    }
    qsizetype written = 0;
    bool ok = ::fchmod(fd, 0600) == 0;
    bool shortWrite = false;
    // write may accept only part: if 200 of 300 bytes are taken, the next round starts at offset
    // 200. A result of 0 sets no errno, so shortWrite remembers it for the message.
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        shortWrite = n == 0;
        written += ok ? n : 0;
    }
    // The data is flushed before the rename, so that a crash does not leave the final name on
    // unwritten content.
    ok = ok && ::fsync(fd) == 0;
    if (!ok)
        setError(error, shortWrite ? QStringLiteral("short write to %1").arg(path) : systemError(path));
    // close runs whatever happened before, but its error is reported only if no earlier one was.
    if (::close(fd) != 0 && ok) {
        setError(error, systemError(path));
        ok = false;
    }
    if (ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        setError(error, systemError(path));
        ok = false;
    }
    // On failure the temporary file goes and the previous secret stays in place.
    if (!ok)
        ::unlink(temp.constData());
    return ok;
}

// Reads the blob without blocking (a FIFO opens at once and is refused) and without
// following a link. Empty and no refusal when there is no file.
QByteArray readBlob(const QString &path, QString *refusal)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            *refusal = errno == ELOOP ? QStringLiteral("%1 is a symbolic link").arg(path) : systemError(path);
        return {};
    }
    QByteArray blob;
    struct stat info
    {};
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read. Mode 0644 passes the write test, while 0664 is refused.
    if (::fstat(fd, &info) != 0)
        *refusal = systemError(path);
    else if (!S_ISREG(info.st_mode))
        *refusal = QStringLiteral("%1 is not a regular file").arg(path);
    else if (info.st_uid != ::geteuid())
        *refusal = QStringLiteral("%1 belongs to user %2").arg(path).arg(info.st_uid);
    else if ((info.st_mode & 0022) != 0)
        *refusal = QStringLiteral("%1 may be written by others").arg(path);
    else if (info.st_size > kMaxBlobBytes)
        *refusal = QStringLiteral("%1 is too large to be a secret").arg(path);
    else {
        blob.resize(qsizetype(info.st_size));
        qsizetype got = 0;
        // Ends early on an error or when the file has shrunk since fstat; truncate then drops the
        // part that was never filled.
        while (got < blob.size()) {
            const ssize_t n = ::read(fd, blob.data() + got, size_t(blob.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        blob.truncate(got);
    }
    ::close(fd);
    return blob;
}

} // namespace

// An empty result can mean a missing file, a refused one, an invalid name or a secret that was
// stored empty. For a valid name, refusal tells them further apart: it gets a reason when the file
// was refused and is cleared otherwise.
QByteArray readSecret(const QString &directory, const QString &name, QString *refusal)
{
    if (!isValidSecretName(name))
        return {};
    const QString path = secretFilePath(directory, name);
    QString why;
    const QByteArray blob = readBlob(path, &why);
    std::optional<QByteArray> plaintext;
    if (why.isEmpty() && !blob.isEmpty()) {
        plaintext = unprotectData(blob, QLatin1String(kSecretDescription), secretEntropy(name), currentKeySite(), &why);
        // Adds the path to reasons that lack it, such as those from unprotectData.
        if (!plaintext && !why.contains(path))
            why = QStringLiteral("%1: %2").arg(path, why);
    } else if (why.isEmpty() && QFileInfo::exists(path)) {
        // readBlob returns the same empty array for no file and for a file of zero length; only
        // the latter is reported.
        why = QStringLiteral("%1 is empty").arg(path);
    }
    if (refusal)
        *refusal = why;
    return plaintext ? *plaintext : QByteArray();
}

bool writeSecret(const QString &directory, const QString &name, const QByteArray &plaintext, QString *error)
{
    if (!isValidSecretName(name)) {
        setError(error, QStringLiteral("invalid secret name"));
        return false;
    }
    QString why;
    // Sealing comes before the folder is touched, so a key failure leaves the stored secret as it
    // was.
    const std::optional<QByteArray> blob = protectData(plaintext, QLatin1String(kSecretDescription),
                                                       secretEntropy(name), currentKeySite(), &why);
    if (!blob) {
        setError(error, QStringLiteral("cannot protect the secret (%1)").arg(why));
        return false;
    }
    const QString path = secretFilePath(directory, name);
    // Each step runs only if the one before succeeded, so error keeps the first reason.
    return ensurePrivateFolder(QFileInfo(path).absolutePath(), error) && mayReplace(path, error)
           && replaceFile(path, *blob, error);
}

bool removeSecret(const QString &directory, const QString &name)
{
    if (!isValidSecretName(name))
        return false;
    const QString path = secretFilePath(directory, name);
    QFileInfo info(path);
    // A secret that is already gone counts as removed. exists() follows links and is false for a
    // dangling one, so isSymLink is asked too and the link itself gets deleted.
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

} // namespace vamu::platform
