#include "tests/common/ChildProcess.h"
#include "tests/common/XvfbDisplay.h"
#include "tests/sender/ProgramRunner.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

// The program on a private X server, asked for a picture of its window: what a person
// sees, in each language, idle and while sending the test card. The pictures stay in the
// build tree's test-output folder for people to look at.
namespace {

struct Screen
{
    QString xvfb;  // as Xvfb takes it
    QSize pixels;  // the whole screen
    int scale = 1; // the desktop's scale factor
};

struct Grabbed
{
    QImage picture;
    QString log;
};

class ProgramWindow : public testing::Test
{
protected:
    // A private X server with a window manager; false (and `skipped`) where there is none.
    bool startDesktop(orva::testing::XvfbDisplay &xvfb, const Screen &screen)
    {
        const QString unavailable = orva::testing::XvfbDisplay::unavailableReason();
        if (!unavailable.isEmpty() && !qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB")) {
            skipped = true;
            return false;
        }
        QString error;
        EXPECT_TRUE(xvfb.start({screen.xvfb}, true, &error)) << error.toStdString();
        return !xvfb.display().isEmpty();
    }

    QProcessEnvironment desktopEnvironment(const orva::testing::XvfbDisplay &xvfb, const Screen &screen) const
    {
        QProcessEnvironment env = runner.environment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (screen.scale != 1)
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(screen.scale));
        return env;
    }

    static QStringList quietSending()
    {
        return {"--fake-capture", "--no-link", "--no-advertise", "--bind", "127.0.0.1", "--port", "0"};
    }

    // Runs the program until it has saved its picture and quit.
    Grabbed grab(const Screen &screen, const QStringList &options, const QString &file)
    {
        orva::testing::XvfbDisplay xvfb;
        if (!startDesktop(xvfb, screen))
            return {};
        QFile::remove(file);
        QProcess program;
        program.setProcessEnvironment(desktopEnvironment(xvfb, screen));
        program.start(ProgramRunner::programPath(), QStringList{"--grab", file} + quietSending() + options);
        EXPECT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        return {QImage(file), QString::fromUtf8(program.readAllStandardError())};
    }

    void store(const char *key, const QVariant &value) const
    {
        QSettings(runner.settingsFile(), QSettings::IniFormat).setValue(QLatin1String(key), value);
    }

    static QString outputPath(const QString &name)
    {
        QDir().mkpath(QStringLiteral(ORVA_TEST_OUTPUT_DIR));
        return QStringLiteral(ORVA_TEST_OUTPUT_DIR "/") + name;
    }

    // The picture is the whole window as the program reported it, fits on the screen, and
    // shows something: text and controls, not one flat colour.
    static void expectWindowPicture(const Grabbed &grabbed, const Screen &screen)
    {
        ASSERT_FALSE(grabbed.picture.isNull()) << grabbed.log.toStdString();
        const QSize size = grabbed.picture.size();
        const auto reported =
            QRegularExpression(QStringLiteral("window picture (\\d+)x(\\d+) saved")).match(grabbed.log);
        ASSERT_TRUE(reported.hasMatch()) << grabbed.log.toStdString();
        EXPECT_EQ(size, QSize(reported.captured(1).toInt(), reported.captured(2).toInt()));
        EXPECT_GE(size.width(), 440 * screen.scale);
        EXPECT_LE(size.width(), screen.pixels.width());
        EXPECT_LE(size.height(), screen.pixels.height());

        const QImage rgb = grabbed.picture.convertToFormat(QImage::Format_RGB32);
        const QRgb background = rgb.pixel(1, 1);
        QSet<QRgb> colours;
        qint64 different = 0;
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x) {
                colours.insert(rgb.pixel(x, y));
                different += rgb.pixel(x, y) != background;
            }
        EXPECT_GT(different, qint64(rgb.width()) * rgb.height() / 50);
        EXPECT_GT(colours.size(), 50);
    }

    ProgramRunner runner;
    bool skipped = false;
};

const Screen kLaptop{QStringLiteral("1366x768x24"), {1366, 768}, 1};
const Screen kFullHd{QStringLiteral("1920x1080x24"), {1920, 1080}, 1};
const Screen kHiDpi{QStringLiteral("3840x2160x24"), {3840, 2160}, 2};

struct Look
{
    const char *language;
    bool sending;
};

void PrintTo(const Look &look, std::ostream *out)
{
    *out << look.language << (look.sending ? ", sending" : ", idle");
}

class WindowPicture : public ProgramWindow, public testing::WithParamInterface<Look>
{};

} // namespace

