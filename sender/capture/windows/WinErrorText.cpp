#include "sender/capture/windows/WinErrorText.h"

#include "vamu/platform/audio/ResultCodeText.h"
#include "vamu/platform/audio/windows/SystemMessage.h"

#include <windows.h>

namespace orva::sender::win {

QString errorText(long code)
{
    return vamu::platform::resultCodeText(quint32(code), vamu::platform::systemMessage(quint32(code)));
}

QString lastErrorText()
{
    return errorText(long(HRESULT_FROM_WIN32(GetLastError())));
}

} // namespace orva::sender::win
