#pragma once

#include <QByteArray>

#include <vector>

namespace vamu::omt {

// Byte arrays for outgoing frames, used again once the sockets have written them: a frame
// of a megabyte or more allocated anew each time costs its page faults every time. A buffer
// is handed out only when nothing else shares it any more (the sockets keep a reference
// until their copy is written), so a frame on its way is never overwritten. Not
// thread-safe: the sender uses it under its video lock.
class FrameBufferPool
{
public:
    // At most `maxBuffers` are kept; with all of them still shared a fresh one is made.
    explicit FrameBufferPool(int maxBuffers);

    // An array of `size` bytes (contents undefined) that nothing else shares.
    QByteArray take(qsizetype size);
    // Keeps `buffer` for a later take(); it may still be shared.
    void giveBack(QByteArray &&buffer);

private:
    const size_t m_maxBuffers;
    std::vector<QByteArray> m_buffers;
};

} // namespace vamu::omt
