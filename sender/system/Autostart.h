#pragma once

#include <QString>

namespace orva::sender {

// Start with the system is the XDG autostart entry "orva-riradi-dezuro.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart): the entry itself is the only record
// of the switch. It starts the program with --autostart, which keeps the window in the
// tray.

// Where the entry lives.
QString autostartEntryPath();

// The entry's text for a program file: Exec holds the path quoted and escaped as desktop
// entries require, so that spaces, quotes, "$", "`", "\\" and "%" stay one argument.
// Empty for a path that no desktop entry can hold (control characters).
QString autostartDesktopEntry(const QString &programPath);

// True when the entry exists and the desktop has not turned it off: "Hidden=true" or
// "X-GNOME-Autostart-enabled=false" in its [Desktop Entry] group, as a desktop's own
// start-up settings write them, mean it will not start.
bool isAutostartEnabled();

// Writes the entry for this program (atomically) or removes it; removing a missing entry
// succeeds. On failure: false, and "the autostart entry could not be written" in *error.
bool setAutostartEnabled(bool enable, QString *error = nullptr);

} // namespace orva::sender
