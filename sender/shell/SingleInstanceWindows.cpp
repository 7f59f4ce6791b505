#include "sender/shell/SingleInstance.h"

#include <windows.h>

namespace orva::sender {

namespace {

HANDLE mutexOf(qintptr lock)
{
    return reinterpret_cast<HANDLE>(lock);
}

} // namespace

SingleInstance::~SingleInstance()
{
    if (m_lock == -1)
        return;
    ReleaseMutex(mutexOf(m_lock));
    CloseHandle(mutexOf(m_lock));
}

// A pipe name: QLocalServer puts it under \\.\pipe\. The pipe namespace is the machine's,
// so the user name in it keeps users apart and the pipe's access rules keep others out.
QString SingleInstance::serverPath(const QString &serverName)
{
    QString name = serverName;
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

// The mutex is the session's, and the system lets it go (abandoned) when its holder ends
// however it ends: a crash leaves nothing that keeps the next start out.
SingleInstance::Lock SingleInstance::takeLock()
{
    const QString name = QStringLiteral("Local\\") + m_path;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, reinterpret_cast<LPCWSTR>(name.utf16()));
    if (!mutex) {
        qWarning("ORVA Riradi Dezuro: no single-instance lock %s (error %lu)", qPrintable(name),
                 static_cast<unsigned long>(GetLastError()));
        return Lock::Unavailable;
    }
    m_lock = reinterpret_cast<qintptr>(mutex);
    return tryLock() ? Lock::Taken : Lock::HeldElsewhere;
}

// The mutex belongs to the thread that took it; everything here runs on the GUI thread.
bool SingleInstance::tryLock()
{
    if (m_lock == -1)
        return false;
    const DWORD result = WaitForSingleObject(mutexOf(m_lock), 0);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

} // namespace orva::sender
