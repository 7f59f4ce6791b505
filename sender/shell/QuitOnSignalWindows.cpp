#include "sender/shell/QuitOnSignal.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

namespace orva::sender {

namespace {

// Set once the program has shut down in order; a console that is closing, or a session that ends,
// ends the process as soon as the handler returns, so the handler waits for it.
HANDLE s_shutDown = nullptr;

// Windows gives a closing console about five seconds before it ends the process anyway.
constexpr DWORD kCloseWaitMs = 4500;

BOOL WINAPI handle(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    // The handler runs on a thread of the system's: the quit is posted to the event loop.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { quitApplication(); }, Qt::QueuedConnection);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && s_shutDown)
        WaitForSingleObject(s_shutDown, kCloseWaitMs);
    return TRUE;
}

} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent)
    : QObject(parent)
{
    s_shutDown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!SetConsoleCtrlHandler(&handle, TRUE))
        qWarning("ORVA Riradi Dezuro: no quit on console events (error %lu)", GetLastError());
}

QuitOnSignal::~QuitOnSignal()
{
    SetConsoleCtrlHandler(&handle, FALSE);
    if (s_shutDown)
        SetEvent(s_shutDown);
}

} // namespace orva::sender
