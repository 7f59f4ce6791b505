#include "sender/capture/MonitorMatch.h"

namespace orva::sender {

std::optional<qsizetype> findTargetMonitor(const CaptureTarget &target, const QList<MonitorSeen> &monitors)
{
    if (target.monitor.isEmpty()) {
        if (target.display >= 0 && target.display < monitors.size())
            return target.display;
        return std::nullopt;
    }
    std::optional<qsizetype> named;
    std::optional<qsizetype> namedAtIndex;
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        if (monitors.at(i).name != target.monitor)
            continue;
        if (monitors.at(i).geometry == target.monitorGeometry)
            return i;
        if (!named)
            named = i;
        if (i == target.display)
            namedAtIndex = i;
    }
    return namedAtIndex ? namedAtIndex : named;
}

std::optional<qsizetype> findTargetDisplay(const CaptureTarget &target, const QList<DisplayInfo> &displays)
{
    QList<MonitorSeen> shown;
    for (const DisplayInfo &display : displays)
        shown.append(MonitorSeen{display.name, display.geometry});
    return findTargetMonitor(target, shown);
}

} // namespace orva::sender
