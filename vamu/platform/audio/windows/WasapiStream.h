#pragma once

#include "vamu/platform/audio/LoopbackCapture.h"
#include "vamu/platform/audio/MixFormatConverter.h"

#include <QString>

#include <windows.h>

#include <audioclient.h>

#include <optional>
#include <vector>

namespace vamu::platform {

// One opened loopback stream and the reading of its packets. Opened and read on the
// capture thread only (after CoInitializeEx there).
class WasapiStream
{
public:
    WasapiStream() = default;
    ~WasapiStream();
    WasapiStream(const WasapiStream &) = delete;
    WasapiStream &operator=(const WasapiStream &) = delete;

    // Everything but (or only) the process tree of `processId`, through the virtual
    // process-loopback device; Windows converts to 48 kHz stereo float. Waits for the
    // activation at most 5 s, or until `stopEvent`. Empty on success, else why not.
    QString openProcessLoopback(LoopbackMode mode, quint32 processId, HANDLE dataEvent, HANDLE stopEvent);
    // Everything the default output plays, in the output's own format when Windows does
    // not convert it. Empty on success, else why not.
    QString openEndpointLoopback(HANDLE dataEvent);

    // The process-loopback device signals every packet; an output's loopback only while
    // something plays (and older systems never), so that one is also looked at often.
    DWORD waitMs() const { return m_endpoint ? 10 : 200; }

    // Hands every waiting packet to `callback`. S_OK, or the failure that ended the
    // reading of this burst (see endsTheStream).
    HRESULT drain(const LoopbackCallback &callback);

private:
    QString start(HANDLE dataEvent);
    void close();

    IAudioClient *m_client = nullptr;
    IAudioCaptureClient *m_capture = nullptr;
    bool m_endpoint = false;
    std::optional<MixFormatConverter> m_converter; // when the device's format is not ours
    UINT32 m_blockBytes = 8;
    std::vector<uint8_t> m_silence; // a silent packet in the device's format; only grows
};

} // namespace vamu::platform
