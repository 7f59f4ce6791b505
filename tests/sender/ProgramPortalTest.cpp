// The program on a Wayland desktop: the screen-cast portal's pictures at an OMT receiver.
#include "PortalPattern.h"
#include "ProgramRunner.h"
#include "RunningProgram.h"
#include "tests/common/WaylandRig.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

// Logged once the portal has delivered a stream, so tests wait for it before they start a
// receiver. It also fixes the screen size the rig has to offer.
const QString kShares = QStringLiteral("the desktop shares a 1920x1080 picture");
// Flat areas come back from the codec within this of the colour shown.
constexpr int kCodecTolerance = 3;
// Colour is carried at half resolution across: edges blur over more than a block.
constexpr int kEdgeBand = 16;

// Adds to the base class's Wayland rig a known pattern on its screen and a settings folder for the
// program, both new for each test.
class ProgramPortal : public orva::testing::WaylandRigTest
{
protected:
    void SetUp() override
    {
        WaylandRigTest::SetUp();
        // A skip or a fatal failure returns only from the base class's function, not from this
        // one. Without the check the pattern would be started on a rig that is not there.
        if (IsSkipped() || HasFatalFailure())
            return;
        QString error;
        pattern = rig.showPattern(0, &error);
        ASSERT_TRUE(pattern) << error.toStdString();
    }
    void TearDown() override
    {
        // This also runs after a skipped or failed SetUp(), when there is no pattern. The
        // pattern's process ends before the base class takes the rig down.
        if (pattern) {
            pattern->terminate();
            pattern->waitForFinished(5000);
            pattern.reset();
        }
        WaylandRigTest::TearDown();
    }

    // The runner's part has no display in it; the rig works on top of that, so the program does
    // not end up on the desktop of the machine running the tests.
    QProcessEnvironment environment() const { return rig.environment(runner.environment()); }
    // The time is text so that fractions such as "2.5" can be passed on. Tests without a receiver
    // give port 0, since nobody has to know the port.
    QStringList sending(quint16 port, const QString &quitAfter) const
    {
        // Korean, the texts' source language, whatever the machine's language.
        return {"--lang", "ko",        "--start", "--no-link",           "--no-advertise",
                "--bind", "127.0.0.1", "--port",  QString::number(port), "--quit-after",
                quitAfter};
    }

    // Parts the receiver did not deliver stay empty: numbers then read as 0, texts as empty, and
    // the picture has no size.
    struct Received
    {
        QJsonObject summary;
        QJsonObject secondSecond;
        QImage picture;
        QString errors;
    };
    Received receive(quint16 port, double seconds) const
    {
        const QString saved = runner.environment().value("HOME") + "/frame.png";
        QProcess receiver;
        receiver.start(receiverPath(), {QStringLiteral("127.0.0.1:%1").arg(port), "--seconds", QString::number(seconds),
                                        "--json", "--save", saved});
        Received received;
        // Gives back an empty result after a timeout, which the callers' checks on the picture or
        // the info text turn into a failure.
        if (!receiver.waitForFinished(30000))
            return received;
        received.errors = QString::fromUtf8(receiver.readAllStandardError());
        const QList<QByteArray> lines = receiver.readAllStandardOutput().trimmed().split('\n');
        received.summary = QJsonDocument::fromJson(lines.last()).object();
        // Three lines are two seconds and the summary; with fewer, the line at index 1 could be
        // the summary itself. A run of one second therefore leaves secondSecond empty.
        if (lines.size() >= 3)
            received.secondSecond = QJsonDocument::fromJson(lines.at(1)).object();
        received.picture = QImage(saved);
        return received;
    }

    ProgramRunner runner;
    std::unique_ptr<QProcess> pattern;
};

