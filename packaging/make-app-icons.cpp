// Paints the application icon into PNG files for the hicolor theme, from the same
// painter the running program uses, so that the menu and the window show one design.
//   make-app-icons SIZE FILE [SIZE FILE]...
#include "sender/ui/Theme.h"

#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s SIZE FILE [SIZE FILE]...\n", argv[0]);
        return 2;
    }
    // Pixmaps need a GUI application; the build machine may have no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; i += 2) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "%s: size out of range: %s\n", argv[0], argv[i]);
            return 2;
        }
        if (!orva::sender::paintAppIcon(size).save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[i + 1]);
            return 1;
        }
    }
    return 0;
}
