#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>

namespace vamu::omt {

// Every frame starts with this many bytes; dataLength counts what follows them.
inline constexpr int kFrameHeaderSize = 16;
inline constexpr int kVideoHeaderSize = 32;
inline constexpr int kAudioHeaderSize = 24;
// Largest dataLength either side accepts; bounds what one frame can make a peer buffer.
inline constexpr qint32 kMaxFrameDataLength = 10 * 1024 * 1024;
inline constexpr quint8 kFrameVersion = 1;
inline constexpr int kMaxAudioChannels = 32;

enum class OmtFrameType : quint8 {
    Metadata = 1,
    Video = 2,
    Audio = 4,
};

enum OmtVideoFlags : qint32 {
    OmtVideoFlagNone = 0,
    OmtVideoFlagAlpha = 2,
    OmtVideoFlagPreview = 8,
};

constexpr quint32 fourCC(char a, char b, char c, char d)
{
    return quint32(quint8(a)) | quint32(quint8(b)) << 8 | quint32(quint8(c)) << 16 | quint32(quint8(d)) << 24;
}

inline constexpr quint32 kCodecVmx1 = fourCC('V', 'M', 'X', '1');
inline constexpr quint32 kCodecFpa1 = fourCC('F', 'P', 'A', '1');

struct OmtFrameHeader
{
    quint8 version = kFrameVersion;
    quint8 type = 0;
    qint64 timestamp = 0;
    quint16 metadataLength = 0;
    qint32 dataLength = 0;
};

struct OmtVideoHeader
{
    quint32 codec = kCodecVmx1;
    qint32 width = 0;
    qint32 height = 0;
    qint32 frameRateN = 60;
    qint32 frameRateD = 1;
    float aspectRatio = 16.0f / 9.0f;
    qint32 flags = OmtVideoFlagNone;
    qint32 colorSpace = 0;
};

struct OmtAudioHeader
{
    quint32 codec = kCodecFpa1;
    qint32 sampleRate = 48000;
    qint32 samplesPerChannel = 0;
    qint32 channels = 0;
    quint32 activeChannels = 0;
    qint32 reserved = 0;
};

// One frame as the reader hands it out; the header a frame type does not carry keeps its
// defaults.
struct OmtFrame
{
    quint8 version = kFrameVersion;
    quint8 type = 0;
    qint64 timestamp = 0;
    quint16 metadataLength = 0;
    qint32 dataLength = 0;
    OmtVideoHeader video;
    OmtAudioHeader audio;
    QByteArray data;
    QByteArray frameMetadata;
};

struct PackedAudio
{
    QByteArray payload;
    quint32 activeChannels = 0;
};

QByteArray buildMetadataFrame(const QByteArray &utf8Text, qint64 timestamp);
QByteArray buildMetadataFrame(const QString &text, qint64 timestamp);
QByteArray buildVideoFrame(const OmtVideoHeader &header, qint64 timestamp, const QByteArray &payload,
                           const QByteArray &frameMetadata = {});
// Payload given as a pointer so a prefix of a larger buffer can be framed without a copy of it.
QByteArray buildVideoFrame(const OmtVideoHeader &header, qint64 timestamp, const char *payload, qsizetype payloadSize,
                           const QByteArray &frameMetadata = {});
// Where a video frame's payload starts: after the frame header and the video header.
inline constexpr int kVideoPayloadOffset = kFrameHeaderSize + kVideoHeaderSize;
// Writes both headers of a video frame without metadata into the first kVideoPayloadOffset
// bytes of `frame`, for a payload already in place behind them.
void writeVideoFrameHeaders(char *frame, const OmtVideoHeader &header, qint64 timestamp, qsizetype payloadSize);
// Stamps a built frame anew.
void setFrameTimestamp(char *frame, qint64 timestamp);
QByteArray buildAudioFrame(const OmtAudioHeader &header, qint64 timestamp, const QByteArray &payload,
                           const QByteArray &frameMetadata = {});

// Planes that are entirely zero bytes are left out (their bit stays clear), so silence costs
// nothing on the wire. At most the first 32 channels are packed.
PackedAudio packAudioPlanes(const float *planes, int channels, int samplesPerChannel);

// Frame header fields read straight from bytes; the caller guarantees 16 readable bytes.
OmtFrameHeader readFrameHeader(const char *bytes);

} // namespace vamu::omt
