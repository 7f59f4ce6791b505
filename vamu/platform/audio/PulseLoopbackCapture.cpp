#include "vamu/platform/audio/LoopbackCapture.h"

#include <QCoreApplication>
#include <QMutex>

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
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
constexpr auto kOpenLimit = std::chrono::seconds(6);
constexpr auto kProbeLimit = std::chrono::seconds(2);
// 10 ms blocks keep the sound close to the picture.
constexpr uint32_t kFragmentBytes = kSampleRate / 100 * kChannels * sizeof(float);
// A sound server that went away (restarted, crashed, the user's session re-logged) is
// asked again soon, then less often, so a server that stays away costs next to nothing.
constexpr pa_usec_t kFirstRetryUs = 500 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kLastRetryUs = 5 * PA_USEC_PER_SEC;

// The context string is part of the lookup key: with another one the translations are no longer
// found and the source text is shown.
QString tr(const char *text)
{
    return QCoreApplication::translate("ProcessLoopback", text);
}

// What went wrong, in words the user can act on; the library's own words for the rare rest.
QString problemText(int error)
{
    switch (error) {
    case PA_ERR_CONNECTIONTERMINATED:
        return tr("사운드 서버가 멈췄습니다");
    case PA_ERR_CONNECTIONREFUSED:
        return tr("사운드 서버가 연결을 받지 않습니다");
    case PA_ERR_NOENTITY:
        return tr("그런 장치나 서버가 없습니다");
    case PA_ERR_KILLED:
        return tr("사운드 서버가 녹음을 끊었습니다");
    case PA_ERR_ACCESS:
        return tr("사운드 서버가 접근을 막았습니다");
    case PA_ERR_TIMEOUT:
        return tr("사운드 서버가 제때 답하지 않습니다");
    default:
        return QString::fromLocal8Bit(pa_strerror(error));
    }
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

// One run from start to stop. All its members but the hand-over fields and the note
// belong to the main loop's thread once that runs; the owner touches them only before
// the loop starts or after it has stopped.
//
// Once the first recording works, nothing ends the run but stop(): a lost server, a
// broken recording or a missing output only leave a note and are tried again, with the
// same callback, until sound flows once more.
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
    static void contextState(pa_context *context, void *self);
    static void serverInfo(pa_context *context, const pa_server_info *info, void *self);
    static void sinkInfo(pa_context *context, const pa_sink_info *info, int eol, void *self);
    static void streamState(pa_stream *stream, void *self);
    static void streamRead(pa_stream *stream, size_t bytes, void *self);
    static void serverEvent(pa_context *context, pa_subscription_event_type_t type, uint32_t index, void *self);
    static void retryDue(pa_mainloop_api *api, pa_time_event *event, const struct timeval *when, void *self);

    // False with the reason's code in *error when the connection cannot even begin.
    bool connectContext(int *error);
    void dropContext();
    void dropStream();
    void askForDefaultSink();
    void recordFrom(const char *monitorSource);
    void recording();
    // Before the first recording the run fails with `text`; later it becomes the note and
    // the step is tried again.
    void fail(const QString &text);
    void serverLost(int error);
    void scheduleRetry();
    void cancelRetry();
    void retry();
    void finishOpening(const QString &error);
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

    // The loop thread's own state of the run.
    bool m_capturing = false;  // a recording has worked once: failures are retried
    bool m_serverLost = false; // between losing the server and its next ready context
    pa_time_event *m_retryTimer = nullptr;
    bool m_retryPending = false;
    pa_usec_t m_retryDelay = kFirstRetryUs;
    pa_usec_t m_lostAt = 0; // when sound stopped flowing, for the log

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
        return tr("사운드 서버에 연결할 수 없습니다 (%1)").arg(problemText(PA_ERR_INTERNAL));
    int error = 0;
    if (!connectContext(&error))
        return tr("사운드 서버에 연결할 수 없습니다 (%1)").arg(problemText(error));
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return tr("사운드 서버에 연결할 수 없습니다 (%1)").arg(problemText(PA_ERR_INTERNAL));

    std::unique_lock lock(m_openLock);
    if (!m_openDone.wait_for(lock, kOpenLimit, [this] { return m_opened; }))
        return tr("사운드 서버가 출력 장치의 모니터를 열지 않습니다");
    return m_openError;
}

