/*
 * Pins down the bytes of the frame format and how the receive buffer takes a stream apart. The
 * build functions turn headers and payloads into frames, OmtReceiveBuffer collects appended bytes,
 * and nextFrame yields a frame only once it is complete. A false from nextFrame means either that
 * more bytes are needed or that the stream is broken, and only error() tells which. The last test
 * covers the packing of audio planes, which needs no stream.
 */
#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtReceiveBuffer.h"

#include "tests/omt/QtPrinters.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

using namespace vamu::omt;

namespace {

// Writes the 16 header bytes by hand and checks none of the values, so a test can announce a
// length that contradicts what follows. The timestamp fills bytes 2 to 9, which puts the metadata
// length at 10 and the data length at 12. The data length is signed, so -1 can be written too.
QByteArray rawHeader(quint8 version, quint8 type, quint16 metadataLength, qint32 dataLength)
{
    QByteArray bytes(16, '\0');
    bytes[0] = char(version);
    bytes[1] = char(type);
    qToLittleEndian<qint64>(12345, bytes.data() + 2);
    qToLittleEndian<quint16>(metadataLength, bytes.data() + 10);
    qToLittleEndian<qint32>(dataLength, bytes.data() + 12);
    return bytes;
}

// Stops at the first false, which also happens on a broken stream, so callers check the number of
// frames they got.
std::vector<OmtFrame> drain(OmtReceiveBuffer &buffer)
{
    std::vector<OmtFrame> frames;
    OmtFrame frame;
    while (buffer.nextFrame(frame))
        frames.push_back(frame);
    return frames;
}

} // namespace

TEST(OmtFrame, VideoFrameHasTheWireLayout)
{
    OmtVideoHeader header;
    header.width = 1920;
    header.height = 1080;
    header.frameRateN = 30000;
    header.frameRateD = 1001;
    header.aspectRatio = 1920.0f / 1080.0f;
    header.flags = OmtVideoFlagAlpha | OmtVideoFlagPreview;
    const QByteArray frame = buildVideoFrame(header, 0x0102030405060708, QByteArray("PAYLOAD"), QByteArray("md"));

    ASSERT_EQ(frame.size(), 16 + 32 + 7 + 2);
    EXPECT_EQ(quint8(frame[0]), 1);
    EXPECT_EQ(quint8(frame[1]), 2);
    // Each byte of the timestamp differs, so a wrong byte order or a shifted field shows up here.
    EXPECT_EQ(frame.mid(2, 8), QByteArray::fromHex("0807060504030201"));
    EXPECT_EQ(frame.mid(10, 2), QByteArray::fromHex("0200"));
    EXPECT_EQ(frame.mid(12, 4), QByteArray::fromHex("29000000")); // 32 + 7 + 2
    EXPECT_EQ(frame.mid(16, 4), QByteArray("VMX1"));
    // 1920 is 0x0780, stored low byte first; the height and both parts of the frame rate follow
    // the same way.
    EXPECT_EQ(frame.mid(20, 4), QByteArray::fromHex("80070000"));
    EXPECT_EQ(frame.mid(24, 4), QByteArray::fromHex("38040000"));
    EXPECT_EQ(frame.mid(28, 4), QByteArray::fromHex("30750000"));
    EXPECT_EQ(frame.mid(32, 4), QByteArray::fromHex("e9030000"));
    EXPECT_EQ(qFromLittleEndian<float>(frame.constData() + 36), 1920.0f / 1080.0f);
    // The two flags are combined into one 32-bit field, here 2 + 8 = 10.
    EXPECT_EQ(frame.mid(40, 4), QByteArray::fromHex("0a000000"));
    EXPECT_EQ(frame.mid(44, 4), QByteArray::fromHex("00000000"));
    // The payload starts at 16 + 32 = 48, and the per-frame metadata comes after it with no
    // separator. Only the metadata length in the header tells where one ends and the other begins.
    EXPECT_EQ(frame.mid(48), QByteArray("PAYLOADmd"));
}

