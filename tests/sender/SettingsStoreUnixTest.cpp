/*
 * Tries SettingsStore on real files in temporary folders: where its default file lies, which files
 * it refuses to use, and that foreign keys survive a save. A store either works as a QSettings on
 * its path or explains itself through refusal(); after a refusal, loading gives defaults and
 * saving must leave the disk as it was. The refusal test puts one obstacle after another at the
 * same path, runs a full load and save against it, compares the folder with its earlier state and
 * clears the path for the next case.
 */
#include "sender/core/SenderSettings.h"
#include "sender/core/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <sys/stat.h>

using namespace orva::sender;

namespace {

// The same bytes every run: random data of a file that was never a settings file.
QByteArray garbage(int size)
{
    // The C++ standard fixes what mt19937 yields for a given seed, so the bytes also agree between
    // standard libraries. A distribution class would not promise that.
    std::mt19937 random(20260105);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random() & 0xff);
    return bytes;
}

} // namespace

TEST(SettingsStore, UsesTheUsersFileWhereTheDefaultStoreHasIt)
{
    QTemporaryDir config;
    // The default path is made from this variable and the application's two names, which the whole
    // process shares. They must be set before the first default store is built below, or it would
    // point at another file.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("ORVA"));
    QCoreApplication::setApplicationName(QStringLiteral("RiradiDezuro"));
    EXPECT_EQ(SettingsStore::userFilePath(), QSettings().fileName());
    EXPECT_EQ(SettingsStore::userFilePath(), config.filePath(QStringLiteral("ORVA/RiradiDezuro.conf")));
    {
        // The end of the block destroys the store and so writes the value; the next store has to
        // find it.
        SettingsStore store;
        EXPECT_TRUE(store.refusal().isEmpty());
        store.setValue(QStringLiteral("name"), QStringLiteral("Stage"));
    }
    EXPECT_EQ(SettingsStore().value(QStringLiteral("name")).toString(), QStringLiteral("Stage"));
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
    qputenv("XDG_CONFIG_HOME", previous);
}

