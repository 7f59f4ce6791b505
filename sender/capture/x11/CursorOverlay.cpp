/*
 * Keeps a copy of the current mouse cursor and blends it into grabbed images. refresh() fetches
 * the cursor from XFixes and tells whether its change affects a given area; drawOnto() then paints
 * the stored copy without asking the server. Positions are kept in root window coordinates and
 * turned into image coordinates only when drawing.
 */
#include "sender/capture/x11/CursorOverlay.h"

#include <QRect>

#include <xcb/xfixes.h>

namespace orva::sender::x11 {

namespace {

// A cursor larger than this is not a cursor; drawing it could cost a whole frame.
constexpr int kMaxCursorSide = 512;

} // namespace

CursorOverlay::CursorOverlay(const XcbConnection &connection)
    : m_connection(connection)
{
    if (!connection.hasExtension(&xcb_xfixes_id))
        return;
    xcb_connection_t *c = connection.get();
    // XFixes must be told which version we speak before the cursor requests work.
    XcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    m_available = version && version->major_version >= 1;
}

bool CursorOverlay::refresh(const QRect &area)
{
    if (!m_available)
        return false;
    xcb_connection_t *c = m_connection.get();
    XcbReply<xcb_xfixes_get_cursor_image_reply_t> reply(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!reply)
        return false;
    const QRect before = rectOnRoot();
    const uint32_t serialBefore = m_serial;
    // An oversized side becomes 0: a 600x32 cursor is stored as 0x32 with no pixels, and
    // drawOnto() skips it.
    const int width = reply->width <= kMaxCursorSide ? reply->width : 0;
    const int height = reply->height <= kMaxCursorSide ? reply->height : 0;
    // The reported position is that of the hotspot. At x 100 with a hotspot of 4, the picture
    // starts at 96.
    const QPoint topLeft(reply->x - reply->xhot, reply->y - reply->yhot);
    if (reply->cursor_serial != m_serial || width != m_width || height != m_height) {
        const int count = xcb_xfixes_get_cursor_image_cursor_image_length(reply.get());
        const uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
        // Returns before any member changes, so the former cursor stays whole.
        if (count < width * height)
            return false;
        m_pixels.assign(pixels, pixels + size_t(width) * size_t(height));
        m_serial = reply->cursor_serial;
        m_width = width;
        m_height = height;
    }
    const bool moved = topLeft != m_topLeft;
    m_topLeft = topLeft;
    if (!moved && serialBefore == m_serial)
        return false;
    // The old place counts as well, since a cursor that has just left the area must disappear from
    // the picture.
    return before.intersects(area) || rectOnRoot().intersects(area);
}

QRect CursorOverlay::rectOnRoot() const
{
    return QRect(m_topLeft, QSize(m_width, m_height));
}

void CursorOverlay::drawOnto(QImage &image, QPoint origin) const
{
    // `origin` is the root position of the image's corner: a cursor at (96, 50) with origin (80,
    // 40) lands at (16, 10).
    if (m_width > 0 && m_height > 0)
        blendPremultiplied(image, m_topLeft - origin, m_pixels.data(), m_width, m_height);
}

// Needs an image with 32-bit pixels, because rows are written as such. Clipping first keeps both
// row indexes in range: with `at.y()` at -3, image row 0 reads cursor row 3.
void blendPremultiplied(QImage &image, QPoint at, const uint32_t *cursor, int width, int height)
{
    const QRect onImage = QRect(at, QSize(width, height)).intersected(image.rect());
    if (onImage.isEmpty())
        return;
    for (int y = onImage.top(); y <= onImage.bottom(); ++y) {
        auto *line = reinterpret_cast<uint32_t *>(image.scanLine(y));
        const uint32_t *source = cursor + size_t(y - at.y()) * size_t(width);
        for (int x = onImage.left(); x <= onImage.right(); ++x) {
            const uint32_t s = source[x - at.x()];
            const uint32_t alpha = s >> 24;
            if (alpha == 0)
                continue;
            const uint32_t d = line[x];
            const uint32_t keep = 255 - alpha;
            auto channel = [&](int shift) {
                // The cursor's colours are already multiplied by alpha, so only the image is
                // scaled; adding 127 rounds the division. Alpha 128 and colour 128 over 100 give
                // 128 + 50 = 178.
                const uint32_t value = ((s >> shift) & 0xff) + (((d >> shift) & 0xff) * keep + 127) / 255;
                // A colour greater than its alpha can push the sum past 255, which would spill
                // into the neighbouring channel.
                return (value > 255 ? 255u : value) << shift;
            };
            line[x] = 0xff000000u | channel(16) | channel(8) | channel(0);
        }
    }
}

} // namespace orva::sender::x11
