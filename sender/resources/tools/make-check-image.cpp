// Paints the tick that a checked check box shows (the style sheet's ":/ui/check.png")
// at the pixel sizes given, so that no hand-drawn image has to be kept in step.
//   make-check-image SIZE FILE [SIZE FILE]...
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstdlib>

namespace {

QImage paintTick(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 12.0; // drawn on a 12-unit grid
    QPainterPath tick;
    tick.moveTo(2.6 * unit, 6.3 * unit);
    tick.lineTo(5.0 * unit, 8.7 * unit);
    tick.lineTo(9.6 * unit, 3.4 * unit);
    painter.setPen(QPen(Qt::white, 1.8 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s SIZE FILE [SIZE FILE]...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "%s: size out of range: %s\n", argv[0], argv[i]);
            return 2;
        }
        if (!paintTick(size).save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