TEST(OmtFrame, EveryKindComesBackFromTheReader)
{
    OmtVideoHeader video;
    video.width = 640;
    video.height = 360;
    video.frameRateN = 25;
    video.flags = OmtVideoFlagPreview;
    OmtAudioHeader audio;
    audio.sampleRate = 44100;
    audio.samplesPerChannel = 2;
    audio.channels = 3;
    // Binary 101 marks channels 0 and 2 of the three as present. Two planes of 2 samples at 4
    // bytes each make the 16 payload bytes appended below.
    audio.activeChannels = 5;

    OmtReceiveBuffer buffer;
    buffer.append(buildVideoFrame(video, 7, QByteArray("vmx"), QByteArray("per-frame")));
    buffer.append(buildAudioFrame(audio, 8, QByteArray(16, 'a')));
    // The letter outside ASCII shows that the text survives the way to bytes and back.
    buffer.append(buildMetadataFrame(QStringLiteral("<OMTInfo ü />"), 9));
    const std::vector<OmtFrame> frames = drain(buffer);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(buffer.error().isEmpty());

    EXPECT_EQ(frames[0].type, 2);
    EXPECT_EQ(frames[0].timestamp, 7);
    EXPECT_EQ(frames[0].video.width, 640);
    EXPECT_EQ(frames[0].video.height, 360);
    EXPECT_EQ(frames[0].video.frameRateN, 25);
    EXPECT_EQ(frames[0].video.flags, OmtVideoFlagPreview);
    EXPECT_EQ(frames[0].data, QByteArray("vmx"));
    EXPECT_EQ(frames[0].frameMetadata, QByteArray("per-frame"));
    EXPECT_EQ(frames[0].audio.sampleRate, 48000) << "the header a frame does not carry keeps its defaults";

    EXPECT_EQ(frames[1].type, 4);
    EXPECT_EQ(frames[1].audio.codec, kCodecFpa1);
    EXPECT_EQ(frames[1].audio.sampleRate, 44100);
    EXPECT_EQ(frames[1].audio.channels, 3);
    EXPECT_EQ(frames[1].audio.activeChannels, 5u);
    EXPECT_EQ(frames[1].data.size(), 16);
    EXPECT_EQ(frames[1].video.width, 0);
    EXPECT_FLOAT_EQ(frames[1].video.aspectRatio, 16.0f / 9.0f);

    EXPECT_EQ(frames[2].type, 1);
    // The text of a metadata frame travels as its data; the header's metadata length counts only
    // what is attached to a frame.
    EXPECT_EQ(frames[2].metadataLength, 0);
    EXPECT_EQ(metadataText(frames[2]), QStringLiteral("<OMTInfo ü />"));
}

TEST(OmtReceiveBuffer, TakesFramesSplitAcrossReadsAndMergedInOne)
{
    QByteArray stream = buildMetadataFrame(QStringLiteral("first"), 1)
                        + buildMetadataFrame(QStringLiteral("second"), 2);
    OmtReceiveBuffer bytewise;
    std::vector<QString> texts;
    OmtFrame frame;
    for (char byte : stream) {
        // One byte per call splits the headers as well as the texts, so the buffer has to resume
        // at any position.
        bytewise.append(&byte, 1);
        while (bytewise.nextFrame(frame))
            texts.push_back(metadataText(frame));
    }
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(bytewise.pendingBytes(), 0);

    // A frame and a half in one read, the rest later: the second is taken once complete.
    OmtReceiveBuffer merged;
    // The cut leaves the second frame three bytes short, with its header already complete.
    merged.append(stream.left(stream.size() - 3));
    ASSERT_TRUE(merged.nextFrame(frame));
    EXPECT_EQ(metadataText(frame), QStringLiteral("first"));
    EXPECT_FALSE(merged.nextFrame(frame));
    merged.append(stream.right(3));
    ASSERT_TRUE(merged.nextFrame(frame));
    EXPECT_EQ(metadataText(frame), QStringLiteral("second"));
    EXPECT_TRUE(merged.error().isEmpty());
}

