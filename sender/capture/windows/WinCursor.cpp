#include "sender/capture/windows/WinCursor.h"

#include "sender/capture/CursorMasks.h"
#include "sender/capture/OpaquePixels.h"

#include <QPainter>

#include <windows.h>

namespace orva::sender::win {

namespace {

// The shape drawn over one plain background, into a bitmap of its own.
QImage drawnOver(HICON icon, QSize size, COLORREF background)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!dc)
        return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.width();
    info.bmiHeader.biHeight = -size.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    QImage picture;
    if (bitmap && bits) {
        HGDIOBJ previous = SelectObject(dc, bitmap);
        const RECT all{0, 0, size.width(), size.height()};
        HBRUSH brush = CreateSolidBrush(background);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        DrawIconEx(dc, 0, 0, icon, size.width(), size.height(), 0, nullptr, DI_NORMAL);
        GdiFlush();
        picture = copyOpaqueRows(static_cast<const uchar *>(bits), qsizetype(size.width()) * 4, size);
        SelectObject(dc, previous);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

} // namespace

bool WinCursor::renderShape(void *cursor)
{
    ICONINFO icon{};
    if (!GetIconInfo(static_cast<HICON>(cursor), &icon))
        return false;
    BITMAP bitmap{};
    QSize size;
    if (icon.hbmColor && GetObjectW(icon.hbmColor, sizeof bitmap, &bitmap))
        size = QSize(bitmap.bmWidth, bitmap.bmHeight);
    else if (icon.hbmMask && GetObjectW(icon.hbmMask, sizeof bitmap, &bitmap))
        size = QSize(bitmap.bmWidth, bitmap.bmHeight / 2); // the AND mask above the XOR mask
    if (icon.hbmColor)
        DeleteObject(icon.hbmColor);
    if (icon.hbmMask)
        DeleteObject(icon.hbmMask);
    if (size.isEmpty())
        return false;
    const QImage picture = cursorFromBackgrounds(drawnOver(static_cast<HICON>(cursor), size, RGB(0, 0, 0)),
                                                 drawnOver(static_cast<HICON>(cursor), size, RGB(255, 255, 255)));
    if (picture.isNull())
        return false;
    m_picture = picture;
    m_hotspot = QPoint(int(icon.xHotspot), int(icon.yHotspot));
    return true;
}

bool WinCursor::refresh(const QRect &area)
{
    CURSORINFO info{};
    info.cbSize = sizeof info;
    const bool known = GetCursorInfo(&info) != 0;
    const bool showing = known && (info.flags & CURSOR_SHOWING) && info.hCursor;
    if (showing && info.hCursor != m_shape) {
        // A shape that cannot be read (Wine hands out other processes' cursors that way)
        // is shown as the standard arrow: a pointer that is there but unseen misleads more.
        if (!renderShape(info.hCursor) && !renderShape(LoadCursorW(nullptr, IDC_ARROW)))
            m_picture = QImage();
        m_shape = info.hCursor;
    }
    m_showing = showing && !m_picture.isNull();
    if (known)
        m_position = QPoint(info.ptScreenPos.x, info.ptScreenPos.y);
    const QRect place = m_showing ? QRect(m_position - m_hotspot, m_picture.size()) : QRect();
    const void *shape = m_showing ? m_shape : nullptr;
    const bool changed = (place != m_lastPlace || shape != m_lastShape)
                         && (place.intersects(area) || m_lastPlace.intersects(area));
    m_lastPlace = place;
    m_lastShape = shape;
    return changed;
}

void WinCursor::drawOnto(QImage &picture, QPoint origin) const
{
    if (!m_showing)
        return;
    QPainter painter(&picture);
    painter.drawImage(m_position - m_hotspot - origin, m_picture);
}

} // namespace orva::sender::win
