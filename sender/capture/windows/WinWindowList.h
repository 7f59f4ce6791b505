#pragma once

#include <QList>
#include <QString>

namespace orva::sender::win {

// A top-level window someone could choose to send.
struct WinWindow
{
    quintptr handle = 0; // HWND
    QString title;       // exactly as the window says it
};

// The visible, uncloaked top-level windows of other processes that have a listed title
// (isListedWindowTitle), in the system's order (front to back).
QList<WinWindow> capturableWindows();

// The window's title now; empty when it has none or is gone.
QString windowTitle(quintptr handle);

} // namespace orva::sender::win
