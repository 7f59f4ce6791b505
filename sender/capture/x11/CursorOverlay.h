#pragma once

#include "sender/capture/x11/XcbConnection.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <vector>

namespace orva::sender::x11 {

// The mouse cursor as XFixes shows it (shape and position), to be drawn into grabs: a
// grab of the screen does not contain it. Used by one thread.
class CursorOverlay
{
public:
    explicit CursorOverlay(const XcbConnection &connection);

    bool isAvailable() const { return m_available; }

    // Asks the server where the cursor is and what it looks like; true when either changed
    // since the last call in a way that shows inside `area` (root coordinates).
    bool refresh(const QRect &area);
    // Draws the cursor onto `image`, whose top-left is at `origin` on the root window,
    // blended by its alpha; nothing when it is outside.
    void drawOnto(QImage &image, QPoint origin) const;
    // The cursor's rectangle on the root window; empty without one.
    QRect rectOnRoot() const;

private:
    const XcbConnection &m_connection;
    bool m_available = false;
    uint32_t m_serial = 0;
    QPoint m_topLeft; // of the cursor picture, hot spot already subtracted
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels; // premultiplied ARGB
};

// Blends premultiplied ARGB `cursor` (width x height) onto `image` with its top-left at
// `at`, clipped to the image.
void blendPremultiplied(QImage &image, QPoint at, const uint32_t *cursor, int width, int height);

} // namespace orva::sender::x11
