#pragma once

#include <QString>

namespace orva::sender {

// Start with the system is the XDG autostart entry "orva-riradi-dezuro.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart), on Windows the value "ORVA Riradi
// Dezuro" of the user's Run key: the entry itself is the only record of the switch. It
// starts the program with --autostart, which keeps the window in the tray.

#if defined(Q_OS_WIN)
// The Run key's value data for a program file: the native path in double quotes, then
// " --autostart", so that a path with spaces stays one argument.
QString autostartRunCommand(const QString &programPath);
#else
// Where the entry lives.
QString autostartEntryPath();

// The entry's text for a program file: Exec holds the path quoted and escaped as desktop
// entries require, so that spaces, quotes, "$", "`", "\\" and "%" stay one argument.
// Empty for a path that no desktop entry can hold (control characters).
QString autostartDesktopEntry(const QString &programPath);
#endif

// True when the entry exists and the desktop has not turned it off: "Hidden=true" or
// "X-GNOME-Autostart-enabled=false" in its [Desktop Entry] group, as a desktop's own
// start-up settings write them, mean it will not start.
bool isAutostartEnabled();

// Writes the entry for this program (atomically) or removes it; removing a missing entry
// succeeds. On failure: false, and "the autostart entry could not be written" (Windows:
// "the Run key could not be written") in *error.
bool setAutostartEnabled(bool enable, QString *error = nullptr);

} // namespace orva::sender