// The screen stands still, so the desktop sends one picture; the sender keeps the receiver
// at the full rate with it all the same.
TEST_F(ProgramPortal, PatternArrivesAtTheReceiverAtTheFullRate)
{
    const quint16 port = freeLoopbackPort();
    RunningProgram program(environment(), sending(port, "7"));
    ASSERT_TRUE(program.waitForLog(kShares)) << program.log().toStdString() << rig.logs().toStdString();
    EXPECT_TRUE(program.log().contains("a Wayland session (WAYLAND_DISPLAY=wayland-1), capturing through the desktop's "
                                       "screen-cast portal"))
        << program.log().toStdString();

    const Received received = receive(port, 3);
    // Three seconds at 30 a second would be about 90; 60 allows for a slow start.
    EXPECT_GE(received.summary.value("videoFrames").toInt(), 60) << received.errors.toStdString();
    EXPECT_GE(received.secondSecond.value("fps").toDouble(), 20.0);
    ASSERT_EQ(received.picture.size(), portal_pattern::kScreen);
    const auto comparison = portal_pattern::compare(received.picture, QRect(QPoint(0, 0), portal_pattern::kScreen),
                                                    kEdgeBand);
    // The screen has 2073600 pixels, so about 13 percent at most may be left out around edges.
    // Without this bound a comparison that skipped nearly everything would pass.
    EXPECT_GT(comparison.compared, 1800000);
    EXPECT_LE(comparison.worst, kCodecTolerance) << "at " << comparison.worstAt.x() << "," << comparison.worstAt.y();

    // The pictures were the same few sent again, not encoded again (the desktop may send a
    // second or third picture while the window settles).
    ASSERT_TRUE(program.waitForLog(QStringLiteral("sending, receivers 0"))) << program.log().toStdString();
    // The dot does not match a line break, so the number comes from the same status line. "2
    // encoded" gives 2, against the 60 or more pictures that arrived.
    const QRegularExpressionMatch encoded =
        QRegularExpression(QStringLiteral("sending, receivers 0, .* (\\d+) encoded")).match(program.log());
    ASSERT_TRUE(encoded.hasMatch()) << program.log().toStdString();
    EXPECT_LE(encoded.captured(1).toInt(), 5) << program.log().toStdString();
    EXPECT_EQ(program.waitForExit(), 0) << program.log().toStdString();
}

// The desktop changing under a running program: each change, what the receiver then gets.
TEST_F(ProgramPortal, FollowsAModeChangeAndAMediaServerRestart)
{
    const quint16 port = freeLoopbackPort();
    RunningProgram program(environment(), sending(port, "40"));
    ASSERT_TRUE(program.waitForLog(kShares)) << program.log().toStdString() << rig.logs().toStdString();
    const auto expectWholeScreen = [&](const char *when) {
        SCOPED_TRACE(when);
        const Received received = receive(port, 1.5);
        ASSERT_EQ(received.picture.size(), portal_pattern::kScreen) << received.errors.toStdString();
        const auto comparison = portal_pattern::compare(received.picture, QRect(QPoint(0, 0), portal_pattern::kScreen),
                                                        kEdgeBand);
        EXPECT_GT(comparison.compared, 1800000);
        EXPECT_LE(comparison.worst, kCodecTolerance)
            << "at " << comparison.worstAt.x() << "," << comparison.worstAt.y();
    };
    expectWholeScreen("at the start");

    // A smaller mode: the whole of it, at its own size (the window fills it again).
    QString error;
    ASSERT_TRUE(rig.setOutputSize(QSize(1280, 720), &error)) << error.toStdString();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("the desktop's picture is now 1280x720")))
        << program.log().toStdString();
    {
        const Received received = receive(port, 1.5);
        ASSERT_EQ(received.picture.size(), QSize(1280, 720)) << received.errors.toStdString();
        const auto near = [&](QPoint at, QRgb colour) {
            const QRgb got = received.picture.pixel(at);
            return std::abs(qRed(got) - qRed(colour)) <= kCodecTolerance
                   && std::abs(qGreen(got) - qGreen(colour)) <= kCodecTolerance
                   && std::abs(qBlue(got) - qBlue(colour)) <= kCodecTolerance;
        };
        EXPECT_TRUE(near({40, 40}, qRgb(255, 0, 0)));
        EXPECT_TRUE(near({1240, 40}, qRgb(0, 255, 0)));
        EXPECT_TRUE(near({40, 680}, qRgb(0, 0, 255)));
        EXPECT_TRUE(near({1240, 680}, qRgb(255, 255, 255)));
    }

    // The media server restarted: the stream is lost, said so, and a new session (with the
    // restore token, no chooser) brings pictures back.
    ASSERT_TRUE(rig.restart(orva::testing::WaylandRig::RigPart::PipeWire, &error)) << error.toStdString();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("the screen-cast stream was lost"))) << program.log().toStdString();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("the screen-cast stream is back after")))
        << program.log().toStdString() << rig.logs().toStdString();
    EXPECT_EQ(rig.chooserCalls(), 1);

    // New pictures, not the last one sent again: the screen's next change comes through.
    ASSERT_TRUE(rig.setOutputSize(portal_pattern::kScreen, &error)) << error.toStdString();
    ASSERT_TRUE(program.waitForLog(QStringLiteral("the desktop's picture is now 1920x1080")))
        << program.log().toStdString();
    expectWholeScreen("after the restart and a mode change back");
}

