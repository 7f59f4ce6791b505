/*
 * The suite installs the build once into a temporary stage and keeps the folder, the log and the
 * outcome in static members that its tests share. SetUp stops a test at once when that install
 * failed, so the checks do not run on a half-filled tree. The tests read the stage through usr()
 * and icon() and put files of their own in separate scratch folders, so none depends on what
 * another left behind. External programs go through run(), which hands back the exit code and both
 * outputs. Much of what is expected comes from the sender's own constants, so a changed id or
 * version must reach the installed files too.
 */
#include "sender/core/ApplicationIdentity.h"
#include "sender/system/Autostart.h"
#include "sender/ui/Theme.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <memory>

// The build installed into a staging folder the way the package installs it, and every
// file there checked with the tool a desktop or Debian judges it by.
namespace {

// Serves as the base name of the menu entry, the metainfo file and the icons, and as the id inside
// the metainfo, so those names have to change together.
const QString kId = QLatin1String(orva::sender::kApplicationId);
// The order counts: the metainfo test compares its binary elements with this list position by
// position. A program added here also needs a gzipped manual page and a working --help.
const QStringList kBinaries{QStringLiteral("orva-riradi-dezuro"), QStringLiteral("vmxtool"),
                            QStringLiteral("omt-receive")};
// The six translations besides the untranslated (English) value.
const QStringList kLocales{QStringLiteral("ko"), QStringLiteral("ja"), QStringLiteral("zh_CN"),
                           QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")};

// ORVA_ICON_SIZES is a comma-separated list, so "16,48" gives 16 and 48. An entry that is not a
// number becomes 0 and makes the file list test look for a 0x0 icon.
QList<int> iconSizes()
{
    QList<int> sizes;
    for (const QString &size : QStringLiteral(ORVA_ICON_SIZES).split(QLatin1Char(',')))
        sizes << size.toInt();
    return sizes;
}

struct Outcome
{
    // Stays -1 when the program never started, ran out of time or crashed, so a comparison with 0
    // rejects those cases as well.
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the program ends, for at most a minute. An empty env means the environment of the
// test process; a caller that wants changes has to start from a full copy, because what it passes
// replaces the inherited one.
Outcome run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = {})
{
    QProcess process;
    QProcessEnvironment environment = env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env;
    // Programs that open a window must not find one here.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Qt programs still need a platform plugin to start, and offscreen is one that works without a
    // display server.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Outcome result;
    // waitForFinished also returns false when the program could not be started, so a missing tool
    // ends here too, with exitCode still -1 and an explanation in err.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Gives the killed process time to be reaped before the QProcess is destroyed at the
        // return.
        process.waitForFinished(5000);
        result.err = QStringLiteral("%1 did not finish: %2").arg(program, process.errorString());
        return result;
    }
    // After a crash the exit code means nothing, so it is replaced by -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err += QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Gives an empty string when the program is not on the PATH, which tests can assert on to name the
// package to install.
QString tool(const char *name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// Key=value lines of the [Desktop Entry] group.
QHash<QString, QString> desktopEntry(const QString &text)
{
    QHash<QString, QString> keys;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A position of 0 would be an empty key and -1 a line without '=', such as a group header.
        // Only the first '=' splits, so "Name[ko]=a=b" gives the key "Name[ko]" and the value
        // "a=b".
        if (equals > 0 && !line.startsWith(QLatin1Char('#')))
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

// A file that cannot be opened reads as empty, so the failure shows up in the caller's comparison
// and not here.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class InstalledFiles : public testing::Test
{
protected:
    // Only records the result; SetUp asserts on it, so each test of the suite fails with the
    // install log as its message.
    static void SetUpTestSuite()
    {
        s_stage = std::make_unique<QTemporaryDir>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // CMake puts DESTDIR in front of the prefix: what is meant for /usr/bin lands in the
        // stage's usr/bin, and nothing on the real system is touched.
        env.insert(QStringLiteral("DESTDIR"), s_stage->path());
        const Outcome install = run(QStringLiteral(ORVA_CMAKE_COMMAND),
                                    {"--install", ORVA_BUILD_DIR, "--prefix", "/usr"}, env);
        s_installLog = install.out + install.err;
        s_installed = install.exitCode == 0;
    }
    // Deletes the staged tree as soon as the last test is done, without waiting for static
    // destruction.
    static void TearDownTestSuite() { s_stage.reset(); }

    void SetUp() override { ASSERT_TRUE(s_installed) << s_installLog.toStdString(); }

    // Takes a path without a leading slash. An empty one gives the staged usr folder itself, which
    // the file list test uses as its base.
    static QString usr(const QString &relative) { return s_stage->path() + QStringLiteral("/usr/") + relative; }
    static QString icon(int size)
    {
        // arg(size) fills both places of %1, so 48 gives "48x48/apps/" followed by the id.
        return usr(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId));
    }

    // Static because googletest makes a new fixture object for each test, while the install has to
    // outlive them.
    static std::unique_ptr<QTemporaryDir> s_stage;
    static QString s_installLog;
    static bool s_installed;
};

std::unique_ptr<QTemporaryDir> InstalledFiles::s_stage;
QString InstalledFiles::s_installLog;
bool InstalledFiles::s_installed = false;

} // namespace

// Nothing more and nothing less than what the checks below look at.
TEST_F(InstalledFiles, AreExactlyTheProgramsAndTheirDesktopFiles)
{
    QStringList expected;
    for (const QString &binary : kBinaries)
        expected << QStringLiteral("bin/") + binary << QStringLiteral("share/man/man1/%1.1.gz").arg(binary);
    expected << QStringLiteral("share/applications/%1.desktop").arg(kId)
             << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kId)
             << QStringLiteral("share/doc/orva-riradi-dezuro/copyright")
             << QStringLiteral("share/doc/orva-riradi-dezuro/changelog.gz");
    for (int size : iconSizes())
        expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(kId);

    QStringList found;
    // The walk starts at the stage and not at its usr folder, so a file installed elsewhere
    // appears as "../etc/..." and breaks the comparison. Hidden files are listed as well, so a
    // stray dotfile is noticed.
    QDirIterator it(s_stage->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(usr(QString())).relativeFilePath(it.next());
    // Directory order is unspecified, so both lists are sorted first. They stay lists and not
    // sets, so a size given twice in ORVA_ICON_SIZES would fail here.
    expected.sort();
    found.sort();
    EXPECT_EQ(found, expected);
    for (const QString &binary : kBinaries)
        EXPECT_TRUE(QFileInfo(usr(QStringLiteral("bin/") + binary)).isExecutable()) << binary.toStdString();
}

// The menu entry and the entry "start with the system" writes both pass the validator and
// name the one icon that is installed; the menu entry starts an installed program and
// speaks the seven languages.
TEST_F(InstalledFiles, MenuAndAutostartEntriesAreValidAndNameTheInstalledIcon)
{
    // A missing validator fails the test instead of skipping it, so the check cannot drop out
    // unnoticed.
    ASSERT_FALSE(tool("desktop-file-validate").isEmpty()) << "desktop-file-utils is not installed";
    const QString menuPath = usr(QStringLiteral("share/applications/%1.desktop").arg(kId));
    QTemporaryDir scratch;
    const QString autostartPath = scratch.filePath(QStringLiteral("orva-riradi-dezuro.desktop"));
    QFile autostart(autostartPath);
    ASSERT_TRUE(autostart.open(QIODevice::WriteOnly));
    autostart.write(orva::sender::autostartDesktopEntry(usr(QStringLiteral("bin/orva-riradi-dezuro"))).toUtf8());
    // Closing flushes the entry to disk; the validator is another process and would otherwise see
    // an empty or partial file.
    autostart.close();

    for (const QString &path : {menuPath, autostartPath}) {
        const Outcome validated = run(tool("desktop-file-validate"), {path});
        EXPECT_EQ(validated.exitCode, 0) << path.toStdString();
        // The validator can print a warning and still exit with 0, so its output has to be empty
        // as well.
        EXPECT_EQ(validated.out + validated.err, QString()) << path.toStdString();
        const QHash<QString, QString> entry = desktopEntry(readText(path));
        EXPECT_EQ(entry.value(QStringLiteral("Icon")), kId) << path.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(icon(48)));

    const QHash<QString, QString> menu = desktopEntry(readText(menuPath));
    // The Exec value is appended to bin/ as it stands, so it has to be a bare program name: a path
    // or an argument after it would name a file that does not exist.
    EXPECT_TRUE(QFileInfo(usr(QStringLiteral("bin/") + menu.value(QStringLiteral("Exec")))).isExecutable());
    EXPECT_EQ(menu.value(QStringLiteral("Name")), QLatin1String(orva::sender::kProductName));
    EXPECT_EQ(menu.value(QStringLiteral("Name[ko]")), QStringLiteral("ORVA 화면 보내기"));
    // Qt's X11 windows are of the application name's class.
    EXPECT_EQ(menu.value(QStringLiteral("StartupWMClass")), QLatin1String(orva::sender::kApplicationName));
    // Four keys in six locales make 24 translated lines, looked up as "Name[zh_CN]" and so on,
    // besides the four untranslated ones.
    for (const char *key : {"Name", "GenericName", "Comment", "Keywords"}) {
        EXPECT_FALSE(menu.value(QLatin1String(key)).isEmpty()) << key;
        for (const QString &locale : kLocales)
            EXPECT_FALSE(menu.value(QStringLiteral("%1[%2]").arg(QLatin1String(key), locale)).isEmpty())
                << key << "[" << locale.toStdString() << "]";
    }
}

// The running program tells the desktop (Wayland app id, the menu entry it belongs to) the
// name of the installed entry, and shows the entry's name as its own.
TEST_F(InstalledFiles, RunningProgramNamesItsMenuEntry)
{
    // Sets the identity on this test process, which stands in for the running program. It has to
    // come before desktopFileName() is read, since the menu path is built from that.
    orva::sender::applyApplicationIdentity();
    const QString menuPath = usr(
        QStringLiteral("share/applications/%1.desktop").arg(QGuiApplication::desktopFileName()));
    ASSERT_TRUE(QFileInfo::exists(menuPath)) << menuPath.toStdString();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(),
              desktopEntry(readText(menuPath)).value(QStringLiteral("Name")));
}

TEST_F(InstalledFiles, MetainfoIsValidAndDescribesWhatIsInstalled)
{
    ASSERT_FALSE(tool("appstreamcli").isEmpty()) << "appstream is not installed";
    const QString path = usr(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kId));
    // Without network access the result does not depend on whether linked pages can be reached at
    // the moment.
    const Outcome validated = run(tool("appstreamcli"), {"validate", "--no-net", "--no-color", path});
    EXPECT_EQ(validated.exitCode, 0) << (validated.out + validated.err).toStdString();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString id;
    QString launchable;
    QStringList binaries;
    QStringList releases;
    QSet<QString> languages;
    QSet<QString> summaryLanguages;
    // Elements are matched by name at whatever depth they occur, so a second id or launchable
    // would replace the first. readElementText also moves the reader on to the closing tag and
    // raises an error if the element has children.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("id"))
            id = xml.readElementText();
        else if (name == QLatin1String("launchable"))
            launchable = xml.readElementText();
        else if (name == QLatin1String("binary"))
            binaries << xml.readElementText();
        else if (name == QLatin1String("release"))
            releases << xml.attributes().value(QLatin1String("version")).toString();
        else if (name == QLatin1String("lang"))
            languages.insert(xml.readElementText());
        else if (name == QLatin1String("summary"))
            summaryLanguages.insert(xml.attributes().value(QLatin1String("xml:lang")).toString());
    }
    // atEnd() is also true after a parse error, so this tells a document read to its end from one
    // that broke off halfway.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(id, kId);
    EXPECT_EQ(launchable, kId + QStringLiteral(".desktop"));
    EXPECT_TRUE(QFileInfo::exists(usr(QStringLiteral("share/applications/") + launchable)));
    EXPECT_EQ(binaries, kBinaries);
    // Only asks that the current version is among the releases, so older ones may stay listed.
    EXPECT_TRUE(releases.contains(QLatin1String(orva::sender::kApplicationVersion)));
    EXPECT_EQ(languages, (QSet<QString>(kLocales.begin(), kLocales.end()) << QStringLiteral("en")));
    // The English summary carries no xml:lang attribute and is collected as an empty string,
    // whereas the lang elements above name "en" outright.
    EXPECT_EQ(summaryLanguages, (QSet<QString>(kLocales.begin(), kLocales.end()) << QString()));
}

