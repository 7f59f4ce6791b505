#include "vamu/platform/audio/LoopbackCapture.h"
#include "vamu/platform/audio/ProcessLoopbackVersion.h"
#include "vamu/platform/audio/windows/AudioResultText.h"
#include "vamu/platform/audio/windows/WasapiStream.h"

#include <QCoreApplication>
#include <QMutex>

#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The computer's sound on Windows: everything but this program's own process tree through
// process loopback (Windows 10 version 2004 and later), else what the default output plays
// through its loopback (the program plays nothing itself, so that is the same sound).
namespace vamu::platform {

namespace {

constexpr auto kOpenLimit = std::chrono::seconds(6);
// A device that went away (unplugged, another default output, the audio service
// restarted) is opened again soon, then less often, so one that stays away costs next to
// nothing.
constexpr DWORD kFirstRetryMs = 500;
constexpr DWORD kLastRetryMs = 5000;

QString tr(const char *text)
{
    return QCoreApplication::translate("ProcessLoopback", text);
}

bool isProcessLoopbackSupported()
{
    static const bool supported = [] {
        using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOW *);
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        const auto getVersion = ntdll ? reinterpret_cast<RtlGetVersionFunction>(
                                    reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")))
                                      : nullptr;
        OSVERSIONINFOW version{};
        version.dwOSVersionInfoSize = sizeof version;
        if (!getVersion || getVersion(&version) != 0)
            return false;
        return hasProcessLoopback(version.dwMajorVersion, version.dwBuildNumber);
    }();
    return supported;
}

// One run, co-owned by the capture object and its thread, so a thread given up after the
// open limit can finish with it alone.
struct CaptureShared
{
    std::mutex mutex; // guards error and ready
    std::condition_variable readyChanged;
    QString error;
    bool ready = false;
    std::atomic<bool> stop{false};
    HANDLE stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    mutable QMutex noteLock;
    QString note; // why sound stopped while capturing; empty while it flows

    ~CaptureShared()
    {
        if (stopEvent)
            CloseHandle(stopEvent);
    }
    void setNote(const QString &text)
    {
        QMutexLocker lock(&noteLock);
        note = text;
    }
    bool stopping() const { return stop.load(); }
};

// Process loopback first where the system has it, else (or when it does not open) the
// default output's loopback. Empty on success, else why neither opened.
QString openStream(WasapiStream &stream, LoopbackMode mode, quint32 processId, HANDLE dataEvent, HANDLE stopEvent)
{
    if (isProcessLoopbackSupported()) {
        const QString problem = stream.openProcessLoopback(mode, processId, dataEvent, stopEvent);
        if (problem.isEmpty())
            return {};
        qInfo("system sound: no process loopback (%s); recording the default output instead", qUtf8Printable(problem));
    }
    return stream.openEndpointLoopback(dataEvent);
}

void captureThread(std::shared_ptr<CaptureShared> shared, LoopbackMode mode, quint32 processId,
                   LoopbackCallback callback)
{
    const bool comReady = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    const HANDLE dataEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    auto stream = std::make_unique<WasapiStream>();
    const QString error =
        dataEvent ? openStream(*stream, mode, processId, dataEvent, shared->stopEvent)
                  : tr("캡처를 시작할 수 없습니다 (%1)").arg(audioResultText(HRESULT_FROM_WIN32(GetLastError())));
    {
        std::lock_guard lock(shared->mutex);
        shared->error = error;
        shared->ready = true;
    }
    shared->readyChanged.notify_all();

    DWORD retryMs = kFirstRetryMs;
    while (error.isEmpty() && !shared->stopping()) {
        if (stream) {
            const HANDLE waits[] = {dataEvent, shared->stopEvent};
            const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, stream->waitMs());
            if (woke == WAIT_OBJECT_0 + 1 || shared->stopping())
                break;
            const HRESULT result = stream->drain(callback);
            if (!endsTheStream(result))
                continue; // other failures wait for the next packet
            qWarning("system sound: the recording broke (%s); opening it again",
                     qUtf8Printable(audioResultText(result)));
            shared->setNote(tr("녹음이 끊어졌습니다 (%1). 다시 여는 중…").arg(audioResultText(result)));
            stream.reset();
            retryMs = kFirstRetryMs;
            continue;
        }
        if (WaitForSingleObject(shared->stopEvent, retryMs) == WAIT_OBJECT_0)
            break;
        auto reopened = std::make_unique<WasapiStream>();
        const QString problem = openStream(*reopened, mode, processId, dataEvent, shared->stopEvent);
        if (problem.isEmpty()) {
            qInfo("system sound: recording again");
            shared->setNote(QString());
            stream = std::move(reopened);
        } else {
            shared->setNote(tr("녹음이 끊어졌습니다 (%1). 다시 여는 중…").arg(problem));
            retryMs = std::min(retryMs * 2, kLastRetryMs);
        }
    }
    stream.reset(); // stops the client and releases it on the thread that made it
    if (dataEvent)
        CloseHandle(dataEvent);
    if (comReady)
        CoUninitialize();
}

class WasapiProcessLoopback final : public LoopbackCapture
{
public:
    ~WasapiProcessLoopback() override { stop(); }

    bool start(LoopbackMode mode, quint32 processId, LoopbackCallback callback, QString *error) override
    {
        stop();
        auto shared = std::make_shared<CaptureShared>();
        if (!shared->stopEvent) {
            if (error)
                *error = tr("캡처를 시작할 수 없습니다 (%1)").arg(audioResultText(HRESULT_FROM_WIN32(GetLastError())));
            return false;
        }
        m_shared = shared;
        m_thread = std::thread(captureThread, shared, mode, processId, std::move(callback));
        std::unique_lock lock(shared->mutex);
        if (!shared->readyChanged.wait_for(lock, kOpenLimit, [&] { return shared->ready; })) {
            lock.unlock();
            // The thread's own waits end soon after the stop event; it finishes alone.
            shared->stop = true;
            SetEvent(shared->stopEvent);
            m_thread.detach();
            m_shared.reset();
            if (error)
                *error = tr("Windows 오디오가 프로세스 루프백 장치를 열지 않습니다");
            return false;
        }
        const QString problem = shared->error;
        lock.unlock();
        if (problem.isEmpty())
            return true;
        m_thread.join();
        m_shared.reset();
        if (error)
            *error = problem;
        return false;
    }

    void stop() override
    {
        if (m_shared) {
            m_shared->stop = true;
            SetEvent(m_shared->stopEvent);
        }
        if (m_thread.joinable())
            m_thread.join();
        m_shared.reset();
    }

    QString note() const override
    {
        if (!m_shared)
            return {};
        QMutexLocker lock(&m_shared->noteLock);
        return m_shared->note;
    }

private:
    std::thread m_thread;
    std::shared_ptr<CaptureShared> m_shared;
};

} // namespace

std::unique_ptr<LoopbackCapture> createLoopbackCapture()
{
    return std::make_unique<WasapiProcessLoopback>();
}

QString loopbackDescription()
{
    return isProcessLoopbackSupported() ? QStringLiteral("WASAPI process loopback")
                                        : QStringLiteral("WASAPI loopback of the default output");
}

} // namespace vamu::platform
