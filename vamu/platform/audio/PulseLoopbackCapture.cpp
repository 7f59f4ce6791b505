/*
 * Records what the default output plays and passes it on as blocks of stereo float samples.
 * Starting opens a session whose PulseAudio loop thread works through a chain of callbacks:
 * context ready, server info, sink info, then a record stream on that sink's monitor. The starting
 * thread waits until finishOpening() hands over the first result, good or bad. Later server
 * changes run the chain again from the server info, which is how recording follows a new default
 * output. Stopping joins the loop's thread before anything is freed.
 */
#include "vamu/platform/audio/LoopbackCapture.h"

#include <QCoreApplication>
#include <QMutex>

#include <pulse/pulseaudio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

// The computer's sound on this platform is the monitor of the sound server's default
// output: the program plays nothing itself, so that is everything but its own sound.
namespace vamu::platform {

namespace {

constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;
// LoopbackCapture::start() promises this limit to its callers; change both together.
constexpr auto kOpenLimit = std::chrono::seconds(6);
constexpr auto kProbeLimit = std::chrono::seconds(2);
// 10 ms blocks keep the sound close to the picture.
constexpr uint32_t kFragmentBytes = kSampleRate / 100 * kChannels * sizeof(float);

// The context string is part of the lookup key: with another one the translations are no longer
// found and the source text is shown.
QString tr(const char *text)
{
    return QCoreApplication::translate("ProcessLoopback", text);
}

// Eight hex digits, zero-padded: 6 gives 0x00000006. Going through quint32 makes a negative value
// its 32-bit pattern, so -1 gives 0xffffffff.
QString code(int value)
{
    return QStringLiteral("0x%1").arg(uint(quint32(value)), 8, 16, QLatin1Char('0'));
}

QByteArray clientName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QByteArrayLiteral("sound capture") : name.toUtf8();
}

// Whether a sound server takes a connection, within kProbeLimit.
bool soundServerAnswers()
{
    // A plain main loop is enough here: the calling thread turns it itself, so the probe needs no
    // second thread and no locking.
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop)
        return false;
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), clientName().constData());
    bool ready = false;
    // NOAUTOSPAWN keeps the probe from launching a server just to find out whether one is running.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        const auto deadline = std::chrono::steady_clock::now() + kProbeLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            // A failed or terminated context cannot become ready any more, so the probe ends
            // without using up its time limit.
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            // Wake at least every 50 ms to look at the clock.
            pa_mainloop_prepare(loop, 50'000);
            pa_mainloop_poll(loop);
            pa_mainloop_dispatch(loop);
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return ready;
}

// One run from start to stop. All its members but the hand-over fields belong to the
// main loop's thread once that runs; the owner touches them only under the loop's lock or
// after the loop has stopped.
class PulseSession
{
public:
    PulseSession(LoopbackCallback callback)
        : m_callback(std::move(callback))
    {
    }
    // Also cleans up after an open() that failed halfway; close() copes with whatever part of the
    // session exists.
    ~PulseSession() { close(); }

    // Empty on success, else the failing step's text.
    QString open();
    void close();
    QString note() const
    {
        QMutexLocker lock(&m_noteLock);
        return m_note;
    }

private:
    // PulseAudio takes plain functions, so each of these gets its session back through the user
    // data pointer.
    static void contextState(pa_context *context, void *self);
    static void serverInfo(pa_context *context, const pa_server_info *info, void *self);
    static void sinkInfo(pa_context *context, const pa_sink_info *info, int eol, void *self);
    static void streamState(pa_stream *stream, void *self);
    static void streamRead(pa_stream *stream, size_t bytes, void *self);
    static void serverEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *self);

    void finishOpening(const QString &error);
    void askForDefaultSink();
    void recordFrom(const char *monitorSource);
    void dropStream();
    void setNote(const QString &text)
    {
        QMutexLocker lock(&m_noteLock);
        m_note = text;
    }

    // Called from streamRead() on the loop's thread, so a slow callback holds up all other server
    // traffic of this session.
    LoopbackCallback m_callback;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    QByteArray m_sink;            // the default sink being recorded
    std::vector<float> m_silence; // for holes in the stream; only grows

    // Hand-over of the opening result from the loop's thread.
    std::mutex m_openLock;
    std::condition_variable m_openDone;
    // Goes to true once and never back: the first result decides what open() returns. Guarded by
    // m_openLock, as is m_openError.
    bool m_opened = false;
    QString m_openError;

    mutable QMutex m_noteLock;
    // Nothing clears this during a session, so a problem stays readable even after a later stream
    // runs well.
    QString m_note;
};

