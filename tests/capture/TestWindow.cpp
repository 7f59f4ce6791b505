/*
 * Creates plain X windows with a known picture and title for the capture tests, and generates
 * those pictures. The picture is uploaded into a pixmap that becomes the window's background, so
 * the server repaints it by itself and no event loop is needed. Moves and raises are requests that
 * take effect later, so callers wait for the window manager first and ask the server for the real
 * position. The connection has to stay open until the window is closed.
 */
#include "tests/capture/TestWindow.h"

#include "sender/capture/x11/X11WindowList.h"

#include <QElapsedTimer>
#include <QThread>

namespace orva::testing {

using sender::x11::XcbReply;

TestWindow::TestWindow(sender::x11::XcbConnection &connection, const QString &title, const QImage &picture,
                       QPoint position, TitleKind kind)
    : m_connection(connection)
{
    xcb_connection_t *c = connection.get();
    xcb_screen_t *screen = connection.screen(connection.defaultScreen());
    // Four bytes a pixel leave no padding at the end of a row, so a 200 pixel row is sent as
    // exactly 800 bytes.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);

    m_background = xcb_generate_id(c);
    // A background pixmap must have the same depth as its window, and the window below takes its
    // depth from the root.
    xcb_create_pixmap(c, screen->root_depth, m_background, screen->root, uint16_t(image.width()),
                      uint16_t(image.height()));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, m_background, 0, nullptr);
    // Row by row keeps each request well under the server's size limit.
    for (int y = 0; y < image.height(); ++y)
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_background, gc, uint16_t(image.width()), 1, 0, int16_t(y), 0,
                      screen->root_depth, uint32_t(image.bytesPerLine()), image.constScanLine(y));
    xcb_free_gc(c, gc);

    m_window = xcb_generate_id(c);
    const uint32_t values[] = {m_background};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, int16_t(position.x()), int16_t(position.y()),
                      uint16_t(image.width()), uint16_t(image.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXMAP, values);
    const QByteArray utf8 = title.toUtf8();
    // Sets one title property and leaves the other out, so a test knows which of the two was read.
    // Latin-1 cannot hold titles such as Korean ones.
    if (kind == TitleKind::Modern) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, connection.atom("_NET_WM_NAME"),
                            connection.atom("UTF8_STRING"), 8, uint32_t(utf8.size()), utf8.constData());
    } else {
        const QByteArray latin1 = title.toLatin1();
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            uint32_t(latin1.size()), latin1.constData());
    }
    // Ask the window manager to keep the window where it was put and undecorated-size.
    const uint32_t sizeHints[18] = {1u | 2u | 4u | 8u, uint32_t(position.x()), uint32_t(position.y()),
                                    uint32_t(image.width()), uint32_t(image.height())};
    // With format 32 the length counts 32-bit items, not bytes. The entries after the first five
    // are zero and their flags are not set.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        sizeHints);
    // Mapped last, so the title and size hints are already there when the window manager takes the
    // window over.
    xcb_map_window(c, m_window);
    xcb_flush(c);
}

TestWindow::~TestWindow()
{
    close();
}

// Can be called repeatedly: each id is reset once released, so the destructor frees nothing twice
// after an explicit close.
void TestWindow::close()
{
    xcb_connection_t *c = m_connection.get();
    if (m_window != XCB_WINDOW_NONE) {
        xcb_destroy_window(c, m_window);
        m_window = XCB_WINDOW_NONE;
    }
    if (m_background != XCB_PIXMAP_NONE) {
        xcb_free_pixmap(c, m_background);
        m_background = XCB_PIXMAP_NONE;
    }
    xcb_flush(c);
}

void TestWindow::moveTo(QPoint position)
{
    // A negative coordinate keeps its bit pattern in the cast, and the server reads it as signed
    // again.
    const uint32_t values[] = {uint32_t(position.x()), uint32_t(position.y())};
    xcb_configure_window(m_connection.get(), m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(m_connection.get());
}

void TestWindow::raise()
{
    // Without a sibling window named, this puts the window on top of the whole stack.
    const uint32_t values[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(m_connection.get(), m_window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(m_connection.get());
}

bool TestWindow::waitUntilManaged(int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // The window counts as managed once its id is in the client list, which is read afresh
        // each round.
        for (const auto &window : sender::x11::clientWindows(m_connection))
            if (window.id == m_window) {
                // Give the window manager a moment to finish placing and painting it.
                QThread::msleep(100);
                return true;
            }
        QThread::msleep(20);
    }
    return false;
}

QPoint TestWindow::positionOnRoot() const
{
    xcb_connection_t *c = m_connection.get();
    const xcb_window_t root = m_connection.screen(m_connection.defaultScreen())->root;
    // Translates the window's own corner, so a frame added by the window manager is accounted for.
    // Waiting for the reply also means that earlier requests on this connection have been
    // processed. A failed request gives (0,0).
    XcbReply<xcb_translate_coordinates_reply_t> reply(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, m_window, root, 0, 0), nullptr));
    return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
}

QImage patternPicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Red follows the column, green the row and blue both, so a shifted or swapped picture shows
    // up as a difference. With seed 1, the pixel at x 3, y 2 gets red 22, green 13 and blue 12.
    // Other seeds give windows that can be told apart.
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 7 + seed) & 0xff, (y * 5 + seed * 3) & 0xff, ((x ^ y) + seed * 11) & 0xff);
    }
    return image;
}

} // namespace orva::testing
