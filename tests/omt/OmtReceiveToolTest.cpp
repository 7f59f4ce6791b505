/*
 * Runs the omt-receive program as a child process and checks its exit code, JSON lines, standard
 * error and saved pictures. The fixture keeps a sender on loopback in the test process, and run()
 * calls a feed callback between short waits, so frames are sent while the tool is reading.
 * ScriptedSender takes the sender's place where a test must choose the exact bytes on the wire.
 * One thread both feeds and waits, so a callback has to return quickly and Qt events are processed
 * by hand.
 */
#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtSender.h"

#include "tests/omt/QtPrinters.h"
#include "tests/omt/TestPictures.h"
#include "tests/common/OmtTestReceiver.h"
#include "OrvaVersion.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace vamu::omt;

namespace {

struct ToolRun
{
    // Stays -1 when run() has to kill the tool and is set to -1 after a crash, so neither looks
    // like one of the codes 0 to 3 the tests expect.
    int exitCode = -1;
    // One entry for each non-empty output line. A line that is not a JSON object becomes an empty
    // object, so it still counts in lines.size().
    std::vector<QJsonObject> lines;
    QByteArray output;
    QString errors;

    // Without output this is an empty object, whose lookups give 0 or an empty string, so a check
    // on it fails instead of crashing.
    QJsonObject summary() const { return lines.empty() ? QJsonObject() : lines.back(); }
};

// Peak signal-to-noise ratio in dB over red, green and blue together. Both pictures must have the
// same size, so callers compare sizes first. A mean squared error of 65 gives about 30 dB.
double psnr(const QImage &a, const QImage &b)
{
    double squaredError = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                squaredError += d * d;
        }
    }
    const double mse = squaredError / (double(a.width()) * a.height() * 3);
    // Equal pictures have an error of 0, which cannot be divided by; 99 is a finite score above
    // the limits used here.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Every 8 x 8 block of the picture averaged into one pixel.
QImage blockAverages(const QImage &picture)
{
    // Rows and columns past a multiple of 8 are left out; 640 x 360 divides evenly into 80 x 45.
    QImage small(picture.width() / 8, picture.height() / 8, QImage::Format_RGB32);
    for (int by = 0; by < small.height(); ++by) {
        for (int bx = 0; bx < small.width(); ++bx) {
            int r = 0, g = 0, b = 0;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const QRgb p = picture.pixel(bx * 8 + x, by * 8 + y);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            }
            // Adding 32, half of the 64 pixels, rounds to the nearest value: a sum of 6496 is
            // 101.5 per pixel and gives 102.
            small.setPixel(bx, by, qRgb((r + 32) / 64, (g + 32) / 64, (b + 32) / 64));
        }
    }
    return small;
}

class OmtReceiveToolTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests use the port and the
    // directory without checking them again.
    void SetUp() override
    {
        const OmtSenderConfig config = loopbackSenderConfig(QStringLiteral("Tool"));
        QString error;
        ASSERT_TRUE(sender.start(config, &error)) << error.toStdString();
        ASSERT_TRUE(dir.isValid());
    }

    QString source() const { return QStringLiteral("127.0.0.1:%1").arg(sender.port()); }

    // Runs the tool, calling feed() every 20 ms while it runs.
    ToolRun run(const QStringList &arguments, const std::function<void()> &feed = {})
    {
        QProcess process;
        process.start(QStringLiteral(ORVA_BIN_DIR "/omt-receive"), arguments);
        EXPECT_TRUE(process.waitForStarted(5000));
        QDeadlineTimer deadline(20000);
        // waitForFinished() is also the pause between two feeds. It does not run this thread's
        // event loop, so without processEvents() a server living here, such as the one in
        // ScriptedSender, would not notice its connection.
        while (!process.waitForFinished(20) && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            if (feed)
                feed();
        }
        ToolRun result;
        // The loop also ends when the deadline passes, so the process state decides whether the
        // tool finished by itself.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "omt-receive did not finish";
            return result;
        }
        // exitCode() is not valid after a crash.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.errors = QString::fromUtf8(process.readAllStandardError());
        result.output = process.readAllStandardOutput();
        // The output ends in a newline, so split() yields an empty last piece; kept, it would
        // become the summary.
        for (const QByteArray &line : result.output.split('\n')) {
            if (!line.isEmpty())
                result.lines.push_back(QJsonDocument::fromJson(line).object());
        }
        return result;
    }

    OmtSender sender;
    QTemporaryDir dir;
};

} // namespace

