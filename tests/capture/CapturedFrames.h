#pragma once

#include "sender/capture/CaptureSource.h"

#include <QList>
#include <QMutex>

namespace orva::testing {

// Collects what a capture source delivers, from whatever thread it delivers on.
class CapturedFrames
{
public:
    sender::FrameCallback callback()
    {
        return [this](const sender::CapturedFrame &frame) {
            QMutexLocker lock(&m_lock);
            m_frames.append(frame);
        };
    }
    int count() const
    {
        QMutexLocker lock(&m_lock);
        return int(m_frames.size());
    }
    sender::CapturedFrame last() const
    {
        QMutexLocker lock(&m_lock);
        return m_frames.isEmpty() ? sender::CapturedFrame{} : m_frames.last();
    }
    QList<sender::CapturedFrame> all() const
    {
        QMutexLocker lock(&m_lock);
        return m_frames;
    }
    // Waits (without an event loop: the capture needs none) until `count` frames came.
    bool waitFor(int count, int timeoutMs = 5000) const;

private:
    mutable QMutex m_lock;
    QList<sender::CapturedFrame> m_frames;
};

} // namespace orva::testing
