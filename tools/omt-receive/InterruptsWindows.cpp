#include "tools/omt-receive/Interrupts.h"

#include <QMetaObject>
#include <QPointer>

#include <cstdio>

#include <windows.h>

namespace vamu::omt::receive {

namespace {

QPointer<QObject> s_context;
std::function<void()> s_finish;

// Runs on a thread of the system's: the work is posted to the event loop.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (QObject *context = s_context.data())
        QMetaObject::invokeMethod(
            context, [] { s_finish(); }, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

bool finishOnInterrupt(QObject *context, std::function<void()> finish)
{
    s_context = context;
    s_finish = std::move(finish);
    if (!SetConsoleCtrlHandler(&onConsoleEvent, TRUE)) {
        std::fprintf(stderr, "omt-receive: no console handler (error %lu)\n", GetLastError());
        return false;
    }
    return true;
}

} // namespace vamu::omt::receive