QString PulseSession::open()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return tr("사운드 서버에 연결할 수 없습니다 (%1)").arg(code(PA_ERR_INTERNAL));
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), clientName().constData());
    if (!m_context)
        return tr("사운드 서버에 연결할 수 없습니다 (%1)").arg(code(PA_ERR_INTERNAL));
    // Registering and connecting come before the loop's thread starts, so they need no loop lock
    // and no state change is missed.
    pa_context_set_state_callback(m_context, &PulseSession::contextState, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return tr("사운드 서버에 연결할 수 없습니다 (%1)").arg(code(pa_context_errno(m_context)));
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return tr("사운드 서버에 연결할 수 없습니다 (%1)").arg(code(PA_ERR_INTERNAL));

    std::unique_lock lock(m_openLock);
    // The result may arrive before the wait begins; testing m_opened catches that case. On a
    // timeout the loop is still running, and the caller ends it by destroying the session.
    if (!m_openDone.wait_for(lock, kOpenLimit, [this] { return m_opened; }))
        return tr("사운드 서버가 출력 장치의 모니터를 열지 않습니다");
    return m_openError;
}

void PulseSession::close()
{
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop); // joins: no callback runs after this
    // The stream belongs to the context and the context uses the loop's API, so they go in that
    // order, with the loop last.
    dropStream();
    if (m_context) {
        // Disconnecting changes the context's state; without its callback that is not reported as
        // a lost server.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    if (m_loop) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

void PulseSession::dropStream()
{
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    // The null pointer makes a second call do nothing and tells serverInfo() that nothing is being
    // recorded.
    m_stream = nullptr;
}

void PulseSession::finishOpening(const QString &error)
{
    {
        std::lock_guard lock(m_openLock);
        // setNote() takes m_noteLock while m_openLock is held. Code holding m_noteLock must
        // therefore never ask for m_openLock, or the two threads could block each other.
        if (m_opened) {
            // Already running: a later failure is a note, not an opening error.
            if (!error.isEmpty())
                setNote(error);
            return;
        }
        m_opened = true;
        m_openError = error;
    }
    // Notified after unlocking, so the waiter does not wake up to a held mutex. It may destroy the
    // session right away on an error, but close() joins this thread first, so m_openDone outlives
    // the call.
    m_openDone.notify_all();
}

void PulseSession::contextState(pa_context *context, void *self)
{
    auto *session = static_cast<PulseSession *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        // Subscribing before asking for the sink leaves no gap in which a change of the default
        // output could go unnoticed.
        pa_context_set_subscribe_callback(context, &PulseSession::serverEvent, session);
        pa_operation_unref(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
        session->askForDefaultSink();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        session->finishOpening(tr("사운드 서버에 연결할 수 없습니다 (%1)").arg(code(pa_context_errno(context))));
        break;
    default:
        break;
    }
}

void PulseSession::askForDefaultSink()
{
    pa_operation *operation = pa_context_get_server_info(m_context, &PulseSession::serverInfo, this);
    if (!operation) {
        finishOpening(tr("사운드 서버가 응답하지 않습니다"));
        return;
    }
    // This gives up only our reference; the request goes on and serverInfo() still gets the reply.
    pa_operation_unref(operation);
}

void PulseSession::serverInfo(pa_context *context, const pa_server_info *info, void *self)
{
    auto *session = static_cast<PulseSession *>(self);
    if (!info || !info->default_sink_name || !*info->default_sink_name) {
        session->finishOpening(tr("기본 출력 장치의 모니터를 열 수 없습니다 (%1)").arg(code(PA_ERR_NOENTITY)));
        return;
    }
    // Recording goes on without a break when the name is unchanged. Without a stream the same name
    // is tried again.
    if (session->m_stream && session->m_sink == info->default_sink_name)
        return; // some other server change
    // A copy, because the server info is valid only during this callback.
    session->m_sink = info->default_sink_name;
    pa_operation *operation = pa_context_get_sink_info_by_name(context, info->default_sink_name,
                                                               &PulseSession::sinkInfo, session);
    if (!operation) {
        session->finishOpening(
            tr("기본 출력 장치의 모니터를 열 수 없습니다 (%1)").arg(code(pa_context_errno(context))));
        return;
    }
    pa_operation_unref(operation);
}

void PulseSession::sinkInfo(pa_context *context, const pa_sink_info *info, int eol, void *self)
{
    auto *session = static_cast<PulseSession *>(self);
    // A lookup by name calls back once with the sink and eol 0, then once more with a positive eol
    // as the end mark; a negative one means failure.
    if (eol > 0)
        return;
    if (eol < 0 || !info || !info->monitor_source_name) {
        session->finishOpening(
            tr("기본 출력 장치의 모니터를 열 수 없습니다 (%1)").arg(code(pa_context_errno(context))));
        return;
    }
    session->recordFrom(info->monitor_source_name);
}

void PulseSession::recordFrom(const char *monitorSource)
{
    // When the default output changed, leave the old one's monitor for the new one's.
    dropStream();
    // This is the format LoopbackCallback promises; the server converts from whatever the output
    // device uses.
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kSampleRate, kChannels};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    m_stream = pa_stream_new(m_context, "system sound", &format, &map);
    if (!m_stream) {
        finishOpening(tr("오디오 형식을 열 수 없습니다 (%1)").arg(code(pa_context_errno(m_context))));
        return;
    }
    // Set before connecting, so the first state change and the first samples find their handlers.
    pa_stream_set_state_callback(m_stream, &PulseSession::streamState, this);
    pa_stream_set_read_callback(m_stream, &PulseSession::streamRead, this);
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(-1);
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    // 480 frames x 2 channels x 4 bytes = 3840 bytes. The fields set to -1 leave the choice to the
    // server.
    buffer.fragsize = kFragmentBytes;
    if (pa_stream_connect_record(m_stream, monitorSource, &buffer, PA_STREAM_ADJUST_LATENCY) < 0)
        finishOpening(tr("캡처를 시작할 수 없습니다 (%1)").arg(code(pa_context_errno(m_context))));
}

