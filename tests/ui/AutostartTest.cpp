/*
 * Checks the desktop entry that starts the program at login: where it goes, what it holds, how it
 * is read back and what happens when it can't be written. The fixture points XDG_CONFIG_HOME at a
 * fresh temporary folder, so entries are written there and not into the user's own configuration.
 * Entries are judged from outside, by a small reader that takes Exec apart as a launcher would and
 * by the desktop-file-validate tool. Other tests put hand-made files or folders at the entry's
 * path and check how the functions under test react.
 */
#include "sender/system/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// Compared word for word with the reported error, so a changed wording has to be changed here as
// well.
const QString kFailure = QStringLiteral("the autostart entry could not be written");

// Each test gets its own configuration folder.
class Autostart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        previous = qgetenv("XDG_CONFIG_HOME");
        // Has to be set before a test asks for the entry's path, since that path is derived from
        // this variable.
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous); }

    QString autostartFolder() const { return home.filePath(QStringLiteral("autostart")); }
    QStringList folderContents() const
    {
        // Hidden files are listed too, so a temporary file left behind by a write would show up. A
        // missing folder gives an empty list.
        return QDir(autostartFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir home;
    QByteArray previous;
};

// A file that can't be opened reads as empty text, so a missing entry fails the content checks
// instead of stopping the test.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString keyValue(const QString &entry, const QString &key)
{
    // The first matching line wins, whatever group it is in. As the "=" is part of the match,
    // asking for Name skips a line such as Name[de]=x.
    for (const QString &line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return {};
}

// How a launcher reads Exec: undo the string escapes, then split into arguments by the
// quoting rules, then turn "%%" into "%".
QStringList execArguments(const QString &value)
{
    // First pass, the string escapes of the file format. It has to run before the quoting pass
    // because both use backslashes: a literal backslash in a path is four in the file, two after
    // this pass and one after the next.
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            // Any other escaped character stands for itself, which is how a double backslash
            // becomes a single one. A lone backslash at the very end is kept.
            text += next == QLatin1Char('s')   ? QChar(' ')
                    : next == QLatin1Char('n') ? QChar('\n')
                    : next == QLatin1Char('t') ? QChar('\t')
                    : next == QLatin1Char('r') ? QChar('\r')
                                               : next;
        } else {
            text += value[i];
        }
    }
    QStringList arguments;
    QString current;
    bool inQuotes = false;
    // Tells an argument that has begun from a mere gap, so "" yields an empty argument while
    // several spaces in a row yield none.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            // Inside quotes a backslash escapes only these four characters and is otherwise kept.
            // So \\$HOME in the file is \$HOME after the first pass and $HOME here.
            if (c == QLatin1Char('\\') && i + 1 < text.size() && QStringLiteral("\"`$\\").contains(text[i + 1]))
                current += text[++i];
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                current += c;
        } else if (c == QLatin1Char(' ')) {
            if (any)
                arguments << current;
            current.clear();
            any = false;
        } else if (c == QLatin1Char('"')) {
            // A quote doesn't end the argument in progress: a"b c"d becomes the single argument ab
            // cd.
            inQuotes = any = true;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        arguments << current;
    // Done last and per argument, since a percent sign plays no part in the splitting: 100%%
    // becomes 100%.
    for (QString &argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

// desktop-file-validate's verdict: empty when the entry is valid.
QString validate(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing tool comes back as a message, so the test fails with the reason instead of passing
    // unchecked.
    if (tool.isEmpty())
        return QStringLiteral("desktop-file-validate is not installed (desktop-file-utils)");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, {path});
    if (!process.waitForFinished(20000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString output = QString::fromUtf8(process.readAll());
    // The output is searched as well as the exit code, so an error reported with code 0 still
    // counts. Mere warnings pass. A failure without output needs a text of its own, because an
    // empty result means valid.
    if (process.exitCode() != 0 || output.contains(QLatin1String("error")))
        return output.isEmpty() ? QStringLiteral("exit code %1").arg(process.exitCode()) : output;
    return {};
}

} // namespace

TEST_F(Autostart, WrittenDetectedAndRemoved)
{
    const QString path = autostartFolder() + QStringLiteral("/orva-riradi-dezuro.desktop");
    EXPECT_EQ(autostartEntryPath(), path);
    EXPECT_FALSE(isAutostartEnabled());
    EXPECT_TRUE(setAutostartEnabled(false)); // nothing to remove

    QString error;
    ASSERT_TRUE(setAutostartEnabled(true, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(isAutostartEnabled());
    // Exactly one file: no temporary or backup file may stay beside the entry, since a desktop
    // reads this folder at login.
    EXPECT_EQ(folderContents(), QStringList{QStringLiteral("orva-riradi-dezuro.desktop")});
    const QString entry = readAll(path);
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_EQ(keyValue(entry, QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(keyValue(entry, QStringLiteral("Name")), QStringLiteral("ORVA Riradi Dezuro"));
    EXPECT_FALSE(keyValue(entry, QStringLiteral("Icon")).isEmpty());
    EXPECT_EQ(keyValue(entry, QStringLiteral("X-GNOME-Autostart-enabled")), QStringLiteral("true"));
    // Compared after decoding, so the test doesn't depend on whether the writer quotes a path that
    // needs no quotes.
    EXPECT_EQ(execArguments(keyValue(entry, QStringLiteral("Exec"))),
              QStringList({QCoreApplication::applicationFilePath(), QStringLiteral("--autostart")}));
    EXPECT_EQ(validate(path), QString());

    ASSERT_TRUE(setAutostartEnabled(true, &error)); // again: the same single entry
    EXPECT_EQ(folderContents().size(), 1);

    EXPECT_TRUE(setAutostartEnabled(false, &error));
    EXPECT_FALSE(isAutostartEnabled());
    EXPECT_TRUE(folderContents().isEmpty());
}

// A desktop's start-up settings turn an entry off without removing it; the box must
// then show it off.
TEST_F(Autostart, EntryTurnedOffByTheDesktopReadsAsOff)
{
    // The files are written by hand, so only the reading side is tested. An entry counts as on
    // unless its main group says otherwise. Spaces around "=" and the case of the value make no
    // difference, as "Hidden = True" shows.
    const struct
    {
        const char *entry;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=x\nExec=x\n", true},
        {"[Desktop Entry]\nExec=x\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=x\nHidden = True\n", false},
        {"[Desktop Entry]\nExec=x\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=true\n", true},
        // Only the main group counts; comments and localised keys say nothing.
        {"[Desktop Entry]\nExec=x\n[Desktop Action quiet]\nHidden=true\n", true},
        {"[Desktop Entry]\n# Hidden=true\nHidden[de]=true\nExec=x\n", true},
    };
    QDir().mkpath(autostartFolder());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        QFile file(autostartEntryPath());
        // Truncating matters because the cases share one path, and the tail of a longer earlier
        // entry would otherwise remain.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.entry);
        file.close();
        EXPECT_EQ(isAutostartEnabled(), c.enabled);
    }
}

TEST_F(Autostart, AwkwardProgramPathsStayOneArgument)
{
    // Between them these paths hold spaces, double quotes, shell characters, a percent sign,
    // backslashes and Korean letters. Each has to come back from Exec unchanged, as one argument
    // followed by --autostart.
    const QString paths[] = {
        QStringLiteral("/opt/ORVA Riradi/bin/orva-riradi-dezuro"),
        QStringLiteral("/home/kim/my \"best\" tools/orva"),
        QStringLiteral("/tmp/it's $HOME `id` 100% \\ back\\slash/orva"),
        QStringLiteral("/opt/화면 보내기/orva"),
    };
    int index = 0;
    for (const QString &program : paths) {
        SCOPED_TRACE(program.toStdString());
        const QString entry = autostartDesktopEntry(program);
        ASSERT_FALSE(entry.isEmpty());
        // The validator needs a real file with the .desktop suffix. These go into the temporary
        // folder itself, numbered so that each case has its own.
        const QString file = home.filePath(QStringLiteral("case%1.desktop").arg(index++));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(entry.toUtf8());
        out.close();
        EXPECT_EQ(validate(file), QString());
        EXPECT_EQ(execArguments(keyValue(entry, QStringLiteral("Exec"))),
                  QStringList({program, QStringLiteral("--autostart")}));
    }
    // A line break or other control character cannot be part of an Exec line.
    EXPECT_TRUE(autostartDesktopEntry(QStringLiteral("/opt/a\nb/orva")).isEmpty());
    // A tab is refused too, although the reader above could decode \t. An empty entry is how the
    // function reports a path it can't express.
    EXPECT_TRUE(autostartDesktopEntry(QStringLiteral("/opt/a\tb/orva")).isEmpty());
}

TEST_F(Autostart, UnwritableFolderReportsAndChangesNothing)
{
    // The autostart folder is a plain file: no entry can be made (root ignores modes).
    QFile blocker(autostartFolder());
    // A file in place of the folder stops root as well, which a read-only folder would not.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    QString error;
    EXPECT_FALSE(setAutostartEnabled(true, &error));
    EXPECT_EQ(error, kFailure);
    EXPECT_FALSE(isAutostartEnabled());
    EXPECT_EQ(readAll(autostartFolder()), QStringLiteral("not a folder"));
    // The error pointer is optional, so the failure path has to cope without one.
    EXPECT_FALSE(setAutostartEnabled(true)); // no error text asked for
    ASSERT_TRUE(QFile::remove(autostartFolder()));

    // The entry's name is taken by a folder: neither writing nor removing can succeed,
    // and the folder and its contents stay as they were.
    const QString occupied = autostartEntryPath();
    // The inner folder keeps the occupied one from being empty, so it can neither be removed as an
    // empty folder nor be replaced by a rename.
    ASSERT_TRUE(QDir().mkpath(occupied + QStringLiteral("/inside")));
    // Cleared before each call so that the message compared comes from that call and not from the
    // one before.
    error.clear();
    EXPECT_FALSE(setAutostartEnabled(true, &error));
    EXPECT_EQ(error, kFailure);
    error.clear();
    EXPECT_FALSE(setAutostartEnabled(false, &error));
    EXPECT_EQ(error, kFailure);
    EXPECT_TRUE(QFileInfo(occupied + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(folderContents(), QStringList{QStringLiteral("orva-riradi-dezuro.desktop")});
}

TEST_F(Autostart, RelativeConfigHomeIsIgnored)
{
    // The XDG base directory specification asks for absolute paths, so a relative value has to
    // give the same result as an unset variable: .config in the home folder. TearDown puts the
    // variable back.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(autostartEntryPath(), QDir::homePath() + QStringLiteral("/.config/autostart/orva-riradi-dezuro.desktop"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(autostartEntryPath(), QDir::homePath() + QStringLiteral("/.config/autostart/orva-riradi-dezuro.desktop"));
}
