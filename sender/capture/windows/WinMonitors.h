#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace orva::sender::win {

// One monitor of the desktop as the system lists it.
struct WinMonitor
{
    QString device; // the display device's name ("\\.\DISPLAY1"): stays with the monitor
    QRect rect;     // on the virtual desktop, in device pixels
    bool primary = false;
};

// The monitors attached to the desktop now, in the system's order.
QList<WinMonitor> winMonitors();

// The monitor whose rectangle is `rect`, else the one showing most of it; empty device
// when none shows any of it.
WinMonitor monitorShowing(const QRect &rect);

} // namespace orva::sender::win
