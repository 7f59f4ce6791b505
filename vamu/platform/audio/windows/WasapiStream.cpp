/*
 * Opens a shared-mode WASAPI loopback client, on the virtual process-loopback device or on the
 * default output, and passes its packets to a callback as 48 kHz stereo float. Both open routes
 * close what was open, initialize m_client and finish in start(), which sets the event and fetches
 * the capture service; a failure closes the client again and comes back as text. drain() needs a
 * successful open first, because it reads through m_capture. m_converter is filled only when
 * Windows does not convert, and its presence decides how drain() treats the samples.
 */
#include "vamu/platform/audio/windows/WasapiStream.h"

#include "vamu/platform/audio/windows/ActivateHandler.h"
#include "vamu/platform/audio/windows/AudioResultText.h"
#include "vamu/platform/audio/windows/ProcessLoopbackParams.h"

#include <QCoreApplication>

#include <mmdeviceapi.h>
#include <mmreg.h>
#include <propidl.h>

#include <algorithm>

namespace vamu::platform {

namespace {

constexpr REFERENCE_TIME kBufferDuration = 200000; // 20 ms in 100 ns units
constexpr DWORD kActivationWaitMs = 5000;

QString tr(const char *text)
{
    return QCoreApplication::translate("ProcessLoopback", text);
}

// Interleaved stereo float: two channels of 4 bytes make an 8-byte frame, so 48000 Hz comes to
// 384000 bytes a second. These fields must agree with each other, or Initialize rejects the
// format.
WAVEFORMATEX programFormat()
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    format.nChannels = 2;
    format.nSamplesPerSec = MixFormatConverter::kSampleRate;
    format.wBitsPerSample = 32;
    format.nBlockAlign = 8;
    format.nAvgBytesPerSec = MixFormatConverter::kSampleRate * 8;
    format.cbSize = 0;
    return format;
}

// What a device's own format is in the converter's terms; none for formats no output uses.
std::optional<MixFormat> mixFormatOf(const WAVEFORMATEX &format)
{
    WORD tag = format.wFormatTag;
    WORD bits = format.wBitsPerSample;
    // WAVEFORMATEXTENSIBLE adds 22 bytes to WAVEFORMATEX, so the cast is valid only with this
    // cbSize. With fewer, the tag stays WAVE_FORMAT_EXTENSIBLE and the format is refused below.
    if (tag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= 22) {
        const auto &extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE &>(format);
        // The subformat GUIDs differ from the base GUID only in their first field, the tag.
        tag = WORD(extensible.SubFormat.Data1);
        if (extensible.Samples.wValidBitsPerSample == 24 && bits == 32)
            bits = 32; // 24 valid bits in a 32-bit container read as 32-bit samples
    }
    MixFormat mix;
    mix.channels = format.nChannels;
    mix.sampleRate = int(format.nSamplesPerSec);
    // Tag and container size together pick the encoding: float with 32 bits gives Float32, while
    // float with 64 bits matches no branch and gives none.
    if (tag == WAVE_FORMAT_IEEE_FLOAT && bits == 32)
        mix.encoding = SampleEncoding::Float32;
    else if (tag == WAVE_FORMAT_PCM && bits == 16)
        mix.encoding = SampleEncoding::Int16;
    else if (tag == WAVE_FORMAT_PCM && bits == 24)
        mix.encoding = SampleEncoding::Int24;
    else if (tag == WAVE_FORMAT_PCM && bits == 32)
        mix.encoding = SampleEncoding::Int32;
    else
        return std::nullopt;
    if (mix.channels < 1 || mix.sampleRate < 1)
        return std::nullopt;
    return mix;
}

using ActivateFunction = HRESULT(WINAPI *)(LPCWSTR, REFIID, PROPVARIANT *, IActivateAudioInterfaceCompletionHandler *,
                                           IActivateAudioInterfaceAsyncOperation **);

// Looked up rather than linked: systems before Windows 8 do not have it, and the program
// must start there all the same.
ActivateFunction activateFunction()
{
    HMODULE module = LoadLibraryW(L"mmdevapi.dll");
    return module ? reinterpret_cast<ActivateFunction>(
               reinterpret_cast<void *>(GetProcAddress(module, "ActivateAudioInterfaceAsync")))
                  : nullptr;
}

} // namespace

WasapiStream::~WasapiStream()
{
    close();
}

// Also runs on a stream that never opened or is closed already, hence the null checks and the
// pointers set back to null. Dropping the converter matters for reuse: left in place, it would
// convert a later stream that Windows already delivers in the program's format.
void WasapiStream::close()
{
    if (m_client)
        m_client->Stop();
    if (m_capture)
        m_capture->Release();
    if (m_client)
        m_client->Release();
    m_capture = nullptr;
    m_client = nullptr;
    m_converter.reset();
}

