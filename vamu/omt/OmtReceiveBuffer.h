#pragma once

#include "vamu/omt/OmtFrame.h"

#include <QByteArray>
#include <QString>

namespace vamu::omt {

// Collects the bytes of one connection and cuts them into frames. A stream that broke the
// framing once stays broken: after an error no further frame comes out.
class OmtReceiveBuffer
{
public:
    // Frames announcing more than this many bytes after their header break the stream. A
    // sender lowers it: receivers only ever send it a few short texts.
    void setMaxDataLength(qint32 bytes) { m_maxDataLength = bytes; }

    void append(const QByteArray &bytes);
    void append(const char *bytes, qsizetype size);

    // True when a complete frame was taken into frame. False means either "wait for more"
    // or a broken stream; error() tells them apart.
    bool nextFrame(OmtFrame &frame);

    QString error() const { return m_error; }
    bool hasError() const { return !m_error.isEmpty(); }
    // Bytes received but not yet taken as frames.
    qsizetype pendingBytes() const { return m_bytes.size() - m_readPosition; }
    // Bytes held, including spare capacity: what the connection costs in memory.
    qsizetype heldBytes() const { return m_bytes.capacity(); }

private:
    QByteArray m_bytes;
    qsizetype m_readPosition = 0;
    QString m_error;
    qint32 m_maxDataLength = kMaxFrameDataLength;
};

} // namespace vamu::omt