TEST_F(ProgramPortal, RegionTargetSendsThatRectangleOfTheChosenScreen)
{
    // Across the middle, so all four quadrants and a corner of the square are in it.
    const QRect region(800, 400, 320, 240);
    {
        QSettings store(runner.settingsFile(), QSettings::IniFormat);
        // The same numbers as in region above; the two have to change together, as the comparison
        // uses region to find the matching part of the pattern.
        store.setValue("target", QStringLiteral("region:0:800,400,320,240"));
    }
    const quint16 port = freeLoopbackPort();
    RunningProgram program(environment(), sending(port, "10"));
    ASSERT_TRUE(program.waitForLog(kShares)) << program.log().toStdString();

    const Received received = receive(port, 1.5);
    ASSERT_EQ(received.picture.size(), region.size()) << received.errors.toStdString();
    const auto comparison = portal_pattern::compare(received.picture, region, kEdgeBand);
    // The region has 76800 pixels. The bands along the edges that cross it take a far larger share
    // than on the whole screen, hence the lower bound.
    EXPECT_GT(comparison.compared, 30000);
    EXPECT_LE(comparison.worst, kCodecTolerance) << "at " << comparison.worstAt.x() << "," << comparison.worstAt.y();
}

TEST_F(ProgramPortal, SecondStartUsesTheRestoreTokenInsteadOfTheChooser)
{
    const QStringList arguments = sending(0, "2.5");
    QProcess first;
    first.setProcessEnvironment(environment());
    first.start(ProgramRunner::programPath(), arguments);
    // The first run has to be over before the second starts: they share a runtime folder, and the
    // token is read from the settings file in between.
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_TRUE(first.readAllStandardError().contains(kShares.toUtf8()));
    EXPECT_EQ(rig.chooserCalls(), 1);
    const QString token =
        QSettings(runner.settingsFile(), QSettings::IniFormat).value("portal/screenRestoreToken").toString();
    EXPECT_FALSE(token.isEmpty());

    // Were the chooser asked again, it would decline.
    rig.setChooserAnswer(QString());
    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(ProgramRunner::programPath(), arguments);
    ASSERT_TRUE(second.waitForFinished(20000));
    const QByteArray log = second.readAllStandardError();
    EXPECT_TRUE(log.contains("(the earlier choice)")) << log.toStdString();
    EXPECT_TRUE(log.contains(kShares.toUtf8())) << log.toStdString();
    // The count covers both runs, so 1 means that the second did not ask.
    EXPECT_EQ(rig.chooserCalls(), 1);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST_F(ProgramPortal, DeclinedChooserGivesItsTextAndTheProgramRunsOn)
{
    // An empty answer makes the chooser decline, and the Korean text awaited below says that
    // screen sharing was cancelled.
    rig.setChooserAnswer(QString());
    const quint16 port = freeLoopbackPort();
    RunningProgram program(environment(), sending(port, "4"));
    ASSERT_TRUE(program.waitForLog(QStringLiteral("screen capture: 화면 공유가 취소되었습니다")))
        << program.log().toStdString();
    // Still sending (nothing to see yet) and answering receivers until it is told to quit.
    const Received received = receive(port, 1);
    EXPECT_TRUE(received.summary.value("info").toString().contains("ORVA Riradi Dezuro"))
        << received.errors.toStdString();
    // A missing value would read as 0 as well; the info text checked above shows that a summary
    // really came.
    EXPECT_EQ(received.summary.value("videoFrames").toInt(), 0);
    EXPECT_EQ(program.waitForExit(), 0) << program.log().toStdString();
    EXPECT_EQ(rig.chooserCalls(), 1);
}

// This desktop's portal offers screens only.
TEST_F(ProgramPortal, WindowTargetWhereTheDesktopOffersNoWindowsGivesItsText)
{
    {
        QSettings store(runner.settingsFile(), QSettings::IniFormat);
        store.setValue("target", QStringLiteral("window:Editor"));
    }
    // Called on the spot: it runs the program to its end and keeps the exit code and the log as a
    // pair.
    const auto run = [&] {
        QProcess program;
        program.setProcessEnvironment(environment());
        program.start(ProgramRunner::programPath(), sending(0, "2"));
        program.waitForFinished(20000);
        return std::make_pair(program.exitCode(), QString::fromUtf8(program.readAllStandardError()));
    }();
    // The Korean text says that a window cannot be chosen through this desktop's screen sharing.
    EXPECT_TRUE(run.second.contains(QStringLiteral("이 데스크톱의 화면 공유로는 창을 고를 수 없습니다")))
        << run.second.toStdString();
    EXPECT_EQ(run.first, 0);
    // The target is refused before the chooser is ever opened.
    EXPECT_EQ(rig.chooserCalls(), 0);
}

} // namespace
