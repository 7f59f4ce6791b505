#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace orva::sender {

// One capturable display, as the target list shows it.
struct DisplayInfo
{
    int index = 0;  // position in the application's screen list
    QString name;   // the screen's name (on X11 its RandR monitor's)
    QSize size;     // in device pixels
    QRect geometry; // where it is on the desktop, in device pixels
};

// One capturable window, as the target list shows it.
struct WindowInfo
{
    QString title;           // exactly as the platform reports it
    QString applicationName; // empty on this platform
};

// The application's screens, in its order.
QList<DisplayInfo> listDisplays();
// The capturable windows in the platform's order, without placeholder or blank titles
// and without this program's own windows.
QList<WindowInfo> listWindows();

} // namespace orva::sender
