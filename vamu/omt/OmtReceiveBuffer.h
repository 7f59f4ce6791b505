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
    void append(const QByteArray &bytes);
    void append(const char *bytes, qsizetype size);

    // True when a complete frame was taken into frame. False means either "wait for more"
    // or a broken stream; error() tells them apart.
    bool nextFrame(OmtFrame &frame);

    QString error() const { return m_error; }
    bool hasError() const { return !m_error.isEmpty(); }
    // Bytes received but not yet taken as frames.
    qsizetype pendingBytes() const { return m_bytes.size() - m_readPosition; }

private:
    QByteArray m_bytes;
    qsizetype m_readPosition = 0;
    QString m_error;
};

} // namespace vamu::omt
