/*
 * Gathers received bytes in one array and cuts complete frames off its front. append() adds at the
 * end, while nextFrame() moves m_readPosition forward instead of shifting the rest after each
 * frame; the space of taken frames is reclaimed later. Callers append what arrived and then call
 * nextFrame() until it returns false. The first header that fails a check fills m_error, and from
 * then on both methods do nothing.
 */
#include "vamu/omt/OmtReceiveBuffer.h"

#include <QtEndian>

namespace vamu::omt {

namespace {

// An emptied buffer keeps its allocation up to this size for the next frames; one large
// frame must not pin its size for the rest of the connection.
constexpr qsizetype kKeptCapacity = 256 * 1024;

// Size of the header that follows the common one. Metadata frames have none, so 0 is a valid
// answer and -1 marks an unknown type.
int extendedHeaderSize(quint8 type)
{
    switch (OmtFrameType(type)) {
    case OmtFrameType::Video:
        return kVideoHeaderSize;
    case OmtFrameType::Audio:
        return kAudioHeaderSize;
    case OmtFrameType::Metadata:
        return 0;
    }
    return -1;
}

OmtVideoHeader readVideoHeader(const char *p)
{
    OmtVideoHeader h;
    h.codec = qFromLittleEndian<quint32>(p);
    h.width = qFromLittleEndian<qint32>(p + 4);
    h.height = qFromLittleEndian<qint32>(p + 8);
    h.frameRateN = qFromLittleEndian<qint32>(p + 12);
    h.frameRateD = qFromLittleEndian<qint32>(p + 16);
    h.aspectRatio = qFromLittleEndian<float>(p + 20);
    h.flags = qFromLittleEndian<qint32>(p + 24);
    h.colorSpace = qFromLittleEndian<qint32>(p + 28);
    return h;
}

OmtAudioHeader readAudioHeader(const char *p)
{
    OmtAudioHeader h;
    h.codec = qFromLittleEndian<quint32>(p);
    h.sampleRate = qFromLittleEndian<qint32>(p + 4);
    h.samplesPerChannel = qFromLittleEndian<qint32>(p + 8);
    h.channels = qFromLittleEndian<qint32>(p + 12);
    h.activeChannels = qFromLittleEndian<quint32>(p + 16);
    h.reserved = qFromLittleEndian<qint32>(p + 20);
    return h;
}

} // namespace

void OmtReceiveBuffer::append(const QByteArray &bytes)
{
    append(bytes.constData(), bytes.size());
}

void OmtReceiveBuffer::append(const char *bytes, qsizetype size)
{
    // Nothing more comes out of a broken stream, so nothing more is kept for it either.
    if (!m_error.isEmpty())
        return;
    // Shifts the unread bytes to the front only once at least about half of the array has been
    // read, so the bytes moved stay in proportion to those taken. With 300 of 1000 bytes read
    // nothing moves; with 600 read the remaining 400 do.
    if (m_readPosition > 0 && m_readPosition >= m_bytes.size() / 2) {
        m_bytes.remove(0, m_readPosition);
        m_readPosition = 0;
        // Gives back the room of an earlier large frame, but only if the unread and new bytes
        // together fit the kept size; otherwise the array would have to grow again at once.
        if (m_bytes.capacity() > kKeptCapacity && m_bytes.size() + size <= kKeptCapacity)
            m_bytes.squeeze();
    }
    m_bytes.append(bytes, size);
}

bool OmtReceiveBuffer::nextFrame(OmtFrame &frame)
{
    if (!m_error.isEmpty())
        return false;
    if (pendingBytes() < kFrameHeaderSize)
        return false;

    const char *start = m_bytes.constData() + m_readPosition;
    const OmtFrameHeader header = readFrameHeader(start);
    if (header.version != kFrameVersion) {
        m_error = QStringLiteral("unsupported OMT version %1").arg(header.version);
        return false;
    }
    const int extended = extendedHeaderSize(header.type);
    if (extended < 0) {
        m_error = QStringLiteral("unsupported OMT frame type %1").arg(header.type);
        return false;
    }
    // Checked before the payload arrives, so a bogus length never makes us buffer towards it.
    if (header.dataLength < extended || header.dataLength > kMaxFrameDataLength
        || qint32(header.metadataLength) > header.dataLength - extended) {
        m_error = QStringLiteral("invalid OMT frame length %1").arg(header.dataLength);
        return false;
    }
    if (header.dataLength > m_maxDataLength) {
        m_error =
            QStringLiteral("OMT frame of %1 bytes exceeds the limit of %2").arg(header.dataLength).arg(m_maxDataLength);
        return false;
    }
    // Nothing is consumed while the payload is incomplete, so the next call reads and checks the
    // same header again.
    if (pendingBytes() < kFrameHeaderSize + qsizetype(header.dataLength))
        return false;

    frame = OmtFrame();
    frame.version = header.version;
    frame.type = header.type;
    frame.timestamp = header.timestamp;
    frame.metadataLength = header.metadataLength;
    frame.dataLength = header.dataLength;
    const char *extendedStart = start + kFrameHeaderSize;
    if (OmtFrameType(header.type) == OmtFrameType::Video)
        frame.video = readVideoHeader(extendedStart);
    else if (OmtFrameType(header.type) == OmtFrameType::Audio)
        frame.audio = readAudioHeader(extendedStart);
    // For a video frame with dataLength 1042 and metadataLength 10 this is 1042 - 10 - 32 = 1000
    // bytes, with the metadata in the 10 bytes after them. The length check above keeps the result
    // from going below zero, which QByteArray would take as a request to search for a terminating
    // zero.
    const qsizetype payloadSize = header.dataLength - header.metadataLength - extended;
    const char *payload = extendedStart + extended;
    // Makes a deep copy, since the frame outlives the buffer contents that start points into.
    frame.data = QByteArray(payload, payloadSize);
    if (header.metadataLength > 0)
        frame.frameMetadata = QByteArray(payload + payloadSize, header.metadataLength);

    m_readPosition += kFrameHeaderSize + header.dataLength;
    // With everything read there is nothing to shift, so the array is emptied right here.
    if (m_readPosition == m_bytes.size()) {
        if (m_bytes.capacity() > kKeptCapacity)
            m_bytes = QByteArray();
        else
            m_bytes.resize(0); // keeps the allocation for the next frames
        m_readPosition = 0;
    }
    return true;
}

} // namespace vamu::omt