void PulseSession::streamState(pa_stream *stream, void *self)
{
    auto *session = static_cast<PulseSession *>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        // After a switch to another output this arrives again; m_opened is set by then and the
        // empty error leaves the note alone.
        session->finishOpening(QString());
        break;
    case PA_STREAM_FAILED:
        session->finishOpening(
            tr("캡처를 시작할 수 없습니다 (%1)").arg(code(pa_context_errno(pa_stream_get_context(stream)))));
        break;
    default:
        break;
    }
}

void PulseSession::streamRead(pa_stream *stream, size_t, void *self)
{
    auto *session = static_cast<PulseSession *>(self);
    const void *data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0)
            return;
        // An empty buffer must not be dropped, so this leaves before pa_stream_drop(). A hole
        // differs: it has no data but a size above 0.
        if (bytes == 0)
            return; // nothing buffered after all
        // A 3840-byte block holds 3840 / 8 = 480 frames.
        const int frames = int(bytes / (kChannels * sizeof(float)));
        if (frames > 0 && session->m_callback) {
            if (data) {
                session->m_callback(static_cast<const float *>(data), frames);
            } else {
                // A hole in the recording: it is silence to whoever listens.
                const size_t need = size_t(frames) * kChannels;
                if (session->m_silence.size() < need)
                    session->m_silence.resize(std::max(need, session->m_silence.size() * 3 / 2));
                std::fill_n(session->m_silence.begin(), need, 0.0f);
                session->m_callback(session->m_silence.data(), frames);
            }
        }
        // Peeking does not remove the block, so holes need this too. The samples are invalid
        // afterwards, hence the callback comes first.
        pa_stream_drop(stream);
    }
}

void PulseSession::serverEvent(pa_context *, pa_subscription_event_type_t type, uint32_t, void *self)
{
    // The type packs the kind of change together with the part of the server it concerns; the mask
    // leaves only the latter.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER)
        static_cast<PulseSession *>(self)->askForDefaultSink();
}

class PulseLoopbackCapture final : public LoopbackCapture
{
public:
    ~PulseLoopbackCapture() override { stop(); }

    bool start(LoopbackMode, quint32, LoopbackCallback callback, QString *error) override
    {
        stop();
        // Kept local until it has opened: on failure its destructor closes everything and
        // m_session stays empty.
        auto session = std::make_unique<PulseSession>(std::move(callback));
        const QString problem = session->open();
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
        m_session = std::move(session);
        return true;
    }

    // Destroying the session joins the loop's thread, so this must not be called from inside the
    // capture callback, which runs there.
    void stop() override { m_session.reset(); }

    QString note() const override { return m_session ? m_session->note() : QString(); }

private:
    // The pointer has no lock of its own, so start(), stop() and note() must not overlap.
    std::unique_ptr<PulseSession> m_session;
};

} // namespace

std::unique_ptr<LoopbackCapture> createLoopbackCapture()
{
    // The probe's connection is closed again; start() makes its own, so it can still fail if the
    // server goes away in between.
    if (!soundServerAnswers())
        return nullptr;
    return std::make_unique<PulseLoopbackCapture>();
}

QString loopbackDescription()
{
    // Probes anew on each call: it can block for about kProbeLimit, and the answer changes when a
    // server comes or goes.
    if (soundServerAnswers())
        return QStringLiteral("PulseAudio monitor of the default output");
    return tr("시스템 소리를 보내려면 PulseAudio 또는 PipeWire가 필요합니다");
}

} // namespace vamu::platform
