#include "sender/capture/CursorMasks.h"

#include <algorithm>

namespace orva::sender {

QImage cursorFromBackgrounds(const QImage &onBlack, const QImage &onWhite)
{
    if (onBlack.isNull() || onBlack.size() != onWhite.size())
        return {};
    const QImage black = onBlack.convertToFormat(QImage::Format_RGB32);
    const QImage white = onWhite.convertToFormat(QImage::Format_RGB32);
    QImage cursor(black.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < cursor.height(); ++y) {
        const auto *b = reinterpret_cast<const QRgb *>(black.constScanLine(y));
        const auto *w = reinterpret_cast<const QRgb *>(white.constScanLine(y));
        auto *out = reinterpret_cast<QRgb *>(cursor.scanLine(y));
        for (int x = 0; x < cursor.width(); ++x) {
            // Over black a pixel shows alpha x colour; over white that plus (1 - alpha) x 255.
            const int shown = ((qRed(w[x]) - qRed(b[x])) + (qGreen(w[x]) - qGreen(b[x])) + (qBlue(w[x]) - qBlue(b[x])))
                              / 3;
            if (shown < 0) {
                out[x] = qRgba(255, 255, 255, 255); // inverted: white on black, black on white
                continue;
            }
            const int alpha = 255 - std::min(shown, 255);
            out[x] = qRgba(std::min(qRed(b[x]), alpha), std::min(qGreen(b[x]), alpha), std::min(qBlue(b[x]), alpha),
                           alpha);
        }
    }
    return cursor;
}

} // namespace orva::sender
