/*
 * Words an audio failure for the user and tells which failures end a stream. Codes with a
 * translated phrase here use it; others fall back to the system's message, then to a general
 * phrase. resultCodeText then adds the hex code.
 */
#include "vamu/platform/audio/windows/AudioResultText.h"

#include "vamu/platform/audio/ResultCodeText.h"
#include "vamu/platform/audio/windows/SystemMessage.h"

#include <QCoreApplication>

#include <windows.h>

#include <audioclient.h>

namespace vamu::platform {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ProcessLoopback", text);
}

QString audioWords(long result)
{
    switch (HRESULT(result)) {
    case AUDCLNT_E_DEVICE_INVALIDATED:
        return tr("오디오 장치가 없어졌거나 바뀌었습니다");
    case AUDCLNT_E_SERVICE_NOT_RUNNING:
        return tr("Windows 오디오 서비스가 실행 중이 아닙니다");
    case AUDCLNT_E_UNSUPPORTED_FORMAT:
        return tr("장치가 이 오디오 형식을 받지 않습니다");
    case AUDCLNT_E_DEVICE_IN_USE:
        return tr("다른 프로그램이 장치를 혼자 쓰고 있습니다");
    case AUDCLNT_E_WRONG_ENDPOINT_TYPE:
        return tr("이 장치에서는 소리를 녹음할 수 없습니다");
    case HRESULT(0x80070490): // E_NOTFOUND: no default output at all
        return tr("출력 장치가 없습니다");
    default:
        break;
    }
    const QString said = systemMessage(quint32(result));
    // Most of the audio system's own codes have no text in the system's message table.
    return said.isEmpty() ? tr("Windows 오디오 오류") : said;
}

} // namespace

QString audioResultText(long result)
{
    // The unsigned cast keeps the bits of a negative result, so it prints as eight hex digits,
    // such as 0x88890004.
    return resultCodeText(quint32(result), audioWords(result));
}

// Other failures give false. AUDCLNT_E_RESOURCES_INVALIDATED counts here though it has no phrase
// of its own above.
bool endsTheStream(long result)
{
    return HRESULT(result) == AUDCLNT_E_DEVICE_INVALIDATED || HRESULT(result) == AUDCLNT_E_SERVICE_NOT_RUNNING
           || HRESULT(result) == AUDCLNT_E_RESOURCES_INVALIDATED;
}

} // namespace vamu::platform
