#pragma once

#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <atomic>

namespace vamu::platform {

// Told by Windows, on one of its own threads, when an asynchronous activation of an audio
// client has finished. Agile (it aggregates the free-threaded marshaler) so Windows may
// call it from any apartment; it only keeps the outcome and sets its event.
// COM interfaces have no virtual destructor: the object ends itself in Release().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ActivateHandler final : public IActivateAudioInterfaceCompletionHandler
{
public:
    // Null when the event or the marshaler cannot be made.
    static ActivateHandler *create();

    HANDLE completed() const { return m_completed; }
    // The outcome once completed() is set: the activation's result, and the client on
    // success (a reference the caller then owns).
    HRESULT result() const { return m_result; }
    IAudioClient *takeClient();

    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    HRESULT STDMETHODCALLTYPE ActivateCompleted(IActivateAudioInterfaceAsyncOperation *operation) override;

private:
    ActivateHandler() = default;
    ~ActivateHandler();

    std::atomic<ULONG> m_references{1};
    IUnknown *m_marshaler = nullptr;
    HANDLE m_completed = nullptr;
    HRESULT m_result = E_PENDING;
    IAudioClient *m_client = nullptr;
};
#pragma GCC diagnostic pop

} // namespace vamu::platform