void PulseSession::close()
{
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop); // joins: no callback runs after this
    if (m_retryTimer) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(m_retryTimer);
        m_retryTimer = nullptr;
    }
    dropStream();
    dropContext();
    if (m_loop) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

bool PulseSession::connectContext(int *error)
{
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), clientName().constData());
    if (!m_context) {
        *error = PA_ERR_INTERNAL;
        return false;
    }
    pa_context_set_state_callback(m_context, &PulseSession::contextState, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        *error = pa_context_errno(m_context);
        return false;
    }
    return true;
}

void PulseSession::dropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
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
        if (m_opened)
            return;
        m_opened = true;
        m_openError = error;
    }
    m_openDone.notify_all();
}

void PulseSession::fail(const QString &text)
{
    if (!m_capturing) {
        finishOpening(text);
        return;
    }
    if (!m_lostAt)
        m_lostAt = pa_rtclock_now();
    setNote(text);
    scheduleRetry();
}

void PulseSession::serverLost(int error)
{
    if (!m_capturing) {
        finishOpening(tr("사운드 서버에 연결할 수 없습니다 (%1)").arg(problemText(error)));
        return;
    }
    // While reconnecting, each refused attempt is the same loss: the note keeps its cause.
    if (!m_serverLost) {
        m_serverLost = true;
        qWarning("system sound: lost the sound server (%s); reconnecting", pa_strerror(error));
        if (!m_lostAt)
            m_lostAt = pa_rtclock_now();
        setNote(tr("사운드 서버와의 연결이 끊어졌습니다 (%1). 다시 연결하는 중…").arg(problemText(error)));
    }
    scheduleRetry();
}

void PulseSession::scheduleRetry()
{
    if (m_retryPending)
        return;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    // The main loop turns a wall-clock time into its monotonic clock when it takes it, so
    // a clock change later does not move the try.
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), m_retryDelay);
    if (m_retryTimer)
        api->time_restart(m_retryTimer, &when);
    else
        m_retryTimer = api->time_new(api, &when, &PulseSession::retryDue, this);
    m_retryPending = m_retryTimer != nullptr;
    m_retryDelay = std::min(m_retryDelay * 2, kLastRetryUs);
}

void PulseSession::cancelRetry()
{
    if (m_retryPending)
        pa_threaded_mainloop_get_api(m_loop)->time_restart(m_retryTimer, nullptr);
    m_retryPending = false;
}

