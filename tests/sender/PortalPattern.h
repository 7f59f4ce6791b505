#pragma once

#include <QImage>
#include <QRect>

// What the pattern window (tests/rigs/wayland/PatternWindow.cpp) shows on the rig's
// 1920x1080 screen with its centre square black, and how near a decoded picture of part
// of it comes.
namespace portal_pattern {

inline constexpr QSize kScreen(1920, 1080);

inline QRgb expectedAt(int x, int y)
{
    const int cx = kScreen.width() / 2;
    const int cy = kScreen.height() / 2;
    if (x >= cx - 50 && x < cx + 50 && y >= cy - 50 && y < cy + 50)
        return qRgb(0, 0, 0);
    if (y < cy)
        return x < cx ? qRgb(255, 0, 0) : qRgb(0, 255, 0);
    return x < cx ? qRgb(0, 0, 255) : qRgb(255, 255, 255);
}

// Screen pixels within `band` of a colour edge: the codec's blocks may blur them.
inline bool nearEdge(int x, int y, int band)
{
    const int cx = kScreen.width() / 2;
    const int cy = kScreen.height() / 2;
    const auto near = [band](int value, int edge) { return value >= edge - band && value < edge + band; };
    const bool inSquareRows = y >= cy - 50 - band && y < cy + 50 + band;
    const bool inSquareColumns = x >= cx - 50 - band && x < cx + 50 + band;
    return near(x, cx) || near(y, cy) || (inSquareRows && (near(x, cx - 50) || near(x, cx + 50)))
           || (inSquareColumns && (near(y, cy - 50) || near(y, cy + 50)));
}

struct Comparison
{
    int worst = 0;    // largest channel difference away from the edges
    int compared = 0; // pixels compared
    QPoint worstAt;
};

// `picture` is the screen's `area`; pixels within `band` of an edge are left out.
inline Comparison compare(const QImage &picture, QRect area, int band)
{
    Comparison result;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const int sx = area.x() + x;
            const int sy = area.y() + y;
            if (nearEdge(sx, sy, band))
                continue;
            const QRgb got = picture.pixel(x, y);
            const QRgb want = expectedAt(sx, sy);
            const int difference = std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                             std::abs(qBlue(got) - qBlue(want))});
            ++result.compared;
            if (difference > result.worst) {
                result.worst = difference;
                result.worstAt = QPoint(x, y);
            }
        }
    }
    return result;
}

} // namespace portal_pattern