// Last step of both open routes, called with an initialized m_client. An event-driven client
// refuses Start until it has its event handle, so that is set first. On failure the pointers stay
// as they are and the caller closes.
QString WasapiStream::start(HANDLE dataEvent)
{
    HRESULT result = m_client->SetEventHandle(dataEvent);
    if (SUCCEEDED(result))
        result = m_client->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void **>(&m_capture));
    if (SUCCEEDED(result))
        result = m_client->Start();
    if (FAILED(result))
        return tr("캡처를 시작할 수 없습니다 (%1)").arg(audioResultText(result));
    return {};
}

QString WasapiStream::openProcessLoopback(LoopbackMode mode, quint32 processId, HANDLE dataEvent, HANDLE stopEvent)
{
    close();
    m_endpoint = false;
    m_blockBytes = 8;
    AUDIOCLIENT_ACTIVATION_PARAMS parameters{};
    parameters.ActivationType = AUDIOCLIENT_ACTIVATION_TYPE_PROCESS_LOOPBACK;
    parameters.ProcessLoopbackParams.TargetProcessId = DWORD(processId);
    parameters.ProcessLoopbackParams.ProcessLoopbackMode = mode == LoopbackMode::IncludeProcessTree
                                                               ? PROCESS_LOOPBACK_MODE_INCLUDE_TARGET_PROCESS_TREE
                                                               : PROCESS_LOOPBACK_MODE_EXCLUDE_TARGET_PROCESS_TREE;
    // The variant only borrows the local `parameters`, so it must not go through PropVariantClear,
    // which would try to free the blob.
    PROPVARIANT variant{};
    variant.vt = VT_BLOB;
    variant.blob.cbSize = sizeof parameters;
    variant.blob.pBlobData = reinterpret_cast<BYTE *>(&parameters);

    const ActivateFunction activate = activateFunction();
    ActivateHandler *handler = ActivateHandler::create();
    if (!activate || !handler) {
        if (handler)
            handler->Release();
        return tr("프로세스 루프백을 시작할 수 없습니다 (%1, Windows 10 2004 이상 필요)")
            .arg(audioResultText(activate ? E_OUTOFMEMORY : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)));
    }
    IActivateAudioInterfaceAsyncOperation *operation = nullptr;
    const HRESULT called = activate(VIRTUAL_AUDIO_DEVICE_PROCESS_LOOPBACK, __uuidof(IAudioClient), &variant, handler,
                                    &operation);
    if (FAILED(called)) {
        handler->Release();
        return tr("프로세스 루프백을 시작할 수 없습니다 (%1, Windows 10 2004 이상 필요)").arg(audioResultText(called));
    }
    // The lowest signalled index is reported, so an activation that has completed counts even when
    // the stop event is set too. A timeout, a stop and a failed wait all take the error branch
    // below.
    const HANDLE waits[] = {handler->completed(), stopEvent};
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, kActivationWaitMs);
    if (operation)
        operation->Release();
    if (woke != WAIT_OBJECT_0) {
        // The handler may still be told later; its reference keeps it alive until then.
        handler->Release();
        return tr("Windows 오디오가 응답하지 않습니다");
    }
    const HRESULT activated = handler->result();
    // From here the stream owns the client and close() releases it, so the handler can go.
    m_client = handler->takeClient();
    handler->Release();
    if (FAILED(activated) || !m_client) {
        close();
        return tr("프로세스 루프백 장치를 열 수 없습니다 (%1)")
            .arg(audioResultText(FAILED(activated) ? activated : E_NOINTERFACE));
    }
    // With AUTOCONVERTPCM Windows delivers this format whatever the device mixes in, so
    // m_converter stays empty and a frame stays 8 bytes.
    const WAVEFORMATEX format = programFormat();
    const HRESULT initialized = m_client->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                                     AUDCLNT_STREAMFLAGS_LOOPBACK | AUDCLNT_STREAMFLAGS_EVENTCALLBACK
                                                         | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM,
                                                     kBufferDuration, 0, &format, nullptr);
    if (FAILED(initialized)) {
        close();
        return tr("오디오 형식을 열 수 없습니다 (%1)").arg(audioResultText(initialized));
    }
    const QString problem = start(dataEvent);
    if (!problem.isEmpty())
        close();
    return problem;
}

