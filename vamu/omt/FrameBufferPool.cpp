#include "vamu/omt/FrameBufferPool.h"

#include <algorithm>

namespace vamu::omt {

FrameBufferPool::FrameBufferPool(int maxBuffers)
    : m_maxBuffers(size_t(std::max(maxBuffers, 1)))
{
}

QByteArray FrameBufferPool::take(qsizetype size)
{
    // The largest free one, so one picture bigger than the rest does not make every
    // later frame allocate.
    auto best = m_buffers.end();
    for (auto it = m_buffers.begin(); it != m_buffers.end(); ++it) {
        if (it->isDetached() && (best == m_buffers.end() || it->capacity() > best->capacity()))
            best = it;
    }
    if (best == m_buffers.end() || best->capacity() < size)
        return QByteArray(size, Qt::Uninitialized);
    QByteArray buffer = std::move(*best);
    m_buffers.erase(best);
    // Within its capacity an array that is not shared only changes its size.
    buffer.resize(size);
    return buffer;
}

void FrameBufferPool::giveBack(QByteArray &&buffer)
{
    if (buffer.capacity() == 0)
        return;
    if (m_buffers.size() >= m_maxBuffers) {
        // Full: let go of one still on its way to a slow receiver (its memory goes when the
        // socket is done with it), or else of this one.
        const auto out = std::find_if(m_buffers.begin(), m_buffers.end(),
                                      [](const QByteArray &kept) { return !kept.isDetached(); });
        if (out == m_buffers.end())
            return;
        m_buffers.erase(out);
    }
    m_buffers.push_back(std::move(buffer));
}

} // namespace vamu::omt
