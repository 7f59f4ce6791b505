#pragma once

#include "sender/capture/CaptureLists.h"
#include "sender/capture/CaptureTypes.h"

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace orva::sender {

// One monitor as a list shows it: the application's screens, or the X server's monitors.
struct MonitorSeen
{
    QString name;
    QRect geometry;
};

// Which entry of `monitors` a display or region target means. A target that remembers its
// monitor takes the entry of that name wherever it now stands in the list (several of that
// name: the one where it was, else the one at its index), and none when no entry has the
// name: an index now naming another monitor is never taken for it. A target stored before
// monitors were remembered takes the entry at its index.
std::optional<qsizetype> findTargetMonitor(const CaptureTarget &target, const QList<MonitorSeen> &monitors);
// The same over the application's list of displays.
std::optional<qsizetype> findTargetDisplay(const CaptureTarget &target, const QList<DisplayInfo> &displays);

} // namespace orva::sender