TEST_F(OmtReceiveToolTest, SavesThePictureThatWasSentAndRoundTripsTheTally)
{
    const QImage picture = testPicture(640, 360);
    const QString path = dir.filePath(QStringLiteral("full.png"));
    qint64 stamp = 0;
    // The first feeds run before the tool has subscribed. Those pictures reach nobody and the
    // result of sendVideo() is ignored; feeding goes on until the tool has its five frames and
    // exits.
    const ToolRun result = run(
        {source(), QStringLiteral("--frames"), QStringLiteral("5"), QStringLiteral("--quality"), QStringLiteral("High"),
         QStringLiteral("--tally"), QStringLiteral("0,1"), QStringLiteral("--save"), path, QStringLiteral("--json")},
        [&] { sender.sendVideo(picture.constBits(), int(picture.bytesPerLine()), 640, 360, false, 60, 1, ++stamp); });
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    const QJsonObject summary = result.summary();
    EXPECT_EQ(summary.value(QStringLiteral("videoFrames")).toInt(), 5);
    EXPECT_EQ(summary.value(QStringLiteral("info")).toString(),
              QStringLiteral(R"(<OMTInfo ProductName="ORVA Riradi Dezuro" Manufacturer="ORVA" Version="%1" />)")
                  .arg(QLatin1String(orva::kVersion)));
    // The receiver said "on program"; the sender's combined tally came back saying so.
    EXPECT_EQ(summary.value(QStringLiteral("tally")).toString(), tallyText({false, true}));

    // A missing or unreadable file loads as a null image, which the size check stops before psnr()
    // reads pixels.
    const QImage saved(path);
    ASSERT_EQ(saved.size(), picture.size());
    // The picture went through the encoder, so the error is bounded instead of asking for equal
    // pixels: 35 dB is a mean squared error of about 20.6.
    EXPECT_GT(psnr(picture, saved), 35.0);
    EXPECT_TRUE(waitUntil([&] { return sender.connectionCount() == 0 && sender.tally() == OmtTally{}; }))
        << "the tally clears when that receiver leaves";
}

TEST_F(OmtReceiveToolTest, PreviewFramesDecodeAtAnEighth)
{
    const QImage picture = testPicture(640, 360);
    const QString path = dir.filePath(QStringLiteral("preview.png"));
    const ToolRun result = run({source(), QStringLiteral("--preview"), QStringLiteral("--frames"), QStringLiteral("3"),
                                QStringLiteral("--save"), path, QStringLiteral("--json")},
                               [&] {
                                   sender.sendVideo(picture.constBits(), int(picture.bytesPerLine()), 640, 360, false,
                                                    60, 1, -1);
                               });
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    // The picture's details are on the line before the summary. With fewer than two lines the
    // unsigned size() - 2 would wrap round to a huge index.
    ASSERT_GE(result.lines.size(), 2u);
    const QJsonObject video = result.lines[result.lines.size() - 2].value(QStringLiteral("video")).toObject();
    EXPECT_TRUE(video.value(QStringLiteral("preview")).toBool());
    const QImage saved(path);
    ASSERT_EQ(saved.size(), QSize(80, 45));
    // The preview has one pixel for each 8 x 8 block, so it is compared with the block averages,
    // not with the full picture.
    EXPECT_GT(psnr(blockAverages(picture), saved), 30.0);
}

TEST_F(OmtReceiveToolTest, ReportsSound)
{
    // Planar layout: 480 samples of the first channel, then 480 of the second.
    std::vector<float> block(2 * 480);
    for (int i = 0; i < 480; ++i) {
        block[size_t(i)] = 0.5f * std::sin(float(i) * 0.1f);
        // Every odd sample is -0.75, while the first channel stays within 0.5. The expected peak
        // of 0.75 therefore needs the absolute value and a look at both channels.
        block[size_t(480 + i)] = -0.75f * float(i % 2);
    }
    const ToolRun result = run({source(), QStringLiteral("--no-video"), QStringLiteral("--audio"),
                                QStringLiteral("--frames"), QStringLiteral("4"), QStringLiteral("--json")},
                               [&] { sender.sendAudio(block.data(), 2, 480, 48000, -1); });
    ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(result.summary().value(QStringLiteral("audioFrames")).toInt(), 4);
    ASSERT_GE(result.lines.size(), 2u);
    const QJsonObject audio = result.lines[result.lines.size() - 2].value(QStringLiteral("audio")).toObject();
    EXPECT_EQ(audio.value(QStringLiteral("sampleRate")).toInt(), 48000);
    EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 2);
    EXPECT_DOUBLE_EQ(audio.value(QStringLiteral("peak")).toDouble(), 0.75);
}

