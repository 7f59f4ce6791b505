#pragma once

#include "sender/ui/TargetComboBox.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace orva::sender {

// --list-targets: every target the window offers, one line each: the target's text form, a
// tab, and the window's label for it.
QString targetListText(const CaptureTargetLists &lists, const CaptureTarget &current);

// --list-targets --json: the same entries with kind, display index, monitor name, geometry
// (a monitor's place on the desktop in device pixels; a region's own rectangle on its
// display) and window title.
QJsonArray targetListJson(const CaptureTargetLists &lists, const CaptureTarget &current);

} // namespace orva::sender
