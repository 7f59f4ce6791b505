/*
 * Two fontconfig files are written, one listing the folders dpkg reports for the package's fonts
 * and one listing none, and the program is started under a virtual X display once with each to
 * save a picture of its window. Enough differing pixels between the two pictures show that the
 * package's fonts really drew something. The font setup reaches the child processes through their
 * environment alone. The test process itself changes only its interface language, to ask the theme
 * for its preferred font, and sets that to English at the end.
 */
#include "sender/ui/UiLanguage.h"
#include "tests/common/XvfbDisplay.h"
#include "tests/sender/ProgramRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The Japanese and Chinese windows drawn with no fonts but those of the packages the
// Debian package depends on (the Korean face is built into the program): a private
// fontconfig file lists only their folders. The pictures stay in test-output/ for people.
namespace {

// A timeout, a crash and a non-zero exit code all give an empty string, so a caller cannot tell
// them from a program that printed nothing.
QString commandOutput(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = {})
{
    QProcess process;
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The folders that hold the font files of the package's font dependencies.
QStringList packageFontFolders()
{
    // A set, because the files of one package often share a folder.
    QSet<QString> folders;
    for (const QString &package : QStringLiteral(ORVA_PACKAGE_FONTS).split(QLatin1Char(','))) {
        // Lists the package's paths one per line. A package that is not installed makes the query
        // fail and so adds no folder; the test notices only if none is found at all.
        const QString files = commandOutput(QStringLiteral("dpkg-query"), {QStringLiteral("-L"), package});
        for (const QString &file : files.split(QLatin1Char('\n')))
            if (file.endsWith(QLatin1String(".ttc")) || file.endsWith(QLatin1String(".otf"))
                || file.endsWith(QLatin1String(".ttf")))
                folders.insert(QFileInfo(file).path());
    }
    QStringList sorted(folders.begin(), folders.end());
    // A set has no fixed order; sorting makes the written configuration the same on each run.
    sorted.sort();
    return sorted;
}

// The file includes no system configuration, so fontconfig knows just the folders given here, and
// an empty list leaves it without fonts.
bool writeFontConfig(const QString &path, const QStringList &folders, const QString &cache)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                  "<fontconfig>\n");
    for (const QString &folder : folders)
        text += QStringLiteral("  <dir>%1</dir>\n").arg(folder);
    text += QStringLiteral("  <cachedir>%1</cachedir>\n</fontconfig>\n").arg(cache);
    // Compares bytes and not characters, so a short write counts as a failure.
    return file.write(text.toUtf8()) == text.toUtf8().size();
}

QString outputPath(const QString &name)
{
    // Succeeds as well when the folder already exists.
    QDir().mkpath(QStringLiteral(ORVA_TEST_OUTPUT_DIR));
    return QStringLiteral(ORVA_TEST_OUTPUT_DIR "/") + name;
}

// Walks the size of the first picture and reads the second at the same positions, so both must be
// equally large; the test asserts that beforehand. Alpha is dropped, so only colour differences
// count.
qint64 differingPixels(const QImage &a, const QImage &b)
{
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    qint64 count = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            count += first.pixel(x, y) != second.pixel(x, y);
    return count;
}

class PackageFonts : public testing::Test
{
protected:
    // Runs the program to its end and loads the picture it saved. If that fails, the result is a
    // null image, which the caller asserts on.
    QImage grab(const QString &language, const QString &fontConfig, const QString &file)
    {
        QProcessEnvironment env = runner.environment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("FONTCONFIG_FILE"), fontConfig);
        // The output folder outlives a run, so without this a program that saved nothing would
        // leave an old picture to be taken for the new one.
        QFile::remove(file);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(ProgramRunner::programPath(), {"--grab", file, "--lang", language, "--fake-capture", "--no-link",
                                                     "--no-advertise", "--bind", "127.0.0.1", "--port", "0"});
        // The fatal ASSERT macros can only be used in functions returning void, so failures here
        // are recorded and the run goes on.
        EXPECT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        return QImage(file);
    }

    orva::testing::XvfbDisplay xvfb;
    ProgramRunner runner;
    QTemporaryDir scratch;
};

} // namespace

TEST_F(PackageFonts, JapaneseAndChineseWindowsDrawTheirTexts)
{
    const QString unavailable = orva::testing::XvfbDisplay::unavailableReason();
    // Where ORVA_REQUIRE_XVFB is set a missing X server does not skip the test, and the start
    // below then fails it.
    if (!unavailable.isEmpty() && !qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB"))
        GTEST_SKIP() << unavailable.toStdString();
    const QStringList folders = packageFontFolders();
    ASSERT_FALSE(folders.isEmpty()) << "no font files in the packages " ORVA_PACKAGE_FONTS;
    const QString packageFonts = scratch.filePath(QStringLiteral("package-fonts.conf"));
    const QString noFonts = scratch.filePath(QStringLiteral("no-fonts.conf"));
    // The cache goes into the scratch folder, so the run neither reads nor fills the user's own
    // font cache.
    ASSERT_TRUE(writeFontConfig(packageFonts, folders, scratch.filePath(QStringLiteral("cache"))));
    ASSERT_TRUE(writeFontConfig(noFonts, {}, scratch.filePath(QStringLiteral("cache"))));
    QString error;
    ASSERT_TRUE(xvfb.start({QStringLiteral("1366x768x24")}, true, &error)) << error.toStdString();

    QProcessEnvironment fontEnv = QProcessEnvironment::systemEnvironment();
    fontEnv.insert(QStringLiteral("FONTCONFIG_FILE"), packageFonts);
    // Asks fontconfig under the same restricted configuration which families it can see.
    const QString families = commandOutput(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")},
                                           fontEnv);
    for (const char *language : {"ja", "zh_CN"}) {
        SCOPED_TRACE(language);
        const QString code = QLatin1String(language);
        // The faces the theme asks for first in this language are among the package's fonts.
        orva::sender::installLanguage(code);
        const QString preferred = orva::sender::fallbackFontFamilies().value(0);
        EXPECT_TRUE(families.contains(preferred)) << preferred.toStdString() << " not in:\n" << families.toStdString();

        const QImage drawn = grab(code, packageFonts, outputPath(QStringLiteral("package-fonts-%1.png").arg(code)));
        // The same window without system fonts is the baseline: what differs from it is due to the
        // package's fonts.
        const QImage bare = grab(code, noFonts, outputPath(QStringLiteral("no-system-fonts-%1.png").arg(code)));
        ASSERT_FALSE(drawn.isNull());
        ASSERT_FALSE(bare.isNull());
        ASSERT_EQ(drawn.size(), bare.size());
        // Without the package's faces the texts the built-in Korean face lacks are missing;
        // with them they are drawn, so a good part of the window changes.
        EXPECT_GT(differingPixels(drawn, bare), qint64(drawn.width()) * drawn.height() / 100);
    }
    // The loop leaves the process in Chinese, which would carry over into later tests in the same
    // program.
    orva::sender::installLanguage(QStringLiteral("en"));
}
