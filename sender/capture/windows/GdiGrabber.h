#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

namespace orva::sender::win {

// Pictures through GDI: a part of the desktop copied from the screen, or a window asked to
// draw itself. Works wherever there is a desktop (remote sessions, old drivers, Wine),
// where desktop duplication does not. Keeps one bitmap, made anew only when the size
// changes. One thread.
class GdiGrabber
{
public:
    GdiGrabber();
    ~GdiGrabber();
    GdiGrabber(const GdiGrabber &) = delete;
    GdiGrabber &operator=(const GdiGrabber &) = delete;

    // `rect` of the virtual desktop, in device pixels. Null with *error on failure.
    QImage grabDesktop(const QRect &rect, QString *error);
    // The whole window with its frame; *rectOnDesktop says where it is. Null with *error
    // when it cannot be drawn (gone, or its process does not draw).
    QImage grabWindow(quintptr window, QRect *rectOnDesktop, QString *error);

private:
    bool fit(QSize size, QString *error);
    QImage copy() const;
    void release();

    void *m_screenDc = nullptr; // HDC
    void *m_memoryDc = nullptr; // HDC
    void *m_bitmap = nullptr;   // HBITMAP, a top-down 32-bit section
    void *m_previous = nullptr; // the memory DC's bitmap before ours
    uchar *m_bits = nullptr;
    QSize m_size;
};

} // namespace orva::sender::win
