#pragma once

#include "sender/capture/x11/XcbConnection.h"

#include <QImage>
#include <QSize>

#include <xcb/shm.h>

#include <memory>
#include <vector>

namespace orva::sender::x11 {

// Shared-memory images the X server writes grabs into. A grab is handed on as a QImage
// over the segment itself, without a copy; the segment goes back to the pool only when
// the last QImage sharing it is gone, so a consumer may keep a frame as long as it likes
// (an image outliving the pool keeps its memory alive). Used by one thread.
class ShmImagePool
{
public:
    // `maxBuffers` bounds the memory: with all of them out, grabs wait for one to return.
    ShmImagePool(const XcbConnection &connection, int maxBuffers);
    ~ShmImagePool();

    ShmImagePool(const ShmImagePool &) = delete;
    ShmImagePool &operator=(const ShmImagePool &) = delete;

    // False when the server or this machine offers no shared memory (a remote display).
    static bool isAvailable(const XcbConnection &connection);

    // Grabs `area` of `drawable` (32 bits per pixel) into a free buffer. Null when no
    // buffer is free or the server refuses (a vanished window); *failed tells which.
    QImage grab(xcb_drawable_t drawable, const QRect &area, bool *failed);

private:
    struct Segment;
    std::shared_ptr<Segment> freeSegment(size_t bytes);

    const XcbConnection &m_connection;
    const int m_maxBuffers;
    std::vector<std::shared_ptr<Segment>> m_segments;
};

// The same grab without shared memory: the reply's memory becomes the image.
QImage grabWithoutShm(const XcbConnection &connection, xcb_drawable_t drawable, const QRect &area);

} // namespace orva::sender::x11
