/*
 * Grabs a desktop rectangle or a single window through GDI into one reusable 32-bit bitmap and
 * returns the pixels as an image. Both grabs first call fit(), which keeps the bitmap when the
 * size is unchanged and replaces it otherwise, then draw into the memory context and finish with
 * copy(). The bitmap stays selected in that context between grabs, so release() must deselect it
 * before deleting it.
 */
#include "sender/capture/windows/GdiGrabber.h"

#include "sender/capture/OpaquePixels.h"
#include "sender/capture/windows/WinErrorText.h"

#include <windows.h>

#include <dwmapi.h>

namespace orva::sender::win {

GdiGrabber::GdiGrabber()
{
    // This context spans the whole virtual desktop, so grabDesktop() can use desktop coordinates
    // directly, even negative ones for a monitor left of the primary. A failure is not reported
    // here but by fit() at the first grab.
    m_screenDc = GetDC(nullptr);
    if (m_screenDc)
        m_memoryDc = CreateCompatibleDC(static_cast<HDC>(m_screenDc));
}

GdiGrabber::~GdiGrabber()
{
    // Goes first, because deselecting the bitmap needs the memory context alive.
    release();
    if (m_memoryDc)
        DeleteDC(static_cast<HDC>(m_memoryDc));
    if (m_screenDc)
        ReleaseDC(nullptr, static_cast<HDC>(m_screenDc));
}

void GdiGrabber::release()
{
    if (!m_bitmap)
        return;
    // GDI does not delete a bitmap that is selected into a context, so the earlier one is put back
    // first. m_bits points into the bitmap and ends with it.
    SelectObject(static_cast<HDC>(m_memoryDc), static_cast<HGDIOBJ>(m_previous));
    DeleteObject(static_cast<HGDIOBJ>(m_bitmap));
    m_bitmap = nullptr;
    m_bits = nullptr;
    m_size = QSize();
}

bool GdiGrabber::fit(QSize size, QString *error)
{
    if (!m_memoryDc) {
        *error = QStringLiteral("no screen device context (%1)").arg(lastErrorText());
        return false;
    }
    if (m_bitmap && m_size == size)
        return true;
    // The old bitmap goes before the new one is made; if that then fails, m_bitmap is null and the
    // next grab tries again.
    release();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.width();
    info.bmiHeader.biHeight = -size.height(); // top-down, like an image
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row is exactly width * 4 bytes with no padding, which copy() relies on: 1366
    // pixels give 5464 bytes.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(static_cast<HDC>(m_memoryDc), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        *error = QStringLiteral("no %1x%2 bitmap (%3)").arg(size.width()).arg(size.height()).arg(lastErrorText());
        if (bitmap)
            DeleteObject(bitmap);
        return false;
    }
    m_previous = SelectObject(static_cast<HDC>(m_memoryDc), bitmap);
    m_bitmap = bitmap;
    m_bits = static_cast<uchar *>(bits);
    m_size = size;
    return true;
}

// Needs a successful fit() before it, as it reads m_bits and m_size unchecked.
QImage GdiGrabber::copy() const
{
    GdiFlush(); // the section's bits are only complete once GDI has drawn everything
    return copyOpaqueRows(m_bits, qsizetype(m_size.width()) * 4, m_size);
}

QImage GdiGrabber::grabDesktop(const QRect &rect, QString *error)
{
    if (rect.isEmpty()) {
        *error = QStringLiteral("nothing to grab");
        return {};
    }
    if (!fit(rect.size(), error))
        return {};
    // CAPTUREBLT takes layered (see-through) windows along, as the user sees them.
    if (!BitBlt(static_cast<HDC>(m_memoryDc), 0, 0, rect.width(), rect.height(), static_cast<HDC>(m_screenDc), rect.x(),
                rect.y(), SRCCOPY | CAPTUREBLT)) {
        *error = QStringLiteral("the screen cannot be copied (%1)").arg(lastErrorText());
        return {};
    }
    return copy();
}

// Returns the window's visible part and puts its desktop place in *rectOnDesktop, which the worker
// uses to position the cursor. On failure the image is null and *rectOnDesktop is left alone.
QImage GdiGrabber::grabWindow(quintptr handle, QRect *rectOnDesktop, QString *error)
{
    const HWND window = reinterpret_cast<HWND>(handle);
    RECT bounds{};
    // Without the invisible resize borders that GetWindowRect counts on Windows 10.
    if (FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &bounds, sizeof bounds))
        && !GetWindowRect(window, &bounds)) {
        *error = QStringLiteral("the window has no place (%1)").arg(lastErrorText());
        return {};
    }
    // If this call fails, outer stays zero and whole is empty; the bitmap then takes the visible
    // size and is returned uncropped.
    RECT outer{};
    GetWindowRect(window, &outer);
    const QSize size(bounds.right - bounds.left, bounds.bottom - bounds.top);
    if (size.isEmpty()) {
        *error = QStringLiteral("the window has no size");
        return {};
    }
    // PrintWindow draws the whole window, its frame from GetWindowRect's corner on.
    const QSize whole(outer.right - outer.left, outer.bottom - outer.top);
    if (!fit(whole.isEmpty() ? size : whole.expandedTo(size), error))
        return {};
    bool drawn = PrintWindow(window, static_cast<HDC>(m_memoryDc), PW_RENDERFULLCONTENT) != 0;
    if (!drawn) {
        // Older systems and some programs: what the window shows on the screen.
        HDC windowDc = GetWindowDC(window);
        // A window context also starts at the window's outer corner, frame included, so the crop
        // at the end fits this path as well.
        drawn = windowDc
                && BitBlt(static_cast<HDC>(m_memoryDc), 0, 0, m_size.width(), m_size.height(), windowDc, 0, 0, SRCCOPY);
        if (windowDc)
            ReleaseDC(window, windowDc);
    }
    if (!drawn) {
        *error = QStringLiteral("the window cannot be drawn (%1)").arg(lastErrorText());
        return {};
    }
    *rectOnDesktop = QRect(bounds.left, bounds.top, size.width(), size.height());
    const QImage all = copy();
    if (whole.isEmpty())
        return all;
    // Cuts off the invisible borders. With outer 100, 100, 900, 700 and bounds 107, 100, 893, 693,
    // the bitmap is 800x600 and the crop is 786x593 starting at (7, 0).
    return all.copy(QRect(QPoint(bounds.left - outer.left, bounds.top - outer.top), size));
}

} // namespace orva::sender::win