void PulseSession::retryDue(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
{
    auto *session = static_cast<PulseSession *>(self);
    session->m_retryPending = false;
    session->retry();
}

void PulseSession::retry()
{
    if (m_stream && PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        return; // a change of the default output brought it back meanwhile
    if (m_context && PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
        if (pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            // The server is there; only the recording is not.
            dropStream();
            m_sink.clear();
            askForDefaultSink();
        }
        return; // a connection under way tells its own outcome
    }
    dropStream();
    dropContext();
    m_sink.clear();
    int error = 0;
    if (!connectContext(&error))
        serverLost(error);
}

void PulseSession::contextState(pa_context *context, void *self)
{
    auto *session = static_cast<PulseSession *>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        session->m_serverLost = false;
        pa_context_set_subscribe_callback(context, &PulseSession::serverEvent, session);
        pa_operation_unref(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
        session->askForDefaultSink();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        // The context is dropped by the retry, outside of its own callback.
        session->serverLost(pa_context_errno(context));
        break;
    default:
        break;
    }
}

void PulseSession::askForDefaultSink()
{
    pa_operation *operation = pa_context_get_server_info(m_context, &PulseSession::serverInfo, this);
    if (!operation) {
        fail(tr("사운드 서버가 응답하지 않습니다"));
        return;
    }
    pa_operation_unref(operation);
}

void PulseSession::serverInfo(pa_context *context, const pa_server_info *info, void *self)
{
    auto *session = static_cast<PulseSession *>(self);
    if (!info || !info->default_sink_name || !*info->default_sink_name) {
        session->fail(tr("기본 출력 장치의 모니터를 열 수 없습니다 (%1)").arg(problemText(PA_ERR_NOENTITY)));
        return;
    }
    if (session->m_stream && session->m_sink == info->default_sink_name)
        return; // some other server change
    session->m_sink = info->default_sink_name;
    pa_operation *operation = pa_context_get_sink_info_by_name(context, info->default_sink_name,
                                                               &PulseSession::sinkInfo, session);
    if (!operation) {
        session->fail(tr("기본 출력 장치의 모니터를 열 수 없습니다 (%1)").arg(problemText(pa_context_errno(context))));
        return;
    }
    pa_operation_unref(operation);
}

void PulseSession::sinkInfo(pa_context *context, const pa_sink_info *info, int eol, void *self)
{
    auto *session = static_cast<PulseSession *>(self);
    if (eol > 0)
        return;
    if (eol < 0 || !info || !info->monitor_source_name) {
        // Asked again at the next try or server change.
        session->m_sink.clear();
        session->fail(tr("기본 출력 장치의 모니터를 열 수 없습니다 (%1)").arg(problemText(pa_context_errno(context))));
        return;
    }
    session->recordFrom(info->monitor_source_name);
}

void PulseSession::recordFrom(const char *monitorSource)
{
    // When the default output changed, leave the old one's monitor for the new one's.
    dropStream();
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kSampleRate, kChannels};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    m_stream = pa_stream_new(m_context, "system sound", &format, &map);
    if (!m_stream) {
        fail(tr("오디오 형식을 열 수 없습니다 (%1)").arg(problemText(pa_context_errno(m_context))));
        return;
    }
    pa_stream_set_state_callback(m_stream, &PulseSession::streamState, this);
    pa_stream_set_read_callback(m_stream, &PulseSession::streamRead, this);
    pa_buffer_attr buffer;
    buffer.maxlength = uint32_t(-1);
    buffer.tlength = uint32_t(-1);
    buffer.prebuf = uint32_t(-1);
    buffer.minreq = uint32_t(-1);
    buffer.fragsize = kFragmentBytes;
    if (pa_stream_connect_record(m_stream, monitorSource, &buffer, PA_STREAM_ADJUST_LATENCY) < 0)
        fail(tr("캡처를 시작할 수 없습니다 (%1)").arg(problemText(pa_context_errno(m_context))));
}

void PulseSession::recording()
{
    if (m_capturing && m_lostAt) {
        qInfo("system sound: recording again after %.1f s", double(pa_rtclock_now() - m_lostAt) / PA_USEC_PER_SEC);
        setNote(QString());
    }
    m_capturing = true;
    m_lostAt = 0;
    m_retryDelay = kFirstRetryUs;
    cancelRetry();
    finishOpening(QString());
}

void PulseSession::streamState(pa_stream *stream, void *self)
{
    auto *session = static_cast<PulseSession *>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        session->recording();
        break;
    case PA_STREAM_FAILED: {
        pa_context *context = pa_stream_get_context(stream);
        // A stream that fails with its connection is the connection's failure, told there.
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            break;
        const int error = pa_context_errno(context);
        if (!session->m_capturing) {
            session->fail(tr("캡처를 시작할 수 없습니다 (%1)").arg(problemText(error)));
            break;
        }
        qWarning("system sound: the recording broke (%s); opening it again", pa_strerror(error));
        session->fail(tr("녹음이 끊어졌습니다 (%1). 다시 여는 중…").arg(problemText(error)));
        break;
    }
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
