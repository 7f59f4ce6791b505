/*
 * Checks a store that keeps small secrets as protected files: writeSecret(), readSecret() and
 * removeSecret() work on a folder and a name, with a master key file made at need in a separate
 * key folder. A secret reads back only with the same name, key, machine id and bytes; otherwise
 * the read is empty, and an optional string says why. The key folder and machine id file are set
 * for the whole process, so the fixture sets them before each test and resets them afterwards.
 * Some tests also change the umask, the file-size limit or signal handling, and restore them
 * before they check results.
 */
#include "vamu/platform/secrets/MasterKey.h"
#include "vamu/platform/secrets/SecretStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vamu::platform;

namespace {

// Every test gets its own key folder and machine id, so it never touches the user's.
class SecretStoreTest : public testing::Test
{
protected:
    // Starts as user1 on machine a. The key folder is not made here: the store creates it, with
    // the key, on the first write.
    SecretStoreTest()
    {
        writeFile(machineIdPath(QStringLiteral("a")), "0123456789abcdef0123456789abcdef\n");
        writeFile(machineIdPath(QStringLiteral("b")), "fedcba9876543210fedcba9876543210\n");
        useSite(QStringLiteral("user1"), QStringLiteral("a"));
    }
    // Runs after a failed ASSERT too, so no later test inherits a path in the deleted temporary
    // folder.
    ~SecretStoreTest() override { resetKeySiteForTesting(); }

    QString machineIdPath(const QString &machine) const { return root.filePath(QStringLiteral("machine-") + machine); }
    QString keyDirectory(const QString &user) const { return root.filePath(user + QStringLiteral("/keyring")); }
    void useSite(const QString &user, const QString &machine)
    {
        setKeySiteForTesting({keyDirectory(user), machineIdPath(machine)});
    }
    // WriteOnly truncates, so an existing file ends up with just these bytes. The file is closed
    // on return, before the store reads it. A failed ASSERT here leaves this helper, not the
    // calling test.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString secretFile(const QString &name) const { return dir() + QLatin1Char('/') + name + QStringLiteral(".dpapi"); }
    QString dir() const { return root.filePath(QStringLiteral("secrets")); }

    QTemporaryDir root;
};

} // namespace

