#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

namespace orva::sender::win {

// The mouse cursor drawn into the pictures, as the user sees it: the system's own drawing
// of the current shape (kept until the shape changes) at the pointer's place. One thread.
class WinCursor
{
public:
    // Looks where the cursor is and what it shows now; true when that changed inside
    // `area` (desktop pixels) since the last look.
    bool refresh(const QRect &area);
    // Draws it onto a picture whose top-left corner is `origin` on the desktop.
    void drawOnto(QImage &picture, QPoint origin) const;

private:
    bool renderShape(void *cursor);

    void *m_shape = nullptr; // the HCURSOR the picture stands for
    QImage m_picture;        // premultiplied, with alpha
    QPoint m_hotspot;
    QPoint m_position; // of the hotspot, on the desktop
    bool m_showing = false;
    QRect m_lastPlace; // where it was drawn the last time, on the desktop
    const void *m_lastShape = nullptr;
};

} // namespace orva::sender::win