TEST(OmtReceiveBuffer, BrokenHeadersFailTheStreamBeforeThePayloadArrives)
{
    struct Case
    {
        const char *what;
        QByteArray header;
        QString error;
    };
    // The lengths sit right at the limits: 31 and 23 are one below the 32-byte video and 24-byte
    // audio headers, and 10485761 is one above 10 * 1024 * 1024. In the last case 40 - 32 leaves 8
    // bytes after the video header, one too few for 9 bytes of metadata.
    const Case cases[] = {
        {"version 2", rawHeader(2, 1, 0, 0), QStringLiteral("unsupported OMT version 2")},
        {"type 3", rawHeader(1, 3, 0, 0), QStringLiteral("unsupported OMT frame type 3")},
        {"video shorter than its header", rawHeader(1, 2, 0, 31), QStringLiteral("invalid OMT frame length 31")},
        {"audio shorter than its header", rawHeader(1, 4, 0, 23), QStringLiteral("invalid OMT frame length 23")},
        {"negative length", rawHeader(1, 1, 0, -1), QStringLiteral("invalid OMT frame length -1")},
        {"over 10 MiB", rawHeader(1, 1, 0, 10485761), QStringLiteral("invalid OMT frame length 10485761")},
        {"metadata longer than the data", rawHeader(1, 2, 9, 40), QStringLiteral("invalid OMT frame length 40")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OmtReceiveBuffer buffer;
        OmtFrame frame;
        buffer.append(c.header.left(15));
        EXPECT_FALSE(buffer.nextFrame(frame));
        EXPECT_TRUE(buffer.error().isEmpty()) << "15 bytes are not yet a header";
        // This byte completes the header, and the error must come from it alone since no payload
        // is ever appended.
        buffer.append(c.header.right(1));
        EXPECT_FALSE(buffer.nextFrame(frame));
        EXPECT_EQ(buffer.error(), c.error);
        // Once broken, the stream stays broken even for a well-formed frame after it.
        buffer.append(buildMetadataFrame(QStringLiteral("late"), 0));
        EXPECT_FALSE(buffer.nextFrame(frame));
        EXPECT_EQ(buffer.error(), c.error);
    }
}

TEST(OmtReceiveBuffer, AcceptsFramesUpToTenMebibytes)
{
    // Longest metadata frame; and a video frame whose per-frame metadata fills it exactly.
    QByteArray big = rawHeader(1, 1, 0, 10485760);
    big.append(QByteArray(10485760, 'x'));
    // 32 bytes of video header plus 8 of metadata use up all 40, so the picture data is empty and
    // the frame is still valid.
    const QByteArray exact = rawHeader(1, 2, 8, 40) + QByteArray(32, '\0') + QByteArray(8, 'm');
    const QByteArray empty = rawHeader(1, 1, 0, 0);

    OmtReceiveBuffer buffer;
    buffer.append(big);
    buffer.append(exact);
    buffer.append(empty);
    const std::vector<OmtFrame> frames = drain(buffer);
    ASSERT_EQ(frames.size(), 3u) << buffer.error().toStdString();
    EXPECT_EQ(frames[0].data.size(), 10485760);
    EXPECT_TRUE(frames[1].data.isEmpty());
    EXPECT_EQ(frames[1].frameMetadata, QByteArray("mmmmmmmm"));
    EXPECT_TRUE(metadataText(frames[2]).isEmpty());
}

TEST(OmtAudioPacking, SilentPlanesAreLeftOut)
{
    // Forty channels of 4 samples lie one after another, so channel c starts at c * 4. Channels
    // not set below stay silent.
    std::vector<float> planes(40 * 4, 0.0f);
    planes[0 * 4 + 1] = 0.5f;  // channel 0
    planes[2 * 4 + 3] = -1.0f; // channel 2
    planes[31 * 4] = 0.25f;    // channel 31, the last one packed
    planes[35 * 4] = 1.0f;     // channel 35, beyond what a frame carries

    const PackedAudio two = packAudioPlanes(planes.data(), 2, 4);
    EXPECT_EQ(two.activeChannels, 1u);
    // Channel 1 is all zeros, so only the 4 floats of channel 0 are packed, 16 bytes in all.
    EXPECT_EQ(two.payload, QByteArray(reinterpret_cast<const char *>(planes.data()), 16));

    const PackedAudio forty = packAudioPlanes(planes.data(), 40, 4);
    // The mask has 32 bits, one per channel, so channel 35 has no place in it and its plane is
    // dropped although it is not silent.
    EXPECT_EQ(forty.activeChannels, (1u << 0) | (1u << 2) | (1u << 31));
    ASSERT_EQ(forty.payload.size(), 3 * 16);
    // Packed planes close up in channel order: channel 2, which starts at float 8, becomes the
    // second plane and channel 31 the third. A reader needs the mask to put them back in place.
    EXPECT_EQ(forty.payload.mid(16, 16), QByteArray(reinterpret_cast<const char *>(planes.data() + 8), 16));
    EXPECT_EQ(forty.payload.mid(32, 16), QByteArray(reinterpret_cast<const char *>(planes.data() + 31 * 4), 16));

    // Starting at float 16 makes channels 4 and 5 the two planes, both zero.
    const PackedAudio silence = packAudioPlanes(planes.data() + 4 * 4, 2, 4);
    EXPECT_EQ(silence.activeChannels, 0u);
    EXPECT_TRUE(silence.payload.isEmpty());
    // A null pointer or a sample count of zero gives the same result as silence instead of being
    // read from.
    EXPECT_EQ(packAudioPlanes(nullptr, 2, 4).activeChannels, 0u);
    EXPECT_TRUE(packAudioPlanes(planes.data(), 2, 0).payload.isEmpty());
}