QString WasapiStream::openEndpointLoopback(HANDLE dataEvent)
{
    close();
    m_endpoint = true;
    IMMDeviceEnumerator *enumerator = nullptr;
    HRESULT result = CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                      reinterpret_cast<void **>(&enumerator));
    IMMDevice *device = nullptr;
    if (SUCCEEDED(result))
        result = enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    // Runs a second time when the first Initialize fails, because a client whose Initialize failed
    // may refuse another try. The earlier client is released first so that its reference is not
    // lost.
    const auto activate = [&] {
        if (m_client)
            m_client->Release();
        m_client = nullptr;
        return device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, reinterpret_cast<void **>(&m_client));
    };
    if (SUCCEEDED(result))
        result = activate();
    if (enumerator)
        enumerator->Release();
    // Reached when creating the enumerator, finding the default output or activating it failed;
    // `device` is set only in the last case.
    if (FAILED(result)) {
        if (device)
            device->Release();
        close();
        return tr("기본 출력 장치를 열 수 없습니다 (%1)").arg(audioResultText(result));
    }

    // Windows converts to the program's format where it can; else the output's own
    // format is read and converted here.
    const WAVEFORMATEX ours = programFormat();
    const DWORD loopback = AUDCLNT_STREAMFLAGS_LOOPBACK | AUDCLNT_STREAMFLAGS_EVENTCALLBACK;
    HRESULT initialized = m_client->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                               loopback | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM
                                                   | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY,
                                               kBufferDuration, 0, &ours, nullptr);
    m_blockBytes = 8;
    if (FAILED(initialized)) {
        WAVEFORMATEX *mix = nullptr;
        initialized = activate();
        if (SUCCEEDED(initialized))
            initialized = m_client->GetMixFormat(&mix);
        std::optional<MixFormat> own = mix ? mixFormatOf(*mix) : std::nullopt;
        // Without a known encoding the converter could not read the packets, so such a format ends
        // the attempt before Initialize.
        if (SUCCEEDED(initialized) && !own)
            initialized = AUDCLNT_E_UNSUPPORTED_FORMAT;
        if (SUCCEEDED(initialized))
            initialized = m_client->Initialize(AUDCLNT_SHAREMODE_SHARED, loopback, kBufferDuration, 0, mix, nullptr);
        if (SUCCEEDED(initialized)) {
            // The frame size now follows the device, for example 6 channels of 4 bytes make 24.
            // drain() sizes its silent packets by it, and the converter reads them in this same
            // format.
            m_converter.emplace(*own);
            m_blockBytes = mix->nBlockAlign;
            qInfo("system sound: converting the output's %u Hz, %u channels, %u bits to 48000 Hz stereo float",
                  unsigned(mix->nSamplesPerSec), unsigned(mix->nChannels), unsigned(mix->wBitsPerSample));
        }
        // GetMixFormat allocates with the COM task allocator. The format is read up to the log
        // line above, so it is freed only here, after success and failure alike.
        if (mix)
            CoTaskMemFree(mix);
    }
    device->Release();
    if (FAILED(initialized)) {
        close();
        return tr("오디오 형식을 열 수 없습니다 (%1)").arg(audioResultText(initialized));
    }
    const QString problem = start(dataEvent);
    if (!problem.isEmpty())
        close();
    return problem;
}

// Asks for the next packet size after each release until it is 0, so one wake-up empties the whole
// queue. Packet memory is valid only until ReleaseBuffer, so the callback must be done with the
// samples when it returns. A failing GetNextPacketSize or GetBuffer ends the loop and is returned.
HRESULT WasapiStream::drain(const LoopbackCallback &callback)
{
    UINT32 packet = 0;
    HRESULT result = m_capture->GetNextPacketSize(&packet);
    while (SUCCEEDED(result) && packet != 0) {
        BYTE *data = nullptr;
        UINT32 frames = 0;
        DWORD flags = 0;
        result = m_capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
        if (FAILED(result))
            break;
        if (frames != 0 && callback) {
            const void *samples = data;
            // The bytes of a packet flagged silent are not to be used, so zeros of the same length
            // replace them and the callback still receives the full duration. For example, 480
            // frames of 8 bytes need 3840 bytes.
            if ((flags & AUDCLNT_BUFFERFLAGS_SILENT) || !data) {
                const size_t need = size_t(frames) * m_blockBytes;
                // Growing by at least half spares a reallocation for each slightly larger packet:
                // from 3840 bytes, a need of 4000 gives 5760.
                if (m_silence.size() < need)
                    m_silence.resize(std::max(need, m_silence.size() * 3 / 2));
                std::fill_n(m_silence.begin(), need, uint8_t(0));
                samples = m_silence.data();
            }
            int count = int(frames);
            const float *stereo = m_converter ? m_converter->convert(samples, &count)
                                              : static_cast<const float *>(samples);
            if (stereo && count > 0)
                callback(stereo, count);
        }
        // Each successful GetBuffer must be released before the next one, including packets that
        // were not handed on.
        m_capture->ReleaseBuffer(frames);
        result = m_capture->GetNextPacketSize(&packet);
    }
    return result;
}

} // namespace vamu::platform