// Each size is the program's own painted icon, not an empty or scaled-down square.
TEST_F(InstalledFiles, IconsAreThePaintedIconAtEverySize)
{
    for (int size : iconSizes()) {
        SCOPED_TRACE(size);
        // Both sides of the later comparison need the same pixel format. A missing or unreadable
        // file gives a null image, which stays null through the conversion and is caught by the
        // next assertion.
        const QImage installed = QImage(icon(size)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(installed.isNull());
        EXPECT_EQ(installed.size(), QSize(size, size));
        qint64 opaque = 0;
        QSet<QRgb> colours;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The comparison adds 1 for a fully opaque pixel and 0 for one that is even
                // slightly transparent.
                opaque += qAlpha(installed.pixel(x, y)) == 255;
                colours.insert(installed.pixel(x, y));
            }
        // For size 48 that is more than 1152 of 2304 pixels. The colour count below then rules out
        // a flat square, which would have a single colour.
        EXPECT_GT(opaque, qint64(size) * size / 2);
        EXPECT_GT(colours.size(), 8);
        EXPECT_EQ(installed, orva::sender::paintAppIcon(size).toImage().convertToFormat(QImage::Format_ARGB32));
    }
}

// Every option a program's --help prints is in its manual page as rendered, spelt with
// plain hyphens so that it can be copied, and the page renders without warnings.
TEST_F(InstalledFiles, ManualPagesRenderAndNameEveryOptionOfTheHelp)
{
    ASSERT_FALSE(tool("man").isEmpty()) << "man-db is not installed";
    // The lookbehind keeps hyphens inside words from starting an option: "-h, --help" gives "-h"
    // and "--help", while "auto-detect" gives nothing.
    const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[A-Za-z][A-Za-z0-9-]*)"));
    for (const QString &binary : kBinaries) {
        SCOPED_TRACE(binary.toStdString());
        const Outcome help = run(usr(QStringLiteral("bin/") + binary), {QStringLiteral("--help")});
        ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
        QSet<QString> options;
        for (const QRegularExpressionMatch &match : option.globalMatch(help.out))
            options.insert(match.captured(1));
        // If the pattern found no options, the loop over them below would pass without checking
        // anything.
        ASSERT_GE(options.size(), 2) << help.out.toStdString();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // UTF-8 output can hold a typographic hyphen as a character of its own, which the plain
        // '-' in the search pattern does not match. The width and the removed pagers keep the
        // user's settings out of the result.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
        env.remove(QStringLiteral("MANPAGER"));
        env.remove(QStringLiteral("PAGER"));
        const Outcome page = run(tool("man"),
                                 {"--warnings", "-l", usr(QStringLiteral("share/man/man1/%1.1.gz").arg(binary))}, env);
        EXPECT_EQ(page.exitCode, 0);
        // Rendering warnings go to the error output and need not change the exit code, so both are
        // checked.
        EXPECT_EQ(page.err, QString());
        EXPECT_TRUE(page.out.contains(binary)) << page.out.toStdString();
        for (const QString &name : options) {
            // Matches whole options only, so "--port" is not taken as present because the page
            // mentions a longer name that begins with it.
            const QRegularExpression named(
                QStringLiteral("(?<![\\w-])%1(?![\\w-])").arg(QRegularExpression::escape(name)));
            EXPECT_TRUE(page.out.contains(named)) << name.toStdString() << " is not in the page";
        }
    }
}

