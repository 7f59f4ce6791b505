/*
 * Carries the result of an asynchronous audio activation from the thread Windows calls on to the
 * one that waits. ActivateCompleted stores the result and client, then sets the event; the waiter
 * reads them only after that. The object is reference counted and starts with one reference, which
 * belongs to the caller of create().
 */
#include "vamu/platform/audio/windows/ActivateHandler.h"

namespace vamu::platform {

ActivateHandler *ActivateHandler::create()
{
    auto *handler = new ActivateHandler;
    // Manual reset: once set, the event stays set for later waits.
    handler->m_completed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!handler->m_completed
        || FAILED(CoCreateFreeThreadedMarshaler(static_cast<IActivateAudioInterfaceCompletionHandler *>(handler),
                                                &handler->m_marshaler))) {
        // Drops the only reference, so the destructor frees whichever parts were made.
        handler->Release();
        return nullptr;
    }
    return handler;
}

ActivateHandler::~ActivateHandler()
{
    if (m_client)
        m_client->Release();
    if (m_marshaler)
        m_marshaler->Release();
    if (m_completed)
        CloseHandle(m_completed);
}

// Hands over the reference and forgets it, so the destructor won't release it; a second call gives
// null.
IAudioClient *ActivateHandler::takeClient()
{
    IAudioClient *client = m_client;
    m_client = nullptr;
    return client;
}

ULONG STDMETHODCALLTYPE ActivateHandler::AddRef()
{
    return ++m_references;
}

ULONG STDMETHODCALLTYPE ActivateHandler::Release()
{
    // The count is kept in a local because the object may be gone by the return.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE ActivateHandler::QueryInterface(REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    // IAgileObject has no methods of its own: answering it says the handler may be called
    // from any apartment, which the free-threaded marshaler makes true.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IActivateAudioInterfaceCompletionHandler)
        || iid == __uuidof(IAgileObject)) {
        *object = static_cast<IActivateAudioInterfaceCompletionHandler *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == __uuidof(IMarshal) && m_marshaler)
        return m_marshaler->QueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE ActivateHandler::ActivateCompleted(IActivateAudioInterfaceAsyncOperation *operation)
{
    HRESULT activation = E_FAIL;
    IUnknown *activated = nullptr;
    const HRESULT asked = operation ? operation->GetActivateResult(&activation, &activated) : E_POINTER;
    if (SUCCEEDED(asked) && SUCCEEDED(activation) && activated) {
        IAudioClient *client = nullptr;
        // The query takes a reference of its own, so the activated object can be released below.
        m_result = activated->QueryInterface(__uuidof(IAudioClient), reinterpret_cast<void **>(&client));
        if (m_client)
            m_client->Release();
        m_client = SUCCEEDED(m_result) ? client : nullptr;
    } else {
        // A failed activation keeps its own code; success without an object becomes E_NOINTERFACE.
        m_result = SUCCEEDED(asked) ? (SUCCEEDED(activation) ? E_NOINTERFACE : activation) : E_FAIL;
    }
    if (activated)
        activated->Release();
    // Comes last, so a woken waiter finds the result and client already stored.
    SetEvent(m_completed);
    return S_OK;
}

} // namespace vamu::platform
