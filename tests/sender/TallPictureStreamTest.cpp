/*
 * Sends a painted screen through a real SenderCore and reads it back over loopback with the
 * separate omt-receive program. The borders of the colour bands match the expected cut, so a few
 * pixels tell rows cut off at the bottom from a scaled picture. Settings go in before sending
 * starts, the picture is pushed after that, and the receiver saves the frame that is checked at
 * the end.
 */
#include "ScriptedCapture.h"

#include "sender/core/SenderCore.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// Colours need not survive encoding exactly, so each channel may be off by 24: a red of 231 still
// passes for 255, 230 does not.
bool near(QRgb pixel, QRgb expected, int tolerance = 24)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance
           && std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

} // namespace

// A region 4090 rows high, a height the format cannot carry, still reaches a receiver as a
// picture: the sending core, its pump and OMT sender, and the omt-receive tool decoding it.
TEST(TallPictureStream, ARegionOfARefusedHeightArrivesCutToOneTheCodecTakes)
{
    auto source = std::make_unique<ScriptedCapture>();
    // The core takes ownership of the capture; this pointer is valid only as long as the core
    // lives.
    ScriptedCapture *capture = source.get();
    SenderCore core(std::move(source));
    core.setNetwork(QHostAddress::LocalHost, 0, 0, false);
    SenderSettings settings;
    settings.target = targetFromString(QStringLiteral("region:0:0,0,1920,4090"));
    settings.fullHd = false;
    core.applySettings(settings);
    ASSERT_TRUE(core.startSending());

    // Red above, green down to row 4079, blue in the rows that are cut off.
    QImage screen(1920, 4200, QImage::Format_RGB32);
    QPainter painter(&screen);
    painter.fillRect(0, 0, 1920, 2000, QColor(255, 0, 0));
    painter.fillRect(0, 2000, 1920, 2080, QColor(0, 255, 0));
    painter.fillRect(0, 4080, 1920, 120, QColor(0, 0, 255));
    painter.end();
    capture->push(screen);

    QTemporaryDir folder;
    const QString saved = folder.filePath(QStringLiteral("frame.png"));
    QProcess receiver;
    receiver.start(QStringLiteral(ORVA_BIN_DIR "/omt-receive"),
                   {QStringLiteral("127.0.0.1:%1").arg(core.omtPort()), QStringLiteral("--frames"), QStringLiteral("3"),
                    QStringLiteral("--json"), QStringLiteral("--save"), saved});
    ASSERT_TRUE(receiver.waitForFinished(30000));
    EXPECT_EQ(receiver.exitCode(), 0) << receiver.readAllStandardError().toStdString();
    // The summary is the last line of output. Without trimmed(), the final line break would leave
    // an empty last element.
    const QByteArray summary = receiver.readAllStandardOutput().trimmed().split('\n').last();
    EXPECT_EQ(QJsonDocument::fromJson(summary).object().value(QStringLiteral("videoFrames")).toInt(), 3)
        << summary.toStdString();

    const QImage picture(saved);
    ASSERT_EQ(picture.size(), QSize(1920, 4080));
    EXPECT_TRUE(near(picture.pixel(960, 10), qRgb(255, 0, 0)));
    // Row 4075 is green only if rows were cut: squeezing 4090 rows into 4080 would put source row
    // 4085 here, which is blue.
    EXPECT_TRUE(near(picture.pixel(960, 4075), qRgb(0, 255, 0)));
    EXPECT_EQ(core.status().frameSize, QSize(1920, 4080));
    core.stopSending();
}
