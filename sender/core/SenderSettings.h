#pragma once

#include "sender/capture/CaptureTypes.h"

#include <QString>

class QSettings;

namespace orva::sender {

// Everything the user chooses for sending. A plain value: copied freely, written back to
// the settings store after every change.
struct SenderSettings
{
    CaptureTarget target;
    QString name;       // as typed; empty means defaultSourceName()
    int fps = 30;       // 30 or 60
    bool fullHd = true; // scale pictures above 1920x1080 down
    bool audio = false;
    bool autostart = false;
    bool resume = false; // start sending at the next launch
    QString orvaOnly;    // the one ORVA computer that may list this source; empty: any
    QString language;    // UI language code; empty: the system's
};

// Reads the nine keys, and beside "target" the monitor a display or region target names
// ("targetMonitor", "targetMonitorGeometry"); missing or unreadable values fall back to
// the defaults.
SenderSettings loadSenderSettings(const QSettings &store);
// Writes all eleven keys, always together and in a fixed order. Does not flush.
void saveSenderSettings(const SenderSettings &settings, QSettings &store);

enum class SettingsAccess {
    Read,
    Write,
};

// Why the store could not be read (after loading) or written (after sync), or an empty text
// when it could; for a SettingsStore whose file was refused, why it was. A store that cannot
// be written keeps its previous file as it was. The main window shows this text in its
// status line.
QString settingsStoreProblem(const QSettings &store, SettingsAccess access);
// Logs settingsStoreProblem as a warning when there is one, and gives it back.
QString logSettingsStoreProblem(const QSettings &store, SettingsAccess access);

// The longest source name kept: no announced name can carry more.
inline constexpr qsizetype kMaxSourceNameLength = 63;
// A stored source name as the program uses it: control characters dropped, surrounding
// white space removed, cut to kMaxSourceNameLength.
QString cleanSourceName(const QString &stored);

QString targetToString(const CaptureTarget &target);
CaptureTarget targetFromString(const QString &text);

QString defaultSourceName(const SenderSettings &settings);
QString effectiveSourceName(const SenderSettings &settings);
QString shortHostName();

} // namespace orva::sender
