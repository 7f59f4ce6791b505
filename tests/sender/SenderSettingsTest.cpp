/*
 * Checks how settings travel between SenderSettings, the keys of a QSettings file and the text
 * form of a capture target, and how a source name follows from them. Most store tests put raw
 * values or a whole struct into a throwaway INI file, read them with loadSenderSettings and
 * compare fields, so rules for odd values show up at load time. The target and name tests need no
 * store and call the conversion functions directly. The last test takes settingsStoreProblem
 * through a blocked store, one with no possible folder and one that works.
 */
#include "sender/core/SenderSettings.h"
#include "sender/core/SettingsStore.h"
#include "vamu/omt/OmtHostName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace orva::sender;

namespace {

// The order of the members matters: settings takes its path from dir, so dir is built first.
// Destruction runs the other way, so settings can write its pending values while the folder still
// exists.
struct TempStore
{
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("store.conf")), QSettings::IniFormat};
};

} // namespace

// A new file holds no keys, so each expectation is the fallback for a missing key: display 0
// without a region, 30 fps, fullHd on, the other switches off and the texts empty.
TEST(SenderSettings, EmptyStoreLoadsDefaults)
{
    TempStore store;
    const SenderSettings s = loadSenderSettings(store.settings);
    EXPECT_EQ(s.target.kind, CaptureKind::Display);
    EXPECT_EQ(s.target.display, 0);
    EXPECT_TRUE(s.target.region.isNull());
    EXPECT_TRUE(s.name.isEmpty());
    EXPECT_EQ(s.fps, 30);
    EXPECT_TRUE(s.fullHd);
    EXPECT_FALSE(s.audio);
    EXPECT_FALSE(s.autostart);
    EXPECT_FALSE(s.resume);
    EXPECT_TRUE(s.orvaOnly.isEmpty());
    EXPECT_TRUE(s.language.isEmpty());
}

TEST(SenderSettings, RoundTripThroughTheStoreFile)
{
    TempStore store;
    SenderSettings s;
    // The left edge of -20 here and the monitor's top of -10 below make sure that signs survive
    // being written as text.
    s.target = targetFromString(QStringLiteral("region:1:-20,50,640,360"));
    s.target.monitor = QStringLiteral("HDMI-1");
    s.target.monitorGeometry = QRect(1920, -10, 2560, 1440);
    s.name = QStringLiteral("Stage left");
    s.fps = 60;
    s.fullHd = false;
    s.audio = true;
    s.autostart = true;
    s.resume = true;
    s.orvaOnly = QStringLiteral("studio");
    s.language = QStringLiteral("de");
    // Saving only sets values in the QSettings object; sync() brings them to the file before a
    // second object opens the same path.
    saveSenderSettings(s, store.settings);
    store.settings.sync();

    QSettings reopened(store.settings.fileName(), QSettings::IniFormat);
    const SenderSettings back = loadSenderSettings(reopened);
    EXPECT_EQ(targetToString(back.target), QStringLiteral("region:1:-20,50,640,360"));
    EXPECT_EQ(back.target.monitor, QStringLiteral("HDMI-1"));
    EXPECT_EQ(back.target.monitorGeometry, QRect(1920, -10, 2560, 1440));
    EXPECT_EQ(back.name, s.name);
    EXPECT_EQ(back.fps, 60);
    EXPECT_FALSE(back.fullHd);
    EXPECT_TRUE(back.audio);
    EXPECT_TRUE(back.autostart);
    EXPECT_TRUE(back.resume);
    EXPECT_EQ(back.orvaOnly, s.orvaOnly);
    EXPECT_EQ(back.language, s.language);
    // A key renamed in both save and load would pass the checks above and still lose users'
    // settings; it fails here. A new setting has to be added to this list, and to the key count in
    // the store test that extends a file.
    EXPECT_EQ(reopened.childKeys(), (QStringList{"audio", "autostart", "fps", "fullHd", "language", "name", "orvaOnly",
                                                 "resume", "target", "targetMonitor", "targetMonitorGeometry"}));
}

