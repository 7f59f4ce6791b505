#include "sender/capture/CaptureLists.h"

#include "sender/capture/windows/WinMonitors.h"
#include "sender/capture/windows/WinWindowList.h"

#include <QGuiApplication>
#include <QScreen>

namespace orva::sender {

QList<DisplayInfo> listDisplays()
{
    QList<DisplayInfo> displays;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        const QScreen *screen = screens.at(i);
        const QSize size = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
        // The top-left stays in device pixels under Qt's scaling; only the size is divided.
        const QRect geometry(screen->geometry().topLeft(), size);
        // Named by its display device, the one name the capture thread can find it by.
        const win::WinMonitor monitor = win::monitorShowing(geometry);
        displays.append(DisplayInfo{i, monitor.device.isEmpty() ? screen->name() : monitor.device, size,
                                    monitor.device.isEmpty() ? geometry : monitor.rect});
    }
    return displays;
}

QList<WindowInfo> listWindows()
{
    QList<WindowInfo> windows;
    for (const win::WinWindow &window : win::capturableWindows())
        windows.append(WindowInfo{window.title, QString()});
    return windows;
}

} // namespace orva::sender
