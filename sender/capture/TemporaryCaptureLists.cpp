// temporary: the screens Qt knows and no windows, until the X11 capture lists are merged;
// removed then.
#include "sender/capture/CaptureLists.h"

#include <QGuiApplication>
#include <QScreen>

namespace orva::sender {

QList<DisplayInfo> listDisplays()
{
    QList<DisplayInfo> displays;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        displays.append({i, screens.at(i)->name(), screens.at(i)->geometry().size() * screens.at(i)->devicePixelRatio()});
    return displays;
}

QList<WindowInfo> listWindows()
{
    return {};
}

} // namespace orva::sender