TEST_P(WindowPicture, ShowsTheWholeWindow)
{
    const Look look = GetParam();
    QStringList options{"--lang", QString::fromLatin1(look.language)};
    if (look.sending)
        options << "--start";
    const QString file = outputPath(
        QStringLiteral("window-%1%2.png").arg(QLatin1String(look.language), look.sending ? "-sending" : ""));
    const Grabbed grabbed = grab(kLaptop, options, file);
    if (skipped) {
        GTEST_SKIP() << "no Xvfb here";
    }
    expectWindowPicture(grabbed, kLaptop);
    if (look.sending) {
        EXPECT_TRUE(grabbed.log.contains(QStringLiteral("listening on 127.0.0.1"))) << grabbed.log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowPicture,
                         testing::Values(Look{"ko", false}, Look{"ko", true}, Look{"en", false}, Look{"en", true},
                                         Look{"ja", false}, Look{"ja", true}, Look{"de", false}, Look{"de", true},
                                         Look{"zh_CN", false}),
                         [](const testing::TestParamInfo<Look> &param) {
                             return std::string(param.param.language) + (param.param.sending ? "_sending" : "_idle");
                         });

// The tallest form (a region, the advanced panel open) with the longest texts still fits
// a small laptop screen, and a 4K screen at 200 %; minimized, the picture is the same.
TEST_F(ProgramWindow, TallestFormFitsSmallAndScaledScreens)
{
    store("target", QStringLiteral("region:0:100,100,640,360"));
    store("orvaOnly", QStringLiteral("MIXER-PC"));
    const Grabbed laptop = grab(kLaptop, {"--lang", "de"}, outputPath(QStringLiteral("window-de-advanced.png")));
    if (skipped) {
        GTEST_SKIP() << "no Xvfb here";
    }
    expectWindowPicture(laptop, kLaptop);
    // Nothing squeezed on the small screen: the same window as on a large one.
    const Grabbed large = grab(kFullHd, {"--lang", "de"}, outputPath(QStringLiteral("window-de-advanced-1080p.png")));
    EXPECT_EQ(laptop.picture.size(), large.picture.size());

    const Grabbed minimized = grab(kLaptop, {"--lang", "de", "--minimized"},
                                   outputPath(QStringLiteral("window-de-minimized.png")));
    expectWindowPicture(minimized, kLaptop);
    EXPECT_EQ(minimized.picture.size(), laptop.picture.size());

    const Grabbed scaled = grab(kHiDpi, {"--lang", "ja"}, outputPath(QStringLiteral("window-ja-200.png")));
    expectWindowPicture(scaled, kHiDpi);
}

TEST_F(ProgramWindow, FailedSaveStillQuits)
{
    const Grabbed grabbed = grab(kLaptop, {}, QStringLiteral("/nonexistent-folder/window.png"));
    if (skipped) {
        GTEST_SKIP() << "no Xvfb here";
    }
    EXPECT_TRUE(grabbed.picture.isNull());
    EXPECT_TRUE(grabbed.log.contains(QStringLiteral("cannot save the window picture"))) << grabbed.log.toStdString();
}

// A user at the keyboard: each edit is in the settings file on disk at once, before the
// program ends.
TEST_F(ProgramWindow, EditsInTheRunningProgramReachTheSettingsFile)
{
    orva::testing::XvfbDisplay xvfb;
    if (!startDesktop(xvfb, kLaptop)) {
        if (skipped)
            GTEST_SKIP() << "no Xvfb here";
        return;
    }
    const QString xdotool = orva::testing::findProgram(QStringLiteral("xdotool"));
    if (xdotool.isEmpty() && !qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB"))
        GTEST_SKIP() << "no xdotool here";
    const QProcessEnvironment env = desktopEnvironment(xvfb, kLaptop);
    auto xdo = [&](const QStringList &arguments) {
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(xdotool, arguments);
        tool.waitForFinished(10000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    };
    auto stored = [this](const char *key) {
        return QSettings(runner.settingsFile(), QSettings::IniFormat).value(QLatin1String(key)).toString();
    };
    auto waitFor = [&](const char *key, const QString &value) {
        for (int i = 0; i < 100 && stored(key) != value; ++i)
            QThread::msleep(50);
        return stored(key);
    };

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(ProgramRunner::programPath(), quietSending());
    ASSERT_TRUE(program.waitForStarted());
    const QString window =
        xdo({"search", "--sync", "--onlyvisible", "--name", "ORVA"}).section(QLatin1Char('\n'), 0, 0);
    ASSERT_FALSE(window.isEmpty());
    xdo({"windowactivate", "--sync", window});

    // The target list has the focus first; the name field comes next.
    xdo({"key", "--window", window, "Tab"});
    xdo({"type", "--window", window, "  Studio PC "});
    xdo({"key", "--window", window, "Return"});
    EXPECT_EQ(waitFor("name", QStringLiteral("Studio PC")), QStringLiteral("Studio PC"));
    // On to the frame rate: the arrow moves to 60 fps and picks it.
    xdo({"key", "--window", window, "Tab", "Right"});
    EXPECT_EQ(waitFor("fps", QStringLiteral("60")), QStringLiteral("60"));

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(stored("name"), QStringLiteral("Studio PC"));
    EXPECT_EQ(stored("fps"), QStringLiteral("60"));
}

// With no display at all the program runs headless without a window, but a picture of the
// window can still be asked for.
TEST_F(ProgramWindow, GrabWorksWithoutAnyDisplay)
{
    const QString file = outputPath(QStringLiteral("window-offscreen.png"));
    QFile::remove(file);
    const auto result = runner.run(QStringList{"--grab", file, "--lang", "en"} + quietSending());
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("offscreen"))) << result.err.toStdString();
    expectWindowPicture({QImage(file), result.err}, kFullHd);
}
