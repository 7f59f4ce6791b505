/*
 * Runs the program on a real X display and checks what a separate receiver process gets from it:
 * the pixels of a cut-out rectangle, a tone from a test sound server, and pictures when there is
 * no sound server. A test stores its settings first, then starts the program, then runs the
 * receiver to its end and reads its JSON lines and saved picture. The fixture's port and settings
 * folder tie the three steps together. The program quits by itself after eight seconds, so the
 * receiver has to do its work within that time.
 */
#include "ProgramRunner.h"
#include "RunningProgram.h"
#include "tests/capture/TestWindow.h"
#include "tests/common/PulseAudioServer.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using orva::testing::PulseAudioServer;
using orva::testing::TestWindow;

// The program on this test's X display, sending what the settings say.
namespace {

// Compares channel by channel, bounds included, and ignores alpha: with the default tolerance an
// expected 220 accepts 196 to 244.
bool near(QRgb pixel, QRgb expected, int tolerance = 24)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance
           && std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

class ProgramCapture : public testing::Test
{
protected:
    void SetUp() override
    {
        connection = orva::sender::x11::XcbConnection::open(nullptr);
        ASSERT_TRUE(connection);
        port = freeLoopbackPort();
    }
    // Has to come before startProgram(): the settings object is destroyed on return, which writes
    // the value to the file the program will find.
    void store(const QString &key, const QVariant &value)
    {
        QSettings settings(runner.settingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
    }
    QProcessEnvironment environment() const
    {
        // The runner's environment has the display and platform removed; both go back in, or the
        // program could not see the windows the test opens.
        QProcessEnvironment env = runner.environment();
        env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }
    std::unique_ptr<RunningProgram> startProgram()
    {
        auto program = std::make_unique<RunningProgram>(environment(),
                                                        QStringList{"--lang", "ko", "--start", "--no-link",
                                                                    "--no-advertise", "--bind", "127.0.0.1", "--port",
                                                                    QString::number(port), "--quit-after", "8"});
        // Once this line is logged the port is open, so a receiver can connect straight away.
        // ASSERT_TRUE cannot be used in a function that returns a value.
        EXPECT_TRUE(program->waitForLog(QStringLiteral("listening on 127.0.0.1:%1").arg(port)))
            << program->log().toStdString();
        return program;
    }
    // The receiver's per-second lines and its summary, last.
    QList<QJsonObject> receive(const QStringList &options)
    {
        QProcess receiver;
        receiver.start(receiverPath(), QStringList{QStringLiteral("127.0.0.1:%1").arg(port), "--json"} + options);
        EXPECT_TRUE(receiver.waitForFinished(20000));
        EXPECT_EQ(receiver.exitCode(), 0) << receiver.readAllStandardError().toStdString();
        QList<QJsonObject> lines;
        // Without trimming, the final line break would give an empty last element, and last()
        // would no longer be the summary. No output at all gives one empty object, whose
        // videoFrames reads as 0.
        for (const QByteArray &line : receiver.readAllStandardOutput().trimmed().split('\n'))
            lines << QJsonDocument::fromJson(line).object();
        return lines;
    }

    std::unique_ptr<orva::sender::x11::XcbConnection> connection;
    ProgramRunner runner;
    quint16 port = 0;
};

} // namespace

TEST_F(ProgramCapture, RegionTargetSendsExactlyThatRectangle)
{
    // Four flat quadrants: what a lossy codec keeps, and any shift of the cut shows.
    QImage quadrants(320, 240, QImage::Format_RGB32);
    // Red stays in the top left; the loop paints over the rest. (200, 50) turns green, (50, 200)
    // blue and (200, 200) near white.
    quadrants.fill(qRgb(220, 40, 40));
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (x >= 160 || y >= 120)
                quadrants.setPixel(x, y,
                                   x >= 160 && y >= 120 ? qRgb(240, 240, 240)
                                   : x >= 160           ? qRgb(40, 200, 40)
                                                        : qRgb(40, 40, 220));
    // Right of where the program's own window opens, so it never covers the region.
    TestWindow window(*connection, QStringLiteral("quadrants"), quadrants, QPoint(900, 300));
    ASSERT_TRUE(window.waitUntilManaged());
    // The window manager may place the window elsewhere than asked, so the region is built from
    // the real position: a window at 902,328 gives "region:0:902,328,320,240".
    const QPoint at = window.positionOnRoot();
    store(QStringLiteral("target"), QStringLiteral("region:0:%1,%2,320,240").arg(at.x()).arg(at.y()));

    const auto program = startProgram();
    const QString saved = runner.environment().value("HOME") + "/region.png";
    const QList<QJsonObject> lines = receive({"--seconds", "2", "--save", saved});
    ASSERT_FALSE(lines.isEmpty());
    // Half of what two seconds give at 30 pictures a second, to allow for a slow start.
    EXPECT_GE(lines.last().value("videoFrames").toInt(), 30) << program->log().toStdString();

    const QImage frame(saved);
    ASSERT_EQ(frame.size(), QSize(320, 240));
    // Each corner pixel and each quadrant's middle.
    const struct
    {
        QPoint at;
        QRgb colour;
    } checks[] = {{{0, 0}, qRgb(220, 40, 40)},       {{319, 0}, qRgb(40, 200, 40)}, {{0, 239}, qRgb(40, 40, 220)},
                  {{319, 239}, qRgb(240, 240, 240)}, {{80, 60}, qRgb(220, 40, 40)}, {{240, 180}, qRgb(240, 240, 240)}};
    // The corners catch a cut that is off by a single pixel: shifted one to the right, (319, 0)
    // would show what lies beside the window instead of green.
    for (const auto &check : checks)
        EXPECT_TRUE(near(frame.pixel(check.at), check.colour))
            << check.at.x() << "," << check.at.y() << ": " << std::hex << frame.pixel(check.at);
}

TEST_F(ProgramCapture, ComputerSoundReachesTheReceiver)
{
    const QString reason = PulseAudioServer::unavailableReason();
    // An empty reason means the server can run. Otherwise the test is skipped, unless this machine
    // is required to have one.
    if (!reason.isEmpty()) {
        if (PulseAudioServer::isRequired())
            FAIL() << reason.toStdString();
        GTEST_SKIP() << reason.toStdString();
    }
    PulseAudioServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    store(QStringLiteral("audio"), true);

    const auto program = startProgram();
    ASSERT_TRUE(server.playTone(440, 0.5, 6, &error)) << error.toStdString();
    const QList<QJsonObject> lines = receive({"--audio", "--seconds", "3"});
    // Two per-second lines and the summary at least, so that lines.at(1) is a measured second and
    // not the summary.
    ASSERT_GE(lines.size(), 3);
    // The second second is well inside the tone.
    const QJsonObject audio = lines.at(1).value("audio").toObject();
    EXPECT_EQ(audio.value("sampleRate").toInt(), 48000);
    EXPECT_EQ(audio.value("channels").toInt(), 2);
    EXPECT_NEAR(audio.value("frequency").toDouble(), 440, 8) << program->log().toStdString();
    EXPECT_NEAR(audio.value("peak").toDouble(), 0.5, 0.05);
    EXPECT_GE(lines.last().value("videoFrames").toInt(), 30);
}

TEST_F(ProgramCapture, NoSoundServerStillSendsPicturesAndSaysWhy)
{
    QTemporaryDir nowhere;
    const QByteArray previous = qgetenv("PULSE_SERVER");
    // The folder exists but holds no such socket, so connecting fails. The program's environment
    // is copied from this process when it starts, so the variable is needed only until
    // startProgram() returns.
    qputenv("PULSE_SERVER", QByteArray("unix:") + nowhere.path().toLocal8Bit() + "/none");
    store(QStringLiteral("audio"), true);
    const auto program = startProgram();
    // A null value means the variable was not set, which differs from set but empty; each is put
    // back as it was.
    if (previous.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", previous);

    const QList<QJsonObject> lines = receive({"--seconds", "2"});
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_GE(lines.last().value("videoFrames").toInt(), 30);
    // The text is Korean because startProgram() passes "--lang ko"; it says that sending system
    // sound needs PulseAudio or PipeWire.
    EXPECT_TRUE(program->waitForLog(QString::fromUtf8("시스템 소리를 보내려면 PulseAudio 또는 PipeWire가 필요합니다")))
        << program->log().toStdString();
}
