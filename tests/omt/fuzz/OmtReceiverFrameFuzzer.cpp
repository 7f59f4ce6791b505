// Any byte stream a receiver sends must be cut into frames and acted on without crashing,
// touching memory it does not own, or holding more than one bounded frame at a time.
#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtReceiveBuffer.h"
#include "vamu/omt/SenderConnection.h"

#include <cstdint>
#include <cstdlib>

using namespace vamu::omt;

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

// The first byte chooses how the stream is split into reads (1 to 256 bytes), since a frame
// may arrive in any number of pieces.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype chunk = qsizetype(data[0]) + 1;
    const char *stream = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size - 1);

    SenderConnection connection;
    connection.receiveBuffer.setMaxDataLength(kMaxReceiverFrameLength);
    OmtFrame frame;
    for (qsizetype at = 0; at < length; at += chunk) {
        connection.receiveBuffer.append(stream + at, std::min(chunk, length - at));
        while (connection.receiveBuffer.nextFrame(frame)) {
            require(frame.dataLength <= kMaxReceiverFrameLength);
            if (OmtFrameType(frame.type) != OmtFrameType::Metadata)
                continue;
            const QString text = metadataText(frame);
            connection.applyText(text);
            if (const std::optional<int> quality = parseQualitySettings(text))
                require(*quality == OmtQualityDefault || *quality == OmtQualityLow || *quality == OmtQualityMedium
                        || *quality == OmtQualityHigh);
        }
        // A stream that broke once stays broken, and nothing waits beyond one bounded frame.
        if (connection.receiveBuffer.hasError())
            require(!connection.receiveBuffer.nextFrame(frame));
        require(connection.receiveBuffer.pendingBytes() < kFrameHeaderSize + kMaxReceiverFrameLength + chunk);
    }
    require((connection.subscriptions & ~7) == 0);
    return 0;
}
