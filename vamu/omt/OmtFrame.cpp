/*
 * Turns headers and payloads into the byte layout of OMT frames and reads the common header back.
 * The builders work out the total size first, reserve it, then append the frame header, any header
 * of the type, the payload and last the metadata, with numbers in little-endian order. A video
 * frame can instead be completed in place: the payload already lies at kVideoPayloadOffset,
 * writeVideoFrameHeaders() fills the space before it and setFrameTimestamp() restamps it. The
 * order of the put() calls is the wire layout, so it must agree with the offsets used for reading.
 */
#include "vamu/omt/OmtFrame.h"

#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace vamu::omt {

namespace {

// Appends little-endian fields to a byte array that was reserved at its final size, so no
// append reallocates.
class FieldWriter
{
public:
    explicit FieldWriter(QByteArray &out)
        : m_out(out)
    {
    }

    template <typename T>
    void put(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        m_out.append(bytes, sizeof(T));
    }
    // Sends the bit pattern of the float as an integer, so it gets the same byte order as the
    // other fields: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
    void putFloat(float value)
    {
        quint32 bits;
        std::memcpy(&bits, &value, sizeof bits);
        put(bits);
    }

private:
    QByteArray &m_out;
};

// The fields take 1 + 1 + 8 + 2 + 4 = 16 bytes, which puts the timestamp at offset 2,
// metadataLength at 10 and dataLength at 12. Moving a field here means changing readFrameHeader()
// and setFrameTimestamp() as well.
void writeFrameHeader(FieldWriter &w, OmtFrameType type, qint64 timestamp, quint16 metadataLength, qint32 dataLength)
{
    w.put(kFrameVersion);
    w.put(quint8(type));
    w.put(timestamp);
    w.put(metadataLength);
    w.put(dataLength);
}

} // namespace

QByteArray buildMetadataFrame(const QByteArray &utf8Text, qint64 timestamp)
{
    QByteArray frame;
    frame.reserve(kFrameHeaderSize + utf8Text.size());
    FieldWriter w(frame);
    // The text is the payload itself, so metadataLength, which counts metadata attached behind a
    // payload, stays 0.
    writeFrameHeader(w, OmtFrameType::Metadata, timestamp, 0, qint32(utf8Text.size()));
    frame.append(utf8Text);
    return frame;
}

QByteArray buildMetadataFrame(const QString &text, qint64 timestamp)
{
    return buildMetadataFrame(text.toUtf8(), timestamp);
}

namespace {

void putVideoHeaders(FieldWriter &w, const OmtVideoHeader &header, qint64 timestamp, quint16 metadataLength,
                     qint32 dataLength)
{
    writeFrameHeader(w, OmtFrameType::Video, timestamp, metadataLength, dataLength);
    w.put(header.codec);
    w.put(header.width);
    w.put(header.height);
    w.put(header.frameRateN);
    w.put(header.frameRateD);
    w.putFloat(header.aspectRatio);
    w.put(header.flags);
    w.put(header.colorSpace);
}

} // namespace

QByteArray buildVideoFrame(const OmtVideoHeader &header, qint64 timestamp, const char *payload, qsizetype payloadSize,
                           const QByteArray &frameMetadata)
{
    // Attached metadata counts towards dataLength too: 1000 payload bytes and 10 of metadata give
    // 32 + 1000 + 10 = 1042. Its own length travels in 16 bits, so frameMetadata must stay below
    // 65536 bytes.
    const qsizetype dataLength = kVideoHeaderSize + payloadSize + frameMetadata.size();
    QByteArray frame;
    frame.reserve(kFrameHeaderSize + dataLength);
    FieldWriter w(frame);
    putVideoHeaders(w, header, timestamp, quint16(frameMetadata.size()), qint32(dataLength));
    frame.append(payload, payloadSize);
    frame.append(frameMetadata);
    return frame;
}

void writeVideoFrameHeaders(char *frame, const OmtVideoHeader &header, qint64 timestamp, qsizetype payloadSize)
{
    QByteArray headers;
    headers.reserve(kVideoPayloadOffset);
    FieldWriter w(headers);
    putVideoHeaders(w, header, timestamp, 0, qint32(kVideoHeaderSize + payloadSize));
    // Overwrites exactly the first 48 bytes; the payload from byte 48 on is left as it is.
    std::memcpy(frame, headers.constData(), kVideoPayloadOffset);
}

void setFrameTimestamp(char *frame, qint64 timestamp)
{
    qToLittleEndian(timestamp, frame + 2);
}

QByteArray buildVideoFrame(const OmtVideoHeader &header, qint64 timestamp, const QByteArray &payload,
                           const QByteArray &frameMetadata)
{
    return buildVideoFrame(header, timestamp, payload.constData(), payload.size(), frameMetadata);
}

QByteArray buildAudioFrame(const OmtAudioHeader &header, qint64 timestamp, const QByteArray &payload,
                           const QByteArray &frameMetadata)
{
    const qsizetype dataLength = kAudioHeaderSize + payload.size() + frameMetadata.size();
    QByteArray frame;
    frame.reserve(kFrameHeaderSize + dataLength);
    FieldWriter w(frame);
    writeFrameHeader(w, OmtFrameType::Audio, timestamp, quint16(frameMetadata.size()), qint32(dataLength));
    w.put(header.codec);
    w.put(header.sampleRate);
    w.put(header.samplesPerChannel);
    w.put(header.channels);
    w.put(header.activeChannels);
    w.put(header.reserved);
    frame.append(payload);
    frame.append(frameMetadata);
    return frame;
}

// Samples go out as they lie in memory, which is the wire's byte order only on little-endian hosts.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "audio planes are copied without byte swapping");

PackedAudio packAudioPlanes(const float *planes, int channels, int samplesPerChannel)
{
    PackedAudio packed;
    if (!planes || channels <= 0 || samplesPerChannel <= 0)
        return packed;
    const qsizetype planeBytes = qsizetype(samplesPerChannel) * qsizetype(sizeof(float));
    packed.payload.reserve(qsizetype(channels) * planeBytes);
    // activeChannels has 32 bits, and shifting 1u by 32 or more would be undefined.
    const int packedChannels = std::min(channels, kMaxAudioChannels);
    for (int channel = 0; channel < packedChannels; ++channel) {
        const char *plane = reinterpret_cast<const char *>(planes + qsizetype(channel) * samplesPerChannel);
        // Looks at bytes, not at float values, so a plane of -0.0f is still sent because its sign
        // bits are set.
        const bool silent = std::all_of(plane, plane + planeBytes, [](char byte) { return byte == 0; });
        if (silent)
            continue;
        packed.payload.append(plane, planeBytes);
        // With four channels of which the second is silent, the payload holds planes 0, 2 and 3
        // back to back and the mask is 1 + 4 + 8 = 13, which tells the receiver where each plane
        // belongs.
        packed.activeChannels |= 1u << channel;
    }
    return packed;
}

// Decodes without judging: the version, type and lengths can hold any value, even a negative
// dataLength, until the caller has checked them.
OmtFrameHeader readFrameHeader(const char *bytes)
{
    OmtFrameHeader header;
    header.version = quint8(bytes[0]);
    header.type = quint8(bytes[1]);
    header.timestamp = qFromLittleEndian<qint64>(bytes + 2);
    header.metadataLength = qFromLittleEndian<quint16>(bytes + 10);
    header.dataLength = qFromLittleEndian<qint32>(bytes + 12);
    return header;
}

} // namespace vamu::omt