TEST_F(SecretStoreTest, RoundTripOverwriteAndRemove)
{
    const QString nested = dir() + QStringLiteral("/deep/er");
    QString error;
    ASSERT_TRUE(writeSecret(nested, QStringLiteral("orva-device"), "first", &error)) << error.toStdString();
    ASSERT_TRUE(writeSecret(nested, QStringLiteral("orva-device"), "second value", &error));
    EXPECT_EQ(readSecret(nested, QStringLiteral("orva-device")), QByteArray("second value"));
    EXPECT_EQ(QDir(nested).entryList(QDir::Files), QStringList{QStringLiteral("orva-device.dpapi")});
    // The blob says nothing readable about what it holds.
    QFile file(nested + QStringLiteral("/orva-device.dpapi"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("second"));

    EXPECT_TRUE(removeSecret(nested, QStringLiteral("orva-device")));
    EXPECT_TRUE(readSecret(nested, QStringLiteral("orva-device")).isEmpty());
    EXPECT_TRUE(removeSecret(nested, QStringLiteral("orva-device")));
    EXPECT_TRUE(removeSecret(nested, QStringLiteral("never-written")));

    // The key was made once, private to the user.
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(keyDirectory(QStringLiteral("user1"))).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(
        ::stat(QFile::encodeName(keyDirectory(QStringLiteral("user1")) + QStringLiteral("/master-key")).constData(),
               &info),
        0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 32);
}

TEST_F(SecretStoreTest, NamesFollowTheRuleAndBadOnesTouchNothing)
{
    // Lengths 1 and 64 pass here, while 0 and 65 fail below; the other refusals cover a leading
    // hyphen, upper case, an underscore, a dot, a path and a newline.
    for (const QString &name :
         {QStringLiteral("a"), QStringLiteral("0"), QStringLiteral("orva-device"), QString(64, QLatin1Char('x'))})
        EXPECT_TRUE(isValidSecretName(name)) << name.toStdString();
    // The name with a newline at its end matters because $ in a regular expression also matches
    // before a final newline, so a check built on it alone would let that name through.
    for (const QString &name : {QString(), QStringLiteral("-a"), QStringLiteral("A"), QStringLiteral("orva_device"),
                                QStringLiteral("orva.device"), QStringLiteral("../x"), QStringLiteral("orva-device\n"),
                                QString(65, QLatin1Char('x'))}) {
        EXPECT_FALSE(isValidSecretName(name)) << name.toStdString();
        QString error;
        EXPECT_FALSE(writeSecret(dir(), name, "x", &error));
        EXPECT_EQ(error, QStringLiteral("invalid secret name"));
        EXPECT_TRUE(readSecret(dir(), name).isEmpty());
        EXPECT_FALSE(removeSecret(dir(), name));
    }
    // The refused writes did not even create the folder, so the name is checked before anything is
    // made on disk.
    EXPECT_FALSE(QFileInfo::exists(dir()));
    EXPECT_EQ(secretsDirectory(QStringLiteral("/x/y")), QStringLiteral("/x/y"));
    EXPECT_TRUE(secretsDirectory(QString()).endsWith(QStringLiteral("/secrets")));
}

TEST_F(SecretStoreTest, AnythingButTheSameNameUserMachineAndBytesReadsEmpty)
{
    ASSERT_TRUE(writeSecret(dir(), QStringLiteral("orva-device"), "identity"));
    QFile original(secretFile(QStringLiteral("orva-device")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray blob = original.readAll();

    // Renamed: the name is bound into the protection.
    writeFile(secretFile(QStringLiteral("other")), blob);
    EXPECT_TRUE(readSecret(dir(), QStringLiteral("other")).isEmpty());
    // Every single altered byte, and a cut file.
    for (int at = 0; at < blob.size(); ++at) {
        QByteArray altered = blob;
        // XOR with 1 flips the lowest bit, the smallest possible change. As the loop covers the
        // whole blob, the reader may not ignore a single byte of the file.
        altered[at] = static_cast<char>(altered[at] ^ 0x01);
        writeFile(secretFile(QStringLiteral("altered")), altered);
        ASSERT_TRUE(readSecret(dir(), QStringLiteral("altered")).isEmpty()) << "byte " << at;
    }
    writeFile(secretFile(QStringLiteral("orva-device")), blob.left(blob.size() - 1));
    EXPECT_TRUE(readSecret(dir(), QStringLiteral("orva-device")).isEmpty());
    writeFile(secretFile(QStringLiteral("orva-device")), blob);
    EXPECT_EQ(readSecret(dir(), QStringLiteral("orva-device")), QByteArray("identity"));

    // Another user (another master key), another machine.
    useSite(QStringLiteral("user2"), QStringLiteral("a"));
    EXPECT_TRUE(readSecret(dir(), QStringLiteral("orva-device")).isEmpty());
    useSite(QStringLiteral("user1"), QStringLiteral("b"));
    EXPECT_TRUE(readSecret(dir(), QStringLiteral("orva-device")).isEmpty());
    // A system without a machine id still works, with secrets of its own.
    setKeySiteForTesting({keyDirectory(QStringLiteral("user1")), QString()});
    EXPECT_TRUE(readSecret(dir(), QStringLiteral("orva-device")).isEmpty());
    // Protected with user1's key but no machine id. Once machine a's id is set again, this one
    // reads empty and the first secret is readable, so the id takes part in the protection.
    ASSERT_TRUE(writeSecret(dir(), QStringLiteral("bare"), "no id"));
    EXPECT_EQ(readSecret(dir(), QStringLiteral("bare")), QByteArray("no id"));
    useSite(QStringLiteral("user1"), QStringLiteral("a"));
    EXPECT_TRUE(readSecret(dir(), QStringLiteral("bare")).isEmpty());
    EXPECT_EQ(readSecret(dir(), QStringLiteral("orva-device")), QByteArray("identity"));
}

TEST_F(SecretStoreTest, KeyFilesThatAreNotPrivateAreRefused)
{
    ASSERT_TRUE(writeSecret(dir(), QStringLiteral("orva-device"), "identity"));
    const QString keyFile = keyDirectory(QStringLiteral("user1")) + QStringLiteral("/master-key");
    const QByteArray path = QFile::encodeName(keyFile);

    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    EXPECT_TRUE(readSecret(dir(), QStringLiteral("orva-device")).isEmpty());
    QString error;
    EXPECT_FALSE(writeSecret(dir(), QStringLiteral("orva-device"), "new", &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("cannot protect the secret (key file "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("mode 0644, not 0600"))) << error.toStdString();
    ASSERT_EQ(::chmod(path.constData(), 0600), 0);
    EXPECT_EQ(readSecret(dir(), QStringLiteral("orva-device")), QByteArray("identity"));

    // Another owner.
    ASSERT_EQ(::chown(path.constData(), ::geteuid() + 1, static_cast<gid_t>(-1)), 0);
    EXPECT_TRUE(readSecret(dir(), QStringLiteral("orva-device")).isEmpty());
    ASSERT_EQ(::chown(path.constData(), ::geteuid(), static_cast<gid_t>(-1)), 0);

    // A wrong size is not a key, and is not replaced by a new one either.
    QFile key(keyFile);
    ASSERT_TRUE(key.open(QIODevice::Append));
    key.write("x");
    // Closing flushes the extra byte, which makes the key 33 bytes long before the store looks at
    // it. Replacing such a file with a new key would make the existing secrets unreadable for
    // good.
    key.close();
    EXPECT_TRUE(readSecret(dir(), QStringLiteral("orva-device")).isEmpty());
    EXPECT_FALSE(writeSecret(dir(), QStringLiteral("orva-device"), "new"));
    EXPECT_EQ(QFileInfo(keyFile).size(), 33);

    // A key folder open to others.
    ASSERT_EQ(::chmod(QFile::encodeName(keyDirectory(QStringLiteral("user1"))).constData(), 0755), 0);
    EXPECT_FALSE(writeSecret(dir(), QStringLiteral("orva-device"), "new"));
}

TEST_F(SecretStoreTest, FailedWritesSayWhyAndKeepTheOldFile)
{
    // The secrets directory exists as a plain file.
    writeFile(root.filePath(QStringLiteral("plain")), "x");
    QString error;
    EXPECT_FALSE(writeSecret(root.filePath(QStringLiteral("plain")), QStringLiteral("orva-device"), "v", &error));
    EXPECT_EQ(error, QStringLiteral("cannot create %1").arg(root.filePath(QStringLiteral("plain"))));

    ASSERT_TRUE(writeSecret(dir(), QStringLiteral("orva-device"), "old"));
    // A folder that takes no more bytes (a file-size limit works for root too, where
    // permissions would not).
    struct rlimit saved
    {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignored, it
    // lets the write fail with EFBIG instead, which the store can report.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    // Only the soft limit drops, so it can be raised again without privileges. At 8 bytes not even
    // the 9 bytes of "new value" would fit.
    tight.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    error.clear();
    // The result is kept and checked later: until the limit is back, the test's own output to a
    // file could fail as well.
    const bool written = writeSecret(dir(), QStringLiteral("orva-device"), "new value", &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readSecret(dir(), QStringLiteral("orva-device")), QByteArray("old"));
    // Hidden files are listed too, so a leftover temporary file would show up.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("orva-device.dpapi")});

    // Root passes permission checks, so mode 0500 would stop nothing there.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(dir()).constData(), 0500), 0);
        EXPECT_FALSE(writeSecret(dir(), QStringLiteral("orva-device"), "new value", &error));
        ::chmod(QFile::encodeName(dir()).constData(), 0700);
        EXPECT_EQ(readSecret(dir(), QStringLiteral("orva-device")), QByteArray("old"));
    }
}

TEST_F(SecretStoreTest, FolderAndFileArePrivateWhateverTheUmask)
{
    // With 0022 a plain mkdir would give 0755 and a new file typically 0644, so the modes below
    // show that the store sets its own. The umask belongs to the process; both results are held
    // until it is restored, since a failed ASSERT returns at once.
    const mode_t previous = ::umask(0022);
    const QString nested = dir() + QStringLiteral("/new");
    const bool written = writeSecret(nested, QStringLiteral("orva-device"), "identity");
    // A folder an earlier version left open to others is closed at the next write.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("open"))));
    ::chmod(QFile::encodeName(root.filePath(QStringLiteral("open"))).constData(), 0755);
    const bool rewritten = writeSecret(root.filePath(QStringLiteral("open")), QStringLiteral("orva-device"),
                                       "identity");
    ::umask(previous);
    ASSERT_TRUE(written);
    ASSERT_TRUE(rewritten);

    // lstat() looks at the entry itself and not where a link leads. A failed call gives 07777,
    // which none of the expected modes equals, so a missing file fails the check.
    const auto modeOf = [](const QString &path) {
        struct stat info
        {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777u;
    };
    EXPECT_EQ(modeOf(nested), 0700u);
    EXPECT_EQ(modeOf(nested + QStringLiteral("/orva-device.dpapi")), 0600u);
    EXPECT_EQ(modeOf(root.filePath(QStringLiteral("open"))), 0700u);
    EXPECT_EQ(modeOf(keyDirectory(QStringLiteral("user1"))), 0700u);
    EXPECT_EQ(modeOf(keyDirectory(QStringLiteral("user1")) + QStringLiteral("/master-key")), 0600u);
}

TEST_F(SecretStoreTest, OnlyRegularFilesAreOpenedAndNothingIsWrittenThroughALink)
{
    ASSERT_TRUE(writeSecret(dir(), QStringLiteral("orva-device"), "identity"));
    const QString target = root.filePath(QStringLiteral("elsewhere"));
    const QString blob = secretFile(QStringLiteral("orva-device"));
    const QString key = keyDirectory(QStringLiteral("user1")) + QStringLiteral("/master-key");
    // Each put() sets something other than a regular file at the path and tells whether that
    // worked. The link leads to an existing file, so a store that followed it would find something
    // to open.
    const struct
    {
        const char *name;
        std::function<bool(const QString &)> put;
    } oddities[] = {
        {"FIFO", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"directory", [](const QString &path) { return QDir().mkdir(path); }},
        {"symbolic link", [&](const QString &path) { return QFile::link(target, path); }},
    };
    for (const QString &path : {blob, key}) {
        for (const auto &oddity : oddities) {
            SCOPED_TRACE(std::string(oddity.name) + " at " + path.toStdString());
            writeFile(target, "not to be touched");
            const QString saved = path + QStringLiteral(".saved");
            // The real file is moved aside, not deleted, so that the round can end with it back in
            // place and the next one starts from a working store.
            ASSERT_TRUE(QFile::rename(path, saved));
            ASSERT_TRUE(oddity.put(path));

            QElapsedTimer clock;
            // Opening a FIFO to read normally blocks until a writer comes, so a plain open would
            // hang here; the 2 s limit covers both the read and the write.
            clock.start();
            QString refusal;
            EXPECT_TRUE(readSecret(dir(), QStringLiteral("orva-device"), &refusal).isEmpty());
            EXPECT_TRUE(refusal.contains(path)) << refusal.toStdString();
            QString error;
            EXPECT_FALSE(writeSecret(dir(), QStringLiteral("orva-device"), "new", &error));
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            EXPECT_LT(clock.elapsed(), 2000) << "nothing waits on a FIFO";

            QFile untouched(target);
            ASSERT_TRUE(untouched.open(QIODevice::ReadOnly));
            EXPECT_EQ(untouched.readAll(), QByteArray("not to be touched"));
            // isDir() follows links, hence the second test: a symbolic link is to be removed as a
            // file, which deletes the link and leaves its target.
            QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? QDir().rmdir(path) : QFile::remove(path);
            ASSERT_TRUE(QFile::rename(saved, path));
        }
    }
    // The original blob still opens with the original key, so none of the twelve refused calls
    // replaced either.
    EXPECT_EQ(readSecret(dir(), QStringLiteral("orva-device")), QByteArray("identity"));

    // Refusals of what is there say why, and an absent secret is no refusal.
    QString refusal;
    // An absent secret and a refused one both read empty; the reason string is what tells them
    // apart.
    EXPECT_TRUE(readSecret(dir(), QStringLiteral("never-written"), &refusal).isEmpty());
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    writeFile(secretFile(QStringLiteral("cut")), "ORVS");
    readSecret(dir(), QStringLiteral("cut"), &refusal);
    EXPECT_TRUE(refusal.contains(QStringLiteral("truncated"))) << refusal.toStdString();
}
