/*
 * Lends the server's grabs out as images without copying them. grab() gets a segment from
 * freeSegment(), lets the server write into it, waits for the reply, then marks it lent and wraps
 * it in a QImage whose cleanup, endLoan(), clears the mark. That mark is atomic because the last
 * image may be dropped on another thread. grabWithoutShm() uses no pool.
 */
#include "sender/capture/x11/ShmImagePool.h"

#include <QRect>

#include <atomic>

#include <sys/ipc.h>
#include <sys/shm.h>

namespace orva::sender::x11 {

namespace {

constexpr uint32_t kAllPlanes = ~0u;

} // namespace

struct ShmImagePool::Segment
{
    // Runs once neither the pool nor a loan holds the segment, so no image is left pointing into
    // the unmapped memory.
    ~Segment()
    {
        if (address)
            shmdt(address);
    }

    xcb_shm_seg_t id = 0;
    uchar *address = nullptr;
    size_t bytes = 0;
    // Set while a QImage over this memory exists.
    std::atomic<bool> lent{false};
};

namespace {

// What an image's cleanup function gets: it keeps the segment alive while the image is.
struct Loan
{
    std::shared_ptr<void> segment;
    std::atomic<bool> *lent;
};

void endLoan(void *info)
{
    auto *loan = static_cast<Loan *>(info);
    // Pairs with the acquire load in freeSegment(): the holder's reads are over before the buffer
    // is written again. It must precede the delete, which may free the segment holding the flag.
    loan->lent->store(false, std::memory_order_release);
    delete loan;
}

} // namespace

ShmImagePool::ShmImagePool(const XcbConnection &connection, int maxBuffers)
    : m_connection(connection)
    , m_maxBuffers(maxBuffers)
{
}

ShmImagePool::~ShmImagePool()
{
    // Ends the server's attachments only; our mapping of a lent segment lasts until its image
    // goes.
    for (const auto &segment : m_segments)
        xcb_shm_detach(m_connection.get(), segment->id);
    xcb_flush(m_connection.get());
}

bool ShmImagePool::isAvailable(const XcbConnection &connection)
{
    if (!connection.hasExtension(&xcb_shm_id))
        return false;
    XcbReply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection.get(), xcb_shm_query_version(connection.get()), nullptr));
    return bool(version);
}

std::shared_ptr<ShmImagePool::Segment> ShmImagePool::freeSegment(size_t bytes)
{
    // Prefer a free segment that is big enough; replace a free one that is too small.
    std::shared_ptr<Segment> *tooSmall = nullptr;
    for (auto &segment : m_segments) {
        if (segment->lent.load(std::memory_order_acquire))
            continue;
        if (segment->bytes >= bytes)
            return segment;
        tooSmall = &segment;
    }
    // Replacing keeps the count, so the limit stops only additions: with three of three lent the
    // result is null, with one free but too small that one is swapped.
    if (!tooSmall && int(m_segments.size()) >= m_maxBuffers)
        return nullptr;

    auto segment = std::make_shared<Segment>();
    const int key = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (key < 0)
        return nullptr;
    void *address = shmat(key, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        shmctl(key, IPC_RMID, nullptr);
        return nullptr;
    }
    segment->address = static_cast<uchar *>(address);
    segment->bytes = bytes;
    segment->id = xcb_generate_id(m_connection.get());
    // Checked, so the server has attached, or refused, before the segment is marked for removal.
    const xcb_void_cookie_t attach = xcb_shm_attach_checked(m_connection.get(), segment->id, uint32_t(key), 0);
    XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection.get(), attach));
    // Marked for removal at once: the kernel frees it when the server and we let go, even
    // if this process dies.
    shmctl(key, IPC_RMID, nullptr);
    if (error)
        return nullptr;

    // Swapped only after the new segment works; a failure above leaves the pool as it was.
    if (tooSmall) {
        xcb_shm_detach(m_connection.get(), (*tooSmall)->id);
        *tooSmall = segment;
    } else {
        m_segments.push_back(segment);
    }
    return segment;
}

QImage ShmImagePool::grab(xcb_drawable_t drawable, const QRect &area, bool *failed)
{
    *failed = false;
    // Rows are unpadded: 1920 x 1080 gives a stride of 7680 and 8294400 bytes.
    const qsizetype stride = qsizetype(area.width()) * 4;
    const std::shared_ptr<Segment> segment = freeSegment(size_t(stride) * size_t(area.height()));
    if (!segment)
        return {};
    xcb_connection_t *c = m_connection.get();
    const auto cookie = xcb_shm_get_image(c, drawable, int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()),
                                          uint16_t(area.height()), kAllPlanes, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id,
                                          0);
    XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, nullptr));
    if (!reply) {
        *failed = true;
        return {};
    }
    // Set only after a successful reply, so a refused grab leaves the segment free.
    segment->lent.store(true, std::memory_order_release);
    auto *loan = new Loan{segment, &segment->lent};
    return QImage(segment->address, area.width(), area.height(), stride, QImage::Format_RGB32, endLoan, loan);
}

QImage grabWithoutShm(const XcbConnection &connection, xcb_drawable_t drawable, const QRect &area)
{
    xcb_connection_t *c = connection.get();
    const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(area.x()), int16_t(area.y()),
                                      uint16_t(area.width()), uint16_t(area.height()), kAllPlanes);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(c, cookie, nullptr);
    if (!reply)
        return {};
    const qsizetype stride = qsizetype(area.width()) * 4;
    // A drawable with fewer bits per pixel sends less data, and the image would read past its end.
    if (xcb_get_image_data_length(reply) < stride * area.height()) {
        std::free(reply);
        return {};
    }
    // The pixels lie inside the reply, so the cleanup is given the block's start, which free()
    // needs.
    return QImage(
        xcb_get_image_data(reply), area.width(), area.height(), stride, QImage::Format_RGB32,
        [](void *block) { std::free(block); }, reply);
}

} // namespace orva::sender::x11
