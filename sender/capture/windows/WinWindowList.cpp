#include "sender/capture/windows/WinWindowList.h"

#include "sender/capture/WindowTitles.h"

#include <windows.h>

#include <dwmapi.h>

#include <vector>

namespace orva::sender::win {

namespace {

// Hidden store apps and windows on other virtual desktops are cloaked: shown by nobody.
bool isCloaked(HWND window)
{
    DWORD cloaked = 0;
    return SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked != 0;
}

bool isChoosable(HWND window)
{
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr)
        return false;
    const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (extended & WS_EX_TOOLWINDOW)
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // This program's own windows are no target: sending them would show the sender itself.
    if (process == GetCurrentProcessId())
        return false;
    return !isCloaked(window);
}

BOOL CALLBACK addWindow(HWND window, LPARAM list)
{
    if (isChoosable(window)) {
        const QString title = windowTitle(quintptr(window));
        if (isListedWindowTitle(title))
            reinterpret_cast<QList<WinWindow> *>(list)->append(WinWindow{quintptr(window), title});
    }
    return TRUE;
}

} // namespace

QList<WinWindow> capturableWindows()
{
    QList<WinWindow> windows;
    EnumWindows(&addWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

QString windowTitle(quintptr handle)
{
    const HWND window = reinterpret_cast<HWND>(handle);
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    std::vector<wchar_t> text(size_t(length) + 1);
    const int got = GetWindowTextW(window, text.data(), int(text.size()));
    return QString::fromWCharArray(text.data(), qMax(got, 0));
}

} // namespace orva::sender::win
