/*
 * Fetches the system's text for an error code through FormatMessageW, which allocates the buffer
 * itself, and copies it into a QString before freeing it.
 */
#include "vamu/platform/audio/windows/SystemMessage.h"

#include <windows.h>

namespace vamu::platform {

QString systemMessage(quint32 code)
{
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // Stays empty without a text; trimmed() drops the line break that system messages end in.
    QString message;
    if (length && text)
        message = QString::fromWCharArray(text, int(length)).trimmed();
    if (text)
        LocalFree(text);
    return message;
}

} // namespace vamu::platform