TEST_F(OmtReceiveToolTest, FailsWhenItCannotConnectOrNothingArrives)
{
    // A port bound but never listened on refuses every connection, and, held for the whole
    // run, cannot be taken by a listener of another test meanwhile.
    QTcpSocket refusing;
    ASSERT_TRUE(refusing.bind(QHostAddress::LocalHost, 0));
    const quint16 unusedPort = refusing.localPort();
    ToolRun result = run(
        {QStringLiteral("127.0.0.1:%1").arg(unusedPort), QStringLiteral("--seconds"), QStringLiteral("2")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains(QStringLiteral("cannot connect"))) << result.errors.toStdString();

    // No feed is passed, so the tool connects but gets no picture; the sender's greeting does not
    // count as something arriving.
    result = run({source(), QStringLiteral("--seconds"), QStringLiteral("0.5"), QStringLiteral("--json")});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.summary().value(QStringLiteral("error")).toString(), QStringLiteral("nothing arrived"));

    result = run({source(), QStringLiteral("--frames"), QStringLiteral("0")});
    EXPECT_EQ(result.exitCode, 2);
}

namespace {

// A sender that says whatever the test wants, to the first receiver that connects.
class ScriptedSender
{
public:
    explicit ScriptedSender(QByteArray script)
        : m_script(std::move(script))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString source() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    // Called again and again by run(). The first call that finds a connection queues the whole
    // script, and later calls do nothing because m_socket is set. The bytes leave as run()
    // processes events, which matters for a script of 1 MiB.
    void feed()
    {
        if (!m_socket && m_server.hasPendingConnections()) {
            m_socket.reset(m_server.nextPendingConnection());
            m_socket->write(m_script);
        }
    }

private:
    QTcpServer m_server;
    // The socket is a child of m_server. Declared after it, the socket is destroyed first and
    // leaves its parent, so it is not deleted twice.
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_script;
};

} // namespace

TEST_F(OmtReceiveToolTest, ShowsTheSendersInfoOnceEscapedAndCut)
{
    // Printed as they are, the escape character would control the terminal and the line feed would
    // start a forged line. The version of 1 MiB makes the text far too long to show whole.
    const QByteArray info = "<OMTInfo ProductName=\"\x1b[2J\nFAKE LINE\" Version=\"" + QByteArray(1024 * 1024, 'v')
                            + "\" />";
    ScriptedSender fake(buildMetadataFrame(info, 0));
    const ToolRun result = run({fake.source(), QStringLiteral("--no-video"), QStringLiteral("--seconds"),
                                QStringLiteral("2.5")},
                               [&] { fake.feed(); });
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(result.output.count("info "), 1) << result.output.left(2000).toStdString();
    EXPECT_FALSE(result.output.contains('\x1b'));
    EXPECT_FALSE(result.output.contains("\nFAKE LINE"));
    EXPECT_TRUE(result.output.contains("ProductName=\"\\u001b[2J\\u000aFAKE LINE\""))
        << result.output.left(2000).toStdString();
    // The count is taken before escaping and cutting: 1048576 for the version plus 51 for the text
    // around it.
    EXPECT_TRUE(result.output.contains("... (1048627 characters)")) << result.output.left(2000).toStdString();
    EXPECT_LT(result.output.size(), 4096);
}

TEST_F(OmtReceiveToolTest, RefusesAudioThatCannotBeSound)
{
    const struct
    {
        qint32 sampleRate;
        qint32 channels;
        qint32 samplesPerChannel;
        const char *reason;
    } cases[] = {
        {-1, 2, 480, "invalid audio sample rate -1 Hz"},
        {48000, 1 << 30, 480, "invalid audio channel count 1073741824"},
        {48000, 0, 480, "invalid audio channel count 0"},
        {48000, 2, 0, "invalid audio block of 0 samples per channel"},
        {48000, 1, 4, "invalid audio block of 4 samples per channel for 64 bytes"},
    };
    // A ScriptedSender serves one connection only, so each case makes its own.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        OmtAudioHeader header;
        header.sampleRate = c.sampleRate;
        header.channels = c.channels;
        header.samplesPerChannel = c.samplesPerChannel;
        // Bit 0 marks the first channel as the only one with data. In the last case 4 samples of 4
        // bytes need 16 bytes, not the 64 that are sent.
        header.activeChannels = 1;
        ScriptedSender fake(buildAudioFrame(header, 0, QByteArray(64, '\0')));
        const ToolRun result = run({fake.source(), QStringLiteral("--no-video"), QStringLiteral("--audio"),
                                    QStringLiteral("--seconds"), QStringLiteral("3")},
                                   [&] { fake.feed(); });
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.errors.contains(QLatin1String(c.reason))) << result.errors.toStdString();
    }
}