// The monitor a display or region names is kept beside the target's text, which stays as
// older versions read it.
TEST(SenderSettings, MonitorIsRememberedBesideTheTarget)
{
    // Monitor name and geometry are judged apart. A width of 0 or the unreadable "wide" drops the
    // geometry to a null QRect, while the name DP-2 stays. Without a name the geometry is dropped
    // even when it is well formed, and a window target takes neither of the two.
    const struct
    {
        const char *target;
        const char *monitor;
        const char *geometry;
        QString loadedMonitor;
        QRect loadedGeometry;
    } cases[] = {
        {"display:1", "DP-2", "1920,0,1280,720", "DP-2", QRect(1920, 0, 1280, 720)},
        {"region:0:10,10,100,100", "eDP-1", "-1280,0,1280,800", "eDP-1", QRect(-1280, 0, 1280, 800)},
        {"display:1", "DP-2", "1920,0,0,720", "DP-2", QRect()},
        {"display:1", "DP-2", "wide", "DP-2", QRect()},
        {"display:1", "", "0,0,1920,1080", "", QRect()},
        {"window:Notes", "DP-2", "0,0,1920,1080", "", QRect()},
    };
    for (const auto &c : cases) {
        TempStore store;
        store.settings.setValue("target", c.target);
        store.settings.setValue("targetMonitor", c.monitor);
        store.settings.setValue("targetMonitorGeometry", c.geometry);
        const SenderSettings loaded = loadSenderSettings(store.settings);
        EXPECT_EQ(loaded.target.monitor, c.loadedMonitor) << c.target << " " << c.monitor << " " << c.geometry;
        EXPECT_EQ(loaded.target.monitorGeometry, c.loadedGeometry) << c.target << " " << c.monitor << " " << c.geometry;
        // Whatever happened to the monitor values, the target's own text must come back unchanged.
        EXPECT_EQ(targetToString(loaded.target), QString::fromLatin1(c.target));
    }
}

// The frame rate is not rounded to the nearest choice: 59 falls to 30, 120 comes down to 60, and
// text that is no number gives 30. Blanks around name and orvaOnly are removed, while language is
// handed on exactly as stored, blanks included.
TEST(SenderSettings, LoadRulesForStoredValues)
{
    struct Case
    {
        const char *key;
        QVariant stored;
        // A predicate instead of an expected value, because the cases look at different fields of
        // different types.
        std::function<bool(const SenderSettings &)> holds;
    };
    const Case cases[] = {
        {"fps", 59, [](auto &s) { return s.fps == 30; }},
        {"fps", 60, [](auto &s) { return s.fps == 60; }},
        {"fps", 120, [](auto &s) { return s.fps == 60; }},
        {"fps", QStringLiteral("fast"), [](auto &s) { return s.fps == 30; }},
        {"name", QStringLiteral("  Stage \t"), [](auto &s) { return s.name == QStringLiteral("Stage"); }},
        {"orvaOnly", QStringLiteral(" studio "), [](auto &s) { return s.orvaOnly == QStringLiteral("studio"); }},
        {"language", QStringLiteral(" de "), [](auto &s) { return s.language == QStringLiteral(" de "); }},
        {"fullHd", false, [](auto &s) { return !s.fullHd; }},
        {"target", QStringLiteral("window:Editor — notes"),
         [](auto &s) {
             // The long dash lies outside Latin-1, so this also shows that a window title keeps
             // its Unicode characters in the store.
             return s.target.kind == CaptureKind::Window && s.target.window == QStringLiteral("Editor — notes");
         }},
    };
    for (const Case &c : cases) {
        // With a new store per case all other keys are missing, so one case's value cannot affect
        // the next.
        TempStore store;
        store.settings.setValue(QLatin1String(c.key), c.stored);
        EXPECT_TRUE(c.holds(loadSenderSettings(store.settings))) << c.key << " = " << c.stored.toString().toStdString();
    }
}

