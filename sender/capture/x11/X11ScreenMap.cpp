#include "sender/capture/x11/X11ScreenMap.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>

namespace orva::sender::x11 {

std::optional<DisplayArea> displayArea(const XcbConnection &connection, int index)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (index < 0 || index >= screens.size())
        return std::nullopt;

    // Number the sibling groups in order of first appearance.
    QList<QScreen *> groupLeaders;
    int group = -1;
    for (int i = 0; i <= index; ++i) {
        const QList<QScreen *> siblings = screens.at(i)->virtualSiblings();
        int found = -1;
        for (int g = 0; g < groupLeaders.size() && found < 0; ++g)
            if (siblings.contains(groupLeaders.at(g)))
                found = g;
        if (found < 0) {
            groupLeaders.append(screens.at(i));
            found = int(groupLeaders.size()) - 1;
        }
        group = found;
    }
    // Group 0 is the default X screen; the rest follow in X screen order, skipping it.
    int number = connection.defaultScreen();
    if (group > 0) {
        number = group - 1;
        if (number >= connection.defaultScreen())
            ++number;
    }
    const xcb_screen_t *root = connection.screen(number);
    if (!root)
        return std::nullopt;

    // The top-left stays in device pixels under Qt's scaling; only the size is divided.
    const QScreen *screen = screens.at(index);
    const QSize size = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
    const QRect rect = QRect(screen->geometry().topLeft(), size)
                           .intersected(QRect(0, 0, root->width_in_pixels, root->height_in_pixels));
    if (rect.isEmpty())
        return std::nullopt;
    return DisplayArea{number, rect};
}

} // namespace orva::sender::x11
