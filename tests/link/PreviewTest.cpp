/*
 * Previews are small pictures of a test pattern that the link sends while the service watches the
 * device, and these tests check when they flow, how often and how large. A watch command turns
 * link->isWatched() and the core's preview on or off; the service then prints a "preview saved"
 * line for a picture it got, which parsePreview() turns into numbers. Losing the socket ends the
 * watching on the link's side, while the service keeps its wish and repeats it on the next
 * connection.
 */
#include "LinkFixture.h"

#include "sender/capture/PatternCapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>

using namespace orva::sender;

namespace {

class PreviewTest : public LinkFixture
{};

struct SavedPreview
{
    QSize size;
    int bytes = 0;
};

SavedPreview parsePreview(const QString &line)
{
    // "preview saved p.jpg 177x100 5000 bytes" gives QSize(177, 100) and 5000. A line that does
    // not match has empty captures, which toInt() turns into 0, so the size and byte checks fail
    // on it.
    static const QRegularExpression form(QStringLiteral("^preview saved \\S+ (\\d+)x(\\d+) (\\d+) bytes"));
    const QRegularExpressionMatch match = form.match(line);
    return {QSize(match.captured(1).toInt(), match.captured(2).toInt()), match.captured(3).toInt()};
}

} // namespace

TEST_F(PreviewTest, WatchOnSendsJpegsAtTheAskedCadenceAndSizeWatchOffStopsThem)
{
    makeLink(std::make_unique<PatternCapture>(QSize(1280, 720)), config());
    const QString id = pairAndGoOnline();
    EXPECT_FALSE(link->isWatched());
    EXPECT_FALSE(core->isPreviewRunning());

    // One a second, fitted into 200 × 100.
    QElapsedTimer clock;
    QList<qint64> sentAt;
    // Connected before the watch command, so the first preview is timed too. The trace marks the
    // moment of sending, free of the delay until the service has saved the file.
    QObject::connect(link.get(), &OrvaLink::trace, [&](const QString &direction, const QString &text) {
        if (direction == QLatin1String("out") && text.startsWith(QLatin1String("{\"t\":\"preview\"")))
            sentAt.append(clock.elapsed());
    });
    clock.start();
    ASSERT_TRUE(
        service.commandAndWait(QStringLiteral("watch %1 on 1 200 100").arg(id)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(waitUntil([&] { return link->isWatched(); }));
    EXPECT_TRUE(core->isPreviewRunning());
    QList<SavedPreview> saved;
    for (int i = 0; i < 4; ++i) {
        const QString line = serviceLine(QStringLiteral("^preview saved "), 4000);
        ASSERT_FALSE(line.isEmpty()) << "preview " << i;
        saved.append(parsePreview(line));
    }
    // The first 0.8 s after the switch, then one a second (as the link sent them; loose,
    // the machine is shared).
    ASSERT_GE(sentAt.size(), 4);
    EXPECT_GE(sentAt[0], 700);
    EXPECT_LE(sentAt[0], 1500);
    for (int i = 2; i < 4; ++i) {
        EXPECT_GE(sentAt[i] - sentAt[i - 1], 900) << i;
        EXPECT_LE(sentAt[i] - sentAt[i - 1], 1400) << i;
    }
    for (const SavedPreview &preview : saved) {
        // 1280 × 720 fitted to a height of 100 is 177.7 wide, cut to 177.
        EXPECT_EQ(preview.size, QSize(177, 100)); // 16:9 inside the box
        EXPECT_GT(preview.bytes, 0);
        EXPECT_LE(preview.bytes, 36864);
    }
    const QStringList files = QDir(service.previewDir()).entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    EXPECT_FALSE(QImage(QDir(service.previewDir()).filePath(files.first())).isNull());
    // Traces show only the length.
    EXPECT_FALSE(
        traces.filter(QRegularExpression(QStringLiteral("^out \\{\"t\":\"preview\",\"bytes\":\\d+\\}$"))).isEmpty());

    // Limits: at most one a second, and the box clamped to 640 × 36.
    ASSERT_TRUE(
        service.commandAndWait(QStringLiteral("watch %1 on 0 10000 10").arg(id)).startsWith(QLatin1String("ok")));
    service.skipOutput();
    const SavedPreview clamped = parsePreview(serviceLine(QStringLiteral("^preview saved "), 3000));
    // Of the 640 × 36 box the height is the tighter side: 36 × 1280 / 720 = 64.
    EXPECT_EQ(clamped.size, QSize(64, 36));

    ASSERT_TRUE(service.commandAndWait(QStringLiteral("watch %1 off").arg(id)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(waitUntil([&] { return !link->isWatched(); }));
    EXPECT_FALSE(core->isPreviewRunning());
    service.skipOutput();
    // At one preview a second, 2.5 s would hold at least two.
    EXPECT_TRUE(service.noLineFor(QRegularExpression(QStringLiteral("^preview saved")), 2500));
}

TEST_F(PreviewTest, ALostSocketStopsPreviewsUntilTheWelcomeAsksAgain)
{
    makeLink(std::make_unique<PatternCapture>(QSize(640, 360)), config());
    const QString id = pairAndGoOnline();
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("watch %1 on 1").arg(id)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(waitUntil([&] { return link->isWatched(); }));
    QList<bool> watched;
    // The reconnect can switch watching on again before a wait sees it off, so the value is
    // recorded at each change and the list is searched for a false.
    QObject::connect(link.get(), &OrvaLink::changed, [&] { watched.append(link->isWatched()); });
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("drop %1").arg(id)).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(waitUntil([&] { return watched.contains(false); }));
    // The service still watches this device: its next welcome says so, and previews
    // come back 0.8 s after it.
    EXPECT_EQ(service.waitForOnlineDevice(), id);
    service.skipOutput();
    ASSERT_TRUE(waitUntil([&] { return link->isWatched(); }));
    EXPECT_FALSE(serviceLine(QStringLiteral("^preview saved "), 3000).isEmpty());
}