// Bad text still yields a usable target here. A region whose rectangle is incomplete or refused
// becomes the display it named, a negative or unreadable display number becomes 0, and text
// without a known prefix becomes display 0. Prefixes are case-sensitive, as "DISPLAY:1" shows, and
// a window title keeps further colons and commas.
TEST(CaptureTargetText, ParsesAndFormats)
{
    struct Case
    {
        QString text;
        CaptureKind kind;
        int display;
        QRect region;
        QString formatted;
    };
    // A width of 16 passes and 15 does not, so "region:1:100,50,15,360" ends as display 1. QRect
    // stores its right edge as left + width - 1. From 2147483647 with width 100 that is beyond an
    // int, so the region is refused; from -2147483648 with width 2147483647 it is -2, which fits.
    const Case cases[] = {
        {"region:1:100,50,640,360", CaptureKind::Region, 1, QRect(100, 50, 640, 360), "region:1:100,50,640,360"},
        {"region:0:-100,-5,16,16", CaptureKind::Region, 0, QRect(-100, -5, 16, 16), "region:0:-100,-5,16,16"},
        {"region:1:100,50,15,360", CaptureKind::Display, 1, QRect(), "display:1"},
        {"region:2:10,20", CaptureKind::Display, 2, QRect(), "display:2"},
        {"region:-4:0,0,100,100", CaptureKind::Region, 0, QRect(0, 0, 100, 100), "region:0:0,0,100,100"},
        {"region:", CaptureKind::Display, 0, QRect(), "display:0"},
        {"display:3", CaptureKind::Display, 3, QRect(), "display:3"},
        {"display:-3", CaptureKind::Display, 0, QRect(), "display:0"},
        {"display:x", CaptureKind::Display, 0, QRect(), "display:0"},
        {"DISPLAY:1", CaptureKind::Display, 0, QRect(), "display:0"},
        {"", CaptureKind::Display, 0, QRect(), "display:0"},
        {"window:", CaptureKind::Window, 0, QRect(), "window:"},
        {"window:a:b,c", CaptureKind::Window, 0, QRect(), "window:a:b,c"},
        // Far edges beyond the integer range: no rectangle can hold them.
        {"region:0:2147483647,0,100,100", CaptureKind::Display, 0, QRect(), "display:0"},
        {"region:0:0,2147483600,100,100", CaptureKind::Display, 0, QRect(), "display:0"},
        {"region:0:-2147483648,0,2147483647,16", CaptureKind::Region, 0, QRect(-2147483647 - 1, 0, 2147483647, 16),
         "region:0:-2147483648,0,2147483647,16"},
        {"display:2147483647", CaptureKind::Display, 2147483647, QRect(), "display:2147483647"},
    };
    for (const Case &c : cases) {
        const CaptureTarget t = targetFromString(c.text);
        EXPECT_EQ(t.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(t.display, c.display) << c.text.toStdString();
        EXPECT_EQ(t.region, c.region) << c.text.toStdString();
        // Formatting gives the corrected target, not the typed text: "display:-3" comes back as
        // "display:0".
        EXPECT_EQ(targetToString(t), c.formatted) << c.text.toStdString();
    }
}

// The host name is cut at its first dot and put in capitals. A dot in first place does not cut, as
// nothing would be left before it, and an empty host name gives ORVA.
TEST(SourceNames, ShortHostNameRules)
{
    EXPECT_EQ(vamu::omt::shortHostNameFrom(QStringLiteral("studio-pc.local")), QStringLiteral("STUDIO-PC"));
    EXPECT_EQ(vamu::omt::shortHostNameFrom(QStringLiteral(".hidden")), QStringLiteral(".HIDDEN"));
    EXPECT_EQ(vamu::omt::shortHostNameFrom(QString()), QStringLiteral("ORVA"));
    EXPECT_EQ(vamu::omt::shortHostNameFrom(QStringLiteral("Mixer")), QStringLiteral("MIXER"));
}

// The default name joins the short host name and the display index plus one, so index 1 reads as
// screen 2.
TEST(SourceNames, DefaultAndEffectiveName)
{
    SenderSettings s;
    s.target = targetFromString(QStringLiteral("window:Editor"));
    // A window target keeps display index 0 and so names screen 1.
    EXPECT_EQ(defaultSourceName(s), shortHostName() + QStringLiteral(" - 화면 1"));
    s.target.display = 1;
    EXPECT_EQ(defaultSourceName(s), shortHostName() + QStringLiteral(" - 화면 2"));
    // The name is still empty here, so the default stands in. Once set, it replaces the default
    // entirely, with no host name in front.
    EXPECT_EQ(effectiveSourceName(s), defaultSourceName(s));
    s.name = QStringLiteral("Slides");
    EXPECT_EQ(effectiveSourceName(s), QStringLiteral("Slides"));
}

// Index 2147483647 plus one is 2147483648, which a 32-bit int cannot hold, so the addition has to
// happen in a wider type.
TEST(SourceNames, HighestDisplayNumberNamesTheNextScreen)
{
    SenderSettings s;
    s.target = targetFromString(QStringLiteral("display:2147483647"));
    EXPECT_EQ(defaultSourceName(s), shortHostName() + QStringLiteral(" - 화면 2147483648"));
}

TEST(SenderSettings, StoredNameIsBoundedAndHasNoControlCharacters)
{
    const QString sixtyThree(63, QLatin1Char('a'));
    // U+1F3A5 is two UTF-16 units; cutting between them would leave half a character.
    const QString camera = QStringLiteral("\U0001F3A5");
    // Only the control characters themselves go: the escape byte is removed but "[31m" stays as
    // plain text. The limit is 63 UTF-16 units, so 62 letters and the two-unit camera make 64 and
    // the whole camera is dropped. The last case fixes the order of steps: 61 letters, two spaces
    // and "b" are cut to 63 units, which now end in two spaces, so blanks must be trimmed after
    // the cut to give 61.
    const struct
    {
        QString stored;
        QString loaded;
    } cases[] = {
        {QStringLiteral("Stage\nFAKE LINE"), QStringLiteral("StageFAKE LINE")},
        {QStringLiteral("\x1b[31mRed\x7f"), QStringLiteral("[31mRed")},
        {QStringLiteral(" \t Stage \r\n"), QStringLiteral("Stage")},
        {sixtyThree + QStringLiteral("bcd"), sixtyThree},
        {QString(62, QLatin1Char('a')) + camera, QString(62, QLatin1Char('a'))},
        {QString(10 * 1024 * 1024, QLatin1Char('n')), QString(63, QLatin1Char('n'))},
        {QString(61, QLatin1Char('a')) + QStringLiteral("  b"), QString(61, QLatin1Char('a'))},
    };
    for (const auto &c : cases) {
        TempStore store;
        store.settings.setValue(QStringLiteral("name"), c.stored);
        // left(80) keeps a failure of the ten-million-character case readable.
        EXPECT_EQ(loadSenderSettings(store.settings).name, c.loaded) << c.stored.left(80).toStdString();
    }
}

TEST(SenderSettings, StoreThatCannotBeUsedSaysWhy)
{
    QTemporaryDir dir;
    // The file's place is taken by a folder: neither read nor written, and left as it is.
    const QString folder = dir.filePath(QStringLiteral("store.conf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The block ends this object's life before the folder is checked again, since a QSettings
        // makes a last attempt to write when it is destroyed.
        QSettings store(folder, QSettings::IniFormat);
        loadSenderSettings(store);
        EXPECT_EQ(settingsStoreProblem(store, SettingsAccess::Read),
                  QStringLiteral("Settings could not be read from %1 (no access)").arg(folder));
        saveSenderSettings(SenderSettings(), store);
        // The write is attempted here; without sync() there would be no failure yet for the Write
        // check to report.
        store.sync();
        EXPECT_EQ(settingsStoreProblem(store, SettingsAccess::Write),
                  QStringLiteral("Settings could not be saved to %1 (no access)").arg(folder));
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // The folder cannot be made: a file stands where it belongs.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    // Opening for writing creates the file. It can stay empty, because it only has to occupy the
    // name that the path below uses as a folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings unreachable(dir.filePath(QStringLiteral("blocker/store.conf")), QSettings::IniFormat);
    EXPECT_TRUE(settingsStoreProblem(unreachable, SettingsAccess::Read).isEmpty()) << "a missing file is no problem";
    saveSenderSettings(SenderSettings(), unreachable);
    unreachable.sync();
    // Only the start of the message is compared, which leaves open the reason given after the
    // path.
    EXPECT_TRUE(settingsStoreProblem(unreachable, SettingsAccess::Write)
                    .startsWith(QStringLiteral("Settings could not be saved")));

    // A store that works has nothing to say.
    TempStore fine;
    saveSenderSettings(SenderSettings(), fine.settings);
    fine.settings.sync();
    EXPECT_TRUE(settingsStoreProblem(fine.settings, SettingsAccess::Write).isEmpty());
}
