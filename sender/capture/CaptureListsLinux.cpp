#include "sender/capture/CaptureLists.h"

#include "sender/capture/WindowTitles.h"
#include "sender/capture/x11/X11WindowList.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QWindow>

namespace orva::sender {

QList<DisplayInfo> listDisplays()
{
    QList<DisplayInfo> displays;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QScreen *screen = screens.at(i);
        const QSize size = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
        // The top-left stays in device pixels under Qt's scaling; only the size is divided.
        displays.append(DisplayInfo{i, screen->name(), size, QRect(screen->geometry().topLeft(), size)});
    }
    return displays;
}

QList<WindowInfo> listWindows()
{
    QList<WindowInfo> windows;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return windows;
    const auto connection = x11::XcbConnection::open(nullptr);
    if (!connection)
        return windows;
    // This program's own windows are no target: sending them would show the sender itself.
    QSet<xcb_window_t> own;
    for (const QWindow *window : QGuiApplication::topLevelWindows())
        if (window->handle())
            own.insert(xcb_window_t(window->winId()));
    for (const x11::ClientWindow &window : x11::clientWindows(*connection))
        if (!own.contains(window.id) && isListedWindowTitle(window.title))
            windows.append(WindowInfo{window.title, QString()});
    return windows;
}

} // namespace orva::sender
