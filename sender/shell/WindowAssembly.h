#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSettings;

namespace orva::sender {

class SenderCore;
class SenderWindow;
struct SenderSettings;

// What the store gets of the core's current settings: choices made for one run only are
// kept out. Empty: the settings as they are.
using StoredSettings = std::function<SenderSettings(const SenderSettings &current)>;

// The main window, wired to the core and the settings store: every edit is saved at once
// and a picked language is switched to. None without a display, unless a picture of it is
// wanted.
std::unique_ptr<SenderWindow> createMainWindow(SenderCore &core, QSettings &store, bool pictureWanted,
                                               bool desktopChooses, const StoredSettings &storedForm = {});

// Writes the core's current settings to the store and flushes it to disk, so an edit
// survives a crash or a power cut right after it.
// Gives back why that failed (logged too), or an empty text.
QString saveSettingsNow(const SenderCore &core, QSettings &store, const StoredSettings &storedForm = {});

// Stores the chosen language (empty: the system's), installs it and shows the window's
// texts in it.
void switchLanguage(const QString &code, SenderCore &core, QSettings &store, SenderWindow &window,
                    const StoredSettings &storedForm = {});

// 1500 ms after the event loop starts: renders the laid-out window into `file` (format
// from its suffix), even when it is not shown, and quits. A failed save still quits, with
// a warning.
void grabWindowLater(SenderWindow &window, const QString &file);

} // namespace orva::sender
