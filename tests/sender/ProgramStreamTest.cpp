/*
 * Streams the program's built-in test card to a separate receiver process and checks rate,
 * colours, frame counter and the tally sent back. A second test runs the program several times on
 * one settings file to follow how "resume" is stored and used. Neither needs a display, as the
 * capture is a fake one.
 */
#include "ProgramRunner.h"
#include "RunningProgram.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The bounds are included, so with the default tolerance a white channel may fall to 231 and a
// black one rise to 24.
bool near(QRgb pixel, QRgb expected, int tolerance = 24)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance
           && std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

} // namespace

TEST(ProgramStream, TestCardReachesAReceiverAndTallyComesBack)
{
    ProgramRunner runner;
    const quint16 port = freeLoopbackPort();
    RunningProgram program(runner, {"--fake-capture", "--start", "--no-link", "--no-advertise", "--bind", "127.0.0.1",
                                    "--port", QString::number(port), "--quit-after", "6"});
    ASSERT_TRUE(program.waitForLog(QStringLiteral("listening on 127.0.0.1:%1").arg(port)))
        << program.log().toStdString();

    const QString saved = runner.environment().value("HOME") + "/frame.png";
    QProcess receiver;
    // The receiver's three seconds have to fit into the program's six, with time left for the
    // tally to be logged.
    receiver.start(receiverPath(), {QStringLiteral("127.0.0.1:%1").arg(port), "--seconds", "3", "--json", "--tally",
                                    "false,true", "--save", saved});
    ASSERT_TRUE(receiver.waitForFinished(20000));
    EXPECT_EQ(receiver.exitCode(), 0) << receiver.readAllStandardError().toStdString();

    const QList<QByteArray> lines = receiver.readAllStandardOutput().trimmed().split('\n');
    // Two per-second lines and the summary, so that index 1 below is a full second in the middle
    // of the run.
    ASSERT_GE(lines.size(), 3);
    const QJsonObject summary = QJsonDocument::fromJson(lines.last()).object();
    // 30 pictures a second by default; generous bounds for a busy machine.
    EXPECT_GE(summary.value("videoFrames").toInt(), 60) << lines.last().toStdString();
    const QJsonObject secondSecond = QJsonDocument::fromJson(lines.at(1)).object();
    EXPECT_GE(secondSecond.value("fps").toDouble(), 20.0) << lines.at(1).toStdString();
    EXPECT_LE(secondSecond.value("fps").toDouble(), 34.0) << lines.at(1).toStdString();
    EXPECT_TRUE(summary.value("info").toString().contains("ORVA Riradi Dezuro"));

    const QImage card(saved);
    ASSERT_EQ(card.size(), QSize(1920, 1080));
    const QRgb bars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                         qRgb(255, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 0, 255),   qRgb(0, 0, 0)};
    // Eight bars of 240 pixels across 1920; adding 120 samples the middle of each, away from
    // blurred edges. Bar 1 is read at x = 360.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(near(card.pixel(i * 240 + 120, 300), bars[i])) << "bar " << i;
    int counter = 0;
    // Sixteen blocks of 120 pixels hold the frame number, white for 1, lowest bit on the left:
    // blocks 0 and 5 white give 1 + 32 = 33. A block that is neither white nor black stops the
    // test rather than giving a wrong number.
    for (int bit = 0; bit < 16; ++bit) {
        const QRgb block = card.pixel(bit * 120 + 60, 67);
        ASSERT_TRUE(near(block, qRgb(255, 255, 255)) || near(block, qRgb(0, 0, 0))) << "block " << bit;
        counter |= near(block, qRgb(255, 255, 255)) << bit;
    }
    EXPECT_GT(counter, 30); // some seconds of frames went by

    // The receiver's program tally shows in the sender's status.
    EXPECT_TRUE(program.waitForLog(QStringLiteral("tally program"))) << program.log().toStdString();
    EXPECT_EQ(program.waitForExit(), 0);
}

TEST(ProgramStream, ResumeIsStoredAtQuitAndHonouredAtStart)
{
    // Opens the file anew on each call, so it sees what the last run wrote; a missing value reads
    // as false.
    const auto storedResume = [](const ProgramRunner &runner) {
        return QSettings(runner.settingsFile(), QSettings::IniFormat).value("resume").toBool();
    };
    // No --start here: whether sending begins is then up to the stored settings. Port 0 will do,
    // as no receiver connects.
    const QStringList headless = {"--fake-capture", "--no-link", "--no-advertise", "--bind", "127.0.0.1",
                                  "--port",         "0",         "--quit-after",   "1.5"};

    ProgramRunner runner;
    const auto started = runner.run(QStringList{"--start"} + headless);
    ASSERT_TRUE(started.finished);
    EXPECT_EQ(started.exitCode, 0);
    EXPECT_TRUE(started.err.contains("listening on")) << started.err.toStdString();
    EXPECT_TRUE(storedResume(runner));
    EXPECT_EQ(QSettings(runner.settingsFile(), QSettings::IniFormat).value("target").toString(), "display:0");

    // resume with a stored target: sending starts again by itself, and stays stored.
    const auto resumed = runner.run(headless);
    EXPECT_TRUE(resumed.err.contains("listening on")) << resumed.err.toStdString();
    EXPECT_TRUE(storedResume(runner));

    // resume without a stored target does not start sending; quitting idle clears it.
    ProgramRunner fresh;
    {
        QSettings store(fresh.settingsFile(), QSettings::IniFormat);
        // Only the flag is written, without a target, before the program's first run in this
        // folder.
        store.setValue("resume", true);
    }
    const auto idle = fresh.run(headless);
    EXPECT_EQ(idle.exitCode, 0);
    EXPECT_FALSE(idle.err.contains("listening on")) << idle.err.toStdString();
    EXPECT_FALSE(storedResume(fresh));
}
