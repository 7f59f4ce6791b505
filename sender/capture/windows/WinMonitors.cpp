#include "sender/capture/windows/WinMonitors.h"

#include <windows.h>

namespace orva::sender::win {

namespace {

QRect fromRect(const RECT &r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info))
        reinterpret_cast<QList<WinMonitor> *>(list)->append(WinMonitor{QString::fromWCharArray(info.szDevice),
                                                                       fromRect(info.rcMonitor),
                                                                       (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

} // namespace

QList<WinMonitor> winMonitors()
{
    QList<WinMonitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, &addMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

WinMonitor monitorShowing(const QRect &rect)
{
    WinMonitor best;
    qint64 bestArea = 0;
    for (const WinMonitor &monitor : winMonitors()) {
        if (monitor.rect == rect)
            return monitor;
        const QRect shared = monitor.rect.intersected(rect);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            bestArea = area;
            best = monitor;
        }
    }
    return best;
}

} // namespace orva::sender::win