// The Debian changelog carries the version the program reports; the copyright file is
// the machine-readable kind.
TEST_F(InstalledFiles, DebianDocumentsNameThisVersion)
{
    ASSERT_FALSE(tool("dpkg-parsechangelog").isEmpty()) << "dpkg-dev is not installed";
    // With -dc the text goes to standard output and the staged file stays as it is for the other
    // tests.
    const Outcome unpacked = run(tool("gzip"),
                                 {"-dc", usr(QStringLiteral("share/doc/orva-riradi-dezuro/changelog.gz"))});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err.toStdString();
    QTemporaryDir scratch;
    QFile changelog(scratch.filePath(QStringLiteral("changelog")));
    ASSERT_TRUE(changelog.open(QIODevice::WriteOnly));
    changelog.write(unpacked.out.toUtf8());
    changelog.close();
    // Prints the Version field alone, followed by a newline that trimmed() takes off before the
    // comparison.
    const Outcome parsed = run(tool("dpkg-parsechangelog"), {"-l", changelog.fileName(), "-S", "Version"});
    EXPECT_EQ(parsed.exitCode, 0) << parsed.err.toStdString();
    EXPECT_EQ(parsed.out.trimmed(), QLatin1String(orva::sender::kApplicationVersion));

    const QString copyright = readText(usr(QStringLiteral("share/doc/orva-riradi-dezuro/copyright")));
    EXPECT_TRUE(copyright.startsWith(
        QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
}