TEST(SettingsStore, FileThatCannotBeReadIsLeftAsItIs)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.conf"));
    const QString target = dir.filePath(QStringLiteral("elsewhere.conf"));
    // Reports success only when every byte was accepted, so that a failed setup stops the test
    // instead of passing for an obstacle.
    const auto put = [&](const QByteArray &bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    // Each put creates its obstacle at file, and why is the bracketed reason in the refusal. The
    // length 15 is passed because the bytes contain a zero, at which a plain C string would end.
    // The cut name stops after \xed\x8a, two bytes of a three-byte UTF-8 character. 17 << 20 is
    // 17825792 bytes, above the limit of 16777216.
    const struct
    {
        const char *name;
        std::function<bool()> put;
        const char *why;
    } cases[] = {
        {"FIFO", [&] { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; }, "it is a FIFO"},
        {"folder", [&] { return QDir().mkdir(file); }, "it is a folder"},
        {"symbolic link", [&] { return QFile::link(target, file); }, "it is a symbolic link"},
        {"no settings file", [&] { return put("[unended\n\"broken=\x01\n"); }, "not a settings file"},
        {"binary garbage", [&] { return put(garbage(1056)); }, "not a settings file"},
        // Every line holds a "=", as the INI rules want of a key: still no text.
        {"binary with a = on every line", [&] { return put(QByteArray("\x89PNG=\r\n\x1a=\n\xff\xfe=\x00\n", 15)); },
         "not a settings file"},
        {"half-written, cut inside a key", [&] { return put("[General]\naudio=true\nfps=60\nfullHd=false\nlang"); },
         "not a settings file"},
        {"half-written, cut inside a character", [&] { return put("[General]\nfps=60\nname=\xec\x8a\xa4\xed\x8a"); },
         "not a settings file"},
        {"too large", [&] { return put(QByteArray("name=") + QByteArray(17 << 20, 'a') + '\n'); },
         "it is larger than a settings file (over 16777216 bytes)"},
        {"folder open to all",
         [&] {
             // The file itself is a proper settings file, so the folder's mode of 0777 is the only
             // ground for refusal.
             QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("name"), QStringLiteral("Stage"));
             return ::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0;
         },
         "its folder may be written by others"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Written again for each case and closed before the store is built. It is the target
            // of the link case and must stay unchanged in all of them.
            QSettings elsewhere(target, QSettings::IniFormat);
            elsewhere.setValue(QStringLiteral("name"), QStringLiteral("Kept"));
        }
        ASSERT_TRUE(c.put());
        const QFileInfo before(file);
        // Only a regular file is read. Opening a FIFO for reading would wait for a writer, and
        // isFile() follows links, so a link needs its own check to keep the target's bytes out.
        const QByteArray bytesBefore = QFileInfo(file).isFile() && !before.isSymLink() ? [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }() : QByteArray();
        {
            SettingsStore store(file);
            EXPECT_EQ(store.refusal(),
                      QStringLiteral(
                          "Settings could not be read from %1 (%2); it is left as it is, and the settings of "
                          "this run are not saved")
                          .arg(file, QLatin1String(c.why)));
            EXPECT_EQ(settingsStoreProblem(store, SettingsAccess::Write), store.refusal());
            // The link's target holds "Kept" and the file in the open folder holds "Stage", so an
            // empty name proves that neither was read.
            EXPECT_EQ(loadSenderSettings(store).name, QString());
            saveSenderSettings(SenderSettings(), store);
            store.sync();
            // Nothing else in the program reaches the file through the default store either.
            EXPECT_NE(QSettings().fileName(), file);
        }
        const QFileInfo after(file);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isDir(), before.isDir());
        if (!bytesBefore.isEmpty()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytesBefore);
        }
        // A save that followed the link would have added the other settings' keys here.
        EXPECT_EQ(QSettings(target, QSettings::IniFormat).allKeys(), QStringList{QStringLiteral("name")});
        // The two entries are the obstacle and elsewhere.conf. QDir::System is needed because a
        // FIFO is not listed without it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2)
            << "nothing written beside";
        // A real folder needs rmdir, while a link is removed as a file, which leaves its target
        // alone. The mode then goes back to 0700, or every later case would be refused for its
        // folder.
        QFileInfo(file).isDir() && !QFileInfo(file).isSymLink() ? QDir().rmdir(file) : QFile::remove(file);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    }
}

TEST(SettingsStore, FileOfOnlyOtherKeysIsKeptAndExtended)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("store.conf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // In INI files the [General] section stands for keys without a group, so windowWidth sits
        // beside the program's own keys, while the token is read as portal/screenRestoreToken.
        f.write("; written by hand\n[General]\nwindowWidth=800\n\n[portal]\nscreenRestoreToken=4c1e\n");
    }
    {
        SettingsStore store(file);
        EXPECT_TRUE(store.refusal().isEmpty()) << store.refusal().toStdString();
        EXPECT_TRUE(settingsStoreProblem(store, SettingsAccess::Read).isEmpty());
        EXPECT_EQ(loadSenderSettings(store).fps, 30);
        SenderSettings s;
        s.name = QStringLiteral("Stage");
        saveSenderSettings(s, store);
        store.sync();
        EXPECT_TRUE(settingsStoreProblem(store, SettingsAccess::Write).isEmpty());
    }
    const QSettings after(file, QSettings::IniFormat);
    EXPECT_EQ(after.value(QStringLiteral("windowWidth")).toInt(), 800);
    EXPECT_EQ(after.value(QStringLiteral("portal/screenRestoreToken")).toString(), QStringLiteral("4c1e"));
    EXPECT_EQ(after.value(QStringLiteral("name")).toString(), QStringLiteral("Stage"));
    // The 11 keys of a save plus windowWidth and the portal token make 13; empty settings are
    // written as keys too.
    EXPECT_EQ(after.allKeys().size(), 13);
}
