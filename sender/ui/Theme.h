#pragma once

#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>

class QApplication;

namespace orva::sender {

// The one dark look of the program, whatever the system's theme: the embedded Korean
// font followed by the language's system fonts, the palette, Fusion (with light button
// icons) and the style sheet. Run before any window exists and again after each language switch.
void applyTheme(QApplication &app);

// The style sheet that styles widgets by their object names ("title", "badge", "send"...).
QString themeStyleSheet();
QPalette themePalette();

// Painted, not loaded: the application icon (16 to 256 px) and the tray icon (16 to
// 64 px) for state 0 idle, 1 sending, 2 sending on program.
QIcon appIcon();
QIcon trayIcon(int state);
QPixmap paintAppIcon(int size);
QPixmap paintTrayIcon(int size, int state);

} // namespace orva::sender
