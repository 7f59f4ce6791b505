/*
 * Receives a desktop's screen-cast as a PipeWire stream and hands each usable picture to a
 * callback as a QImage. start() builds a Connection with its own loop thread; format, buffer,
 * picture and error events then arrive there as static callbacks that get the Connection as their
 * data. A picture either points straight into the desktop's buffer or is copied out of it. A
 * buffer lent to an image comes back through ReturnQueue, which any thread may fill and the loop
 * thread empties. stop() closes that queue first and then takes everything down, while images
 * still out keep their memory.
 */
#include "sender/capture/wayland/PipeWireStream.h"

#include "sender/capture/CaptureClock.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <linux/dma-buf.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace orva::sender::wayland {

namespace {

// Enough that one picture kept by the sender (and one being read by the pump) still
// leaves the desktop buffers to draw into.
constexpr int kWantedBuffers = 4;
constexpr int kMinBuffers = 2;
constexpr int kMaxBuffers = 16;
constexpr int kMaxSide = 16384;

// Later starts find the library already initialised; call_once also covers two streams started
// from different threads.
void initialisePipeWire()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// SPA names the bytes in memory order, while RGB32 and ARGB32 are native 32-bit words. On a
// little-endian machine a red BGRx pixel lies as 00 00 FF xx and reads as 0xxxFF0000, which is
// RGB32. Other formats become Invalid, and process() then drops the pictures.
QImage::Format imageFormatOf(uint32_t videoFormat)
{
    switch (videoFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
        return QImage::Format_RGB32;
    case SPA_VIDEO_FORMAT_BGRA:
        return QImage::Format_ARGB32;
    case SPA_VIDEO_FORMAT_RGBx:
        return QImage::Format_RGBX8888;
    case SPA_VIDEO_FORMAT_RGBA:
        return QImage::Format_RGBA8888;
    default:
        return QImage::Format_Invalid;
    }
}

// Our own read-only view of a buffer's memory: it stays valid after the stream unmaps
// or forgets the buffer, for as long as an image still points into it.
struct Mapping
{
    Mapping(void *address, size_t size)
        : base(address)
        , length(size)
    {
    }
    ~Mapping() { ::munmap(base, length); }
    // A copy would unmap the same memory a second time, so sharing goes through shared_ptr.
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
    void *base;
    size_t length;
};

// Hangs on pw_buffer::user_data from onAddBuffer until dropRecord deletes it. The fd is borrowed
// from the stream and not closed here.
struct BufferRecord
{
    // Images name their buffer by this number and not by pointer: the buffer may be freed before
    // the image, and a number is not given out twice within a connection.
    quint64 serial = 0;
    std::shared_ptr<Mapping> mapping; // null when the memory is not ours to keep
    const uchar *memory = nullptr;    // start of the buffer's data (before the chunk offset)
    size_t size = 0;
    bool dmaBuf = false;
    int fd = -1;
    bool held = false; // an image still points into it
};

// Buffers whose last image went away, on their way back to the stream's thread.
struct ReturnQueue
{
    // Guards `open` and `serials`. `loop` and `event` are set before the loop thread starts.
    std::mutex mutex;
    // Turned false by stop(); after that the loop and its event may be gone and must not be
    // touched.
    bool open = true;
    std::vector<quint64> serials;
    pw_loop *loop = nullptr;
    spa_source *event = nullptr;
};

// What an image carries while it points into a buffer. Both shared pointers let the image outlive
// the stream: the queue can still be asked whether it is open, and the pixels stay mapped.
struct HeldImage
{
    std::shared_ptr<ReturnQueue> returns;
    quint64 serial;
    std::shared_ptr<Mapping> mapping;
};

// Qt calls this when the last copy of the image goes away, on whatever thread that happens, so it
// may not touch the stream itself. It leaves the serial and wakes the loop, where onReturns does
// the rest. Signalling under the mutex keeps stop() from closing the queue and destroying the
// event in between.
void releaseHeldImage(void *info)
{
    auto *held = static_cast<HeldImage *>(info);
    {
        std::lock_guard lock(held->returns->mutex);
        if (held->returns->open) {
            held->returns->serials.push_back(held->serial);
            pw_loop_signal_event(held->returns->loop, held->returns->event);
        }
    }
    delete held;
}

const spa_pod *buildEnumFormat(spa_pod_builder *builder, int frameRate)
{
    spa_pod_frame object;
    spa_pod_frame choice;
    spa_pod_builder_push_object(builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_prop(builder, SPA_FORMAT_mediaType, 0);
    spa_pod_builder_id(builder, SPA_MEDIA_TYPE_video);
    spa_pod_builder_prop(builder, SPA_FORMAT_mediaSubtype, 0);
    spa_pod_builder_id(builder, SPA_MEDIA_SUBTYPE_raw);
    spa_pod_builder_prop(builder, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_push_choice(builder, &choice, SPA_CHOICE_Enum, 0);
    // In an enum choice the first value is the preferred one and the alternatives follow it, so
    // BGRx stands twice: once as the preference and once as a permitted value.
    for (const uint32_t format : {SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                  SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA})
        spa_pod_builder_id(builder, format);
    spa_pod_builder_pop(builder, &choice);
    spa_pod_builder_prop(builder, SPA_FORMAT_VIDEO_size, 0);
    spa_pod_builder_push_choice(builder, &choice, SPA_CHOICE_Range, 0);
    // A range choice is read as preferred, smallest, largest, in that order; the frame rate and
    // the buffer count below follow the same order.
    spa_pod_builder_rectangle(builder, 1920, 1080);
    spa_pod_builder_rectangle(builder, 1, 1);
    spa_pod_builder_rectangle(builder, kMaxSide, kMaxSide);
    spa_pod_builder_pop(builder, &choice);
    spa_pod_builder_prop(builder, SPA_FORMAT_VIDEO_framerate, 0);
    spa_pod_builder_push_choice(builder, &choice, SPA_CHOICE_Range, 0);
    // Desktops deliver at the preferred rate: a lower one than the stream's would make
    // every other interval a repeat.
    spa_pod_builder_fraction(builder, uint32_t(std::clamp(frameRate, 1, 1000)), 1);
    // A lower bound of 0/1 also admits sources that declare a variable rate.
    spa_pod_builder_fraction(builder, 0, 1);
    spa_pod_builder_fraction(builder, 1000, 1);
    spa_pod_builder_pop(builder, &choice);
    return static_cast<const spa_pod *>(spa_pod_builder_pop(builder, &object));
}

const spa_pod *buildBuffers(spa_pod_builder *builder)
{
    spa_pod_frame object;
    spa_pod_frame choice;
    spa_pod_builder_push_object(builder, &object, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers);
    spa_pod_builder_prop(builder, SPA_PARAM_BUFFERS_buffers, 0);
    spa_pod_builder_push_choice(builder, &choice, SPA_CHOICE_Range, 0);
    spa_pod_builder_int(builder, kWantedBuffers);
    spa_pod_builder_int(builder, kMinBuffers);
    spa_pod_builder_int(builder, kMaxBuffers);
    spa_pod_builder_pop(builder, &choice);
    spa_pod_builder_prop(builder, SPA_PARAM_BUFFERS_dataType, 0);
    spa_pod_builder_push_choice(builder, &choice, SPA_CHOICE_Flags, 0);
    // The data types are a bit mask. The first and last kinds are file descriptors that
    // onAddBuffer maps; MemPtr is a plain address that process() reads from the plane.
    spa_pod_builder_int(builder, (1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_DmaBuf));
    spa_pod_builder_pop(builder, &choice);
    return static_cast<const spa_pod *>(spa_pod_builder_pop(builder, &object));
}

// Asks for the header on each buffer, because its flags are where process() learns that a picture
// is corrupted.
const spa_pod *buildHeaderMeta(spa_pod_builder *builder)
{
    spa_pod_frame object;
    spa_pod_builder_push_object(builder, &object, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
    spa_pod_builder_prop(builder, SPA_PARAM_META_type, 0);
    spa_pod_builder_id(builder, SPA_META_Header);
    spa_pod_builder_prop(builder, SPA_PARAM_META_size, 0);
    spa_pod_builder_int(builder, sizeof(spa_meta_header));
    return static_cast<const spa_pod *>(spa_pod_builder_pop(builder, &object));
}

// Brackets the processor's reads of a dma-buf, so that they see what the device has written. Each
// start needs its matching end; a call interrupted by a signal is repeated.
void syncDmaBuf(int fd, bool start)
{
    dma_buf_sync sync{};
    sync.flags = DMA_BUF_SYNC_READ | (start ? DMA_BUF_SYNC_START : DMA_BUF_SYNC_END);
    while (::ioctl(fd, DMA_BUF_IOCTL_SYNC, &sync) == -1 && errno == EINTR) {}
}

} // namespace

// Everything belonging to one start(). PipeWire keeps its address as the callbacks' data, so it
// must not move while the listeners are attached. It has no destructor that frees the PipeWire
// objects: stop() does that in order.
struct PipeWireStream::Connection
{
    PipeWireStream *owner = nullptr;
    FrameCallback onFrame;
    ErrorCallback onError;
    pw_thread_loop *threadLoop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    pw_stream *stream = nullptr;
    pw_registry *registry = nullptr;
    quint32 nodeId = 0;
    spa_hook coreListener{};
    spa_hook streamListener{};
    spa_hook registryListener{};
    std::shared_ptr<ReturnQueue> returns = std::make_shared<ReturnQueue>();

    // Touched on the stream's thread only.
    spa_video_info_raw format{};
    // Invalid until a usable format is agreed; process() gives buffers straight back meanwhile.
    QImage::Format imageFormat = QImage::Format_Invalid;
    // The buffers the stream has at present, by serial. A serial missing here belongs to a buffer
    // already removed.
    std::unordered_map<quint64, pw_buffer *> live;
    quint64 nextSerial = 1;
    // Equals the number of live records with `held` set. Whatever changes one must change the
    // other, or process() misjudges how many buffers the desktop has left.
    int heldCount = 0;

    static void onParamChanged(void *data, uint32_t id, const spa_pod *param);
    static void onStateChanged(void *data, pw_stream_state old, pw_stream_state state, const char *error);
    static void onAddBuffer(void *data, pw_buffer *buffer);
    static void onRemoveBuffer(void *data, pw_buffer *buffer);
    static void onProcess(void *data);
    static void onCoreError(void *data, uint32_t id, int seq, int res, const char *message);
    static void onGlobalRemoved(void *data, uint32_t id);
    static void onReturns(void *data, uint64_t count);

    void process();
    void hand(QImage image);
    void dropRecord(pw_buffer *buffer);
};

// Runs when the format is agreed or changes, and answers with the buffers and metadata wanted for
// it. A null param means the format was cleared and is ignored.
void PipeWireStream::Connection::onParamChanged(void *data, uint32_t id, const spa_pod *param)
{
    auto *self = static_cast<Connection *>(data);
    if (!param || id != SPA_PARAM_Format)
        return;
    uint32_t mediaType = 0;
    uint32_t mediaSubtype = 0;
    if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video
        || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
        return;
    spa_video_info_raw format{};
    if (spa_format_video_raw_parse(param, &format) < 0)
        return;
    self->format = format;
    self->imageFormat = imageFormatOf(format.format);
    // process() relies on these bounds: a height of 0 would wrap its `height - 1`, and at most
    // 16384 pixels a row keeps the row length at 65536 bytes or less.
    if (format.size.width == 0 || format.size.height == 0 || format.size.width > kMaxSide
        || format.size.height > kMaxSide)
        self->imageFormat = QImage::Format_Invalid;

    uint8_t space[512];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, space, sizeof(space));
    // Both pods lie in `space`, which has to last until the update call returns.
    const spa_pod *params[] = {buildBuffers(&builder), buildHeaderMeta(&builder)};
    pw_stream_update_params(self->stream, params, 2);
}

// Tells the owner about a stream that failed or was let go. A stream going from error to
// unconnected is not reported again, since the error already was.
void PipeWireStream::Connection::onStateChanged(void *data, pw_stream_state old, pw_stream_state state,
                                                const char *error)
{
    auto *self = static_cast<Connection *>(data);
    if (!self->onError)
        return;
    if (state == PW_STREAM_STATE_ERROR)
        self->onError(QString::fromUtf8(error ? error : "stream error"));
    // Only stop() disconnects on purpose, and it hears nothing any more: this is the media
    // server letting go of the stream.
    else if (state == PW_STREAM_STATE_UNCONNECTED && old != PW_STREAM_STATE_UNCONNECTED && old != PW_STREAM_STATE_ERROR)
        self->onError(QStringLiteral("the media server disconnected the stream"));
}

// Runs on the loop thread like the other callbacks. `res` is a negative errno value, hence the
// sign change for strerror.
void PipeWireStream::Connection::onCoreError(void *data, uint32_t id, int, int res, const char *message)
{
    auto *self = static_cast<Connection *>(data);
    // Errors of other objects come back to their own listeners; the core's are fatal.
    if (id == PW_ID_CORE && self->onError)
        self->onError(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(message ? message : ""),
                                                    QString::fromUtf8(std::strerror(-res))));
}

void PipeWireStream::Connection::onGlobalRemoved(void *data, uint32_t id)
{
    auto *self = static_cast<Connection *>(data);
    // The desktop's node went away (its screen-cast ended or its process died): our stream
    // stays connected to nothing and would wait for pictures for ever.
    if (id == self->nodeId && self->onError)
        self->onError(QStringLiteral("the desktop's stream node was removed"));
}

void PipeWireStream::Connection::onAddBuffer(void *data, pw_buffer *buffer)
{
    auto *self = static_cast<Connection *>(data);
    auto *record = new BufferRecord;
    record->serial = self->nextSerial++;
    buffer->user_data = record;
    self->live.emplace(record->serial, buffer);
    // The record is registered even when no memory can be had for it. Its `memory` then stays null
    // and, unless the plane brings its own address, process() gives the buffer back unread.
    if (buffer->buffer->n_datas < 1)
        return;
    const spa_data &plane = buffer->buffer->datas[0];
    if (plane.type == SPA_DATA_MemFd || plane.type == SPA_DATA_DmaBuf) {
        // Maps from the start of the file because mmap wants a page-aligned offset and mapoffset
        // need not be one. With mapoffset 100 and maxsize 8000, 8100 bytes are mapped and the data
        // starts at base + 100; `size` stays 8000, counted from there.
        const size_t length = size_t(plane.mapoffset) + plane.maxsize;
        void *base = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, int(plane.fd), 0);
        if (base == MAP_FAILED)
            return;
        record->mapping = std::make_shared<Mapping>(base, length);
        record->memory = static_cast<const uchar *>(base) + plane.mapoffset;
        record->size = plane.maxsize;
        record->dmaBuf = plane.type == SPA_DATA_DmaBuf;
        record->fd = int(plane.fd);
    }
}

// Forgets a buffer that the stream is about to free, without queueing it. An image that still
// points into it later returns a serial that onReturns no longer finds.
void PipeWireStream::Connection::dropRecord(pw_buffer *buffer)
{
    auto *record = static_cast<BufferRecord *>(buffer->user_data);
    if (!record)
        return;
    live.erase(record->serial);
    if (record->held)
        --heldCount;
    buffer->user_data = nullptr;
    delete record; // an image still reading it keeps the mapping alive
}

void PipeWireStream::Connection::onRemoveBuffer(void *data, pw_buffer *buffer)
{
    static_cast<Connection *>(data)->dropRecord(buffer);
}

// Several signals may be answered by one call, so it takes the whole list and not one serial.
void PipeWireStream::Connection::onReturns(void *data, uint64_t)
{
    auto *self = static_cast<Connection *>(data);
    std::vector<quint64> serials;
    {
        std::lock_guard lock(self->returns->mutex);
        // Swapping keeps the lock short: threads that release images do not wait while buffers are
        // queued.
        serials.swap(self->returns->serials);
    }
    for (const quint64 serial : serials) {
        const auto found = self->live.find(serial);
        if (found == self->live.end())
            continue; // renegotiated away meanwhile
        auto *record = static_cast<BufferRecord *>(found->second->user_data);
        if (!record || !record->held)
            continue;
        record->held = false;
        --self->heldCount;
        // The buffer was kept back since process() lent it out; from here the desktop may draw
        // over it, which is why no image may point into it any more.
        pw_stream_queue_buffer(self->stream, found->second);
    }
}

void PipeWireStream::Connection::onProcess(void *data)
{
    static_cast<Connection *>(data)->process();
}

void PipeWireStream::Connection::process()
{
    // Only the newest picture matters; older ones waiting behind it go straight back.
    pw_buffer *buffer = pw_stream_dequeue_buffer(stream);
    if (!buffer)
        return;
    // With three pictures waiting, the first two are queued back and the third is used.
    while (pw_buffer *newer = pw_stream_dequeue_buffer(stream)) {
        pw_stream_queue_buffer(stream, buffer);
        buffer = newer;
    }
    auto *record = static_cast<BufferRecord *>(buffer->user_data);
    const spa_buffer *spaBuffer = buffer->buffer;
    const auto *header = static_cast<const spa_meta_header *>(
        spa_buffer_find_meta_data(spaBuffer, SPA_META_Header, sizeof(spa_meta_header)));
    const bool corrupted = header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED);
    // Every way out of this method must queue the buffer again or lend it to an image; otherwise
    // the desktop would have one fewer to draw into.
    if (!record || !onFrame || imageFormat == QImage::Format_Invalid || spaBuffer->n_datas < 1 || corrupted) {
        pw_stream_queue_buffer(stream, buffer);
        return;
    }
    const spa_data &plane = spaBuffer->datas[0];
    const uchar *memory = record->memory;
    size_t size = record->size;
    // This memory belongs to the stream and has no Mapping to keep it alive, so such a picture is
    // copied below.
    if (plane.type == SPA_DATA_MemPtr && plane.data) {
        memory = static_cast<const uchar *>(plane.data);
        size = plane.maxsize;
    }
    const int width = int(format.size.width);
    const int height = int(format.size.height);
    const qsizetype rowBytes = qsizetype(width) * 4;
    // Without a positive stride the rows are taken as packed: 1920 pixels give 7680 bytes.
    const qsizetype stride = plane.chunk->stride > 0 ? plane.chunk->stride : rowBytes;
    const size_t offset = plane.chunk->offset;
    // The desktop's word on where the picture lies is checked against the buffer's size.
    const bool fits = memory && plane.chunk->size > 0 && stride >= rowBytes && offset <= size
                      && size_t(stride) * size_t(height - 1) + size_t(rowBytes) <= size - offset;
    // The last row needs its pixels but not its padding: 1920x1080 with a stride of 8192 needs
    // 8192 * 1079 + 7680 = 8846848 bytes. The offset is compared first so that `size - offset`
    // cannot wrap below zero.
    if (!fits || (plane.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)) {
        pw_stream_queue_buffer(stream, buffer);
        return;
    }
    const uchar *pixels = memory + offset;

    // Keeping this buffer must leave the desktop at least one to draw the next picture in.
    const int buffers = int(live.size());
    // Of 4 buffers, 3 can be lent: with 2 held, 2 + 2 <= 4 still passes, with 3 held it does not
    // and the picture is copied. Of 2 buffers one can be lent. A dma-buf is copied regardless, as
    // its reads must lie between the sync calls.
    if (record->mapping && !record->dmaBuf && heldCount + 2 <= buffers) {
        auto *held = new HeldImage{returns, record->serial, record->mapping};
        // Made from const memory, the image is read-only: Qt copies the pixels before a write, so
        // a consumer drawing on it does not alter the desktop's buffer.
        QImage image(pixels, width, height, stride, imageFormat, releaseHeldImage, held);
        record->held = true;
        ++heldCount;
        hand(std::move(image));
        return;
    }
    // The image owns its memory here, so the buffer is free again as soon as the rows are copied.
    QImage copy(width, height, imageFormat);
    if (!copy.isNull()) {
        if (record->dmaBuf)
            syncDmaBuf(record->fd, true);
        // Row by row, because the buffer's stride may differ from the image's own line length.
        for (int row = 0; row < height; ++row)
            std::memcpy(copy.scanLine(row), pixels + qsizetype(row) * stride, size_t(rowBytes));
        if (record->dmaBuf)
            syncDmaBuf(record->fd, false);
    }
    // Queued before the callback runs, so the desktop has the buffer back however long the
    // consumer takes. This also happens when the image could not be allocated.
    pw_stream_queue_buffer(stream, buffer);
    if (copy.isNull())
        return;
    owner->m_copied.fetch_add(1, std::memory_order_relaxed);
    hand(std::move(copy));
}

// Calls the consumer on the loop thread: while it runs, no further picture, returned buffer or
// error is handled. The timestamp is the moment of handing over on the capture clock, not a time
// from the desktop.
void PipeWireStream::Connection::hand(QImage image)
{
    owner->m_frames.fetch_add(1, std::memory_order_relaxed);
    CapturedFrame frame;
    frame.image = std::move(image);
    frame.timestampNs = capture::monotonicNs();
    onFrame(frame);
}

PipeWireStream::PipeWireStream() = default;

PipeWireStream::~PipeWireStream()
{
    stop();
}

bool PipeWireStream::start(int remoteFd, quint32 nodeId, FrameCallback onFrame, ErrorCallback onError, QString *error)
{
    stop();
    initialisePipeWire();
    // remoteFd belongs to this method from the call on. `fdTaken` says whether PipeWire has it
    // already: pw_context_connect_fd takes it over even when it fails, and closing it again could
    // hit a descriptor opened since.
    const auto fail = [error, remoteFd](const QString &reason, bool fdTaken) {
        if (!fdTaken && remoteFd >= 0)
            ::close(remoteFd);
        if (error)
            *error = reason;
        return false;
    };
    auto connection = std::make_unique<Connection>();
    connection->owner = this;
    connection->onFrame = std::move(onFrame);
    connection->onError = std::move(onError);
    connection->threadLoop = pw_thread_loop_new("orva-pipewire", nullptr);
    if (!connection->threadLoop)
        return fail(QStringLiteral("pw_thread_loop_new: %1").arg(QString::fromUtf8(std::strerror(errno))), false);
    pw_loop *loop = pw_thread_loop_get_loop(connection->threadLoop);
    connection->context = pw_context_new(loop, nullptr, 0);
    if (!connection->context) {
        // Up to here the objects are taken down by hand; once the connection is in m_connection,
        // stop() does it.
        pw_thread_loop_destroy(connection->threadLoop);
        return fail(QStringLiteral("pw_context_new: %1").arg(QString::fromUtf8(std::strerror(errno))), false);
    }
    m_connection = std::move(connection);
    Connection &c = *m_connection;
    c.returns->loop = loop;
    c.returns->event = pw_loop_add_event(loop, &Connection::onReturns, &c);

    // The event tables are static because a listener keeps a pointer to its table, which must
    // outlast this method.
    static const pw_core_events coreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.error = &Connection::onCoreError;
        return events;
    }();
    static const pw_stream_events streamEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = &Connection::onStateChanged;
        events.param_changed = &Connection::onParamChanged;
        events.add_buffer = &Connection::onAddBuffer;
        events.remove_buffer = &Connection::onRemoveBuffer;
        events.process = &Connection::onProcess;
        return events;
    }();

    if (pw_thread_loop_start(c.threadLoop) < 0) {
        stop();
        return fail(QStringLiteral("pw_thread_loop_start"), false);
    }
    // While the lock is held the loop thread dispatches nothing, so no event meets a half-built
    // connection.
    pw_thread_loop_lock(c.threadLoop);
    c.core = pw_context_connect_fd(c.context, remoteFd, nullptr, 0);
    if (!c.core) {
        // Saved at once, because unlocking and stop() may change errno.
        const int code = errno;
        pw_thread_loop_unlock(c.threadLoop);
        stop();
        return fail(QStringLiteral("pw_context_connect_fd: %1").arg(QString::fromUtf8(std::strerror(code))), true);
    }
    pw_core_add_listener(c.core, &c.coreListener, &coreEvents, &c);
    static const pw_registry_events registryEvents = [] {
        pw_registry_events events{};
        events.version = PW_VERSION_REGISTRY_EVENTS;
        events.global_remove = &Connection::onGlobalRemoved;
        return events;
    }();
    c.nodeId = nodeId;
    c.registry = pw_core_get_registry(c.core, PW_VERSION_REGISTRY, 0);
    if (c.registry)
        pw_registry_add_listener(c.registry, &c.registryListener, &registryEvents, &c);
    c.stream = pw_stream_new(c.core, "ORVA Riradi Dezuro",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    int result = c.stream ? 0 : -errno;
    if (c.stream) {
        pw_stream_add_listener(c.stream, &c.streamListener, &streamEvents, &c);
        uint8_t space[512];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, space, sizeof(space));
        const spa_pod *params[] = {buildEnumFormat(&builder, m_frameRate)};
        // Without the flag for mapping buffers PipeWire leaves descriptors unmapped, so
        // onAddBuffer does it. Without the flag for realtime processing onProcess runs on the loop
        // thread like the other callbacks, so `live` and `heldCount` need no lock.
        result = pw_stream_connect(c.stream, PW_DIRECTION_INPUT, nodeId, PW_STREAM_FLAG_AUTOCONNECT, params, 1);
    }
    pw_thread_loop_unlock(c.threadLoop);
    // The lock has to be free before this point, because stop() waits for the loop thread to end.
    if (result < 0) {
        stop();
        return fail(QStringLiteral("pw_stream_connect: %1").arg(QString::fromUtf8(std::strerror(-result))), true);
    }
    // Success means the connection was asked for. The format, the pictures and later failures
    // arrive through the callbacks.
    return true;
}

// Does nothing when not started, so start() and the destructor can call it freely. It must not run
// on the loop thread, and so not from inside onFrame or onError, because it waits for that thread
// to end.
void PipeWireStream::stop()
{
    if (!m_connection)
        return;
    Connection &c = *m_connection;
    {
        // From here a released image only frees its own share and no longer signals the event
        // destroyed below.
        std::lock_guard lock(c.returns->mutex);
        c.returns->open = false;
    }
    pw_thread_loop_lock(c.threadLoop);
    if (c.stream) {
        spa_hook_remove(&c.streamListener);
        // The stream frees its buffers without telling us any more: forget ours first.
        for (const auto &[serial, buffer] : std::unordered_map(c.live))
            c.dropRecord(buffer);
        pw_stream_disconnect(c.stream);
        pw_stream_destroy(c.stream);
    }
    if (c.registry) {
        spa_hook_remove(&c.registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy *>(c.registry));
    }
    if (c.core) {
        spa_hook_remove(&c.coreListener);
        pw_core_disconnect(c.core);
    }
    if (c.returns->event)
        pw_loop_destroy_source(c.returns->loop, c.returns->event);
    // Unlocked before stopping: the loop thread needs the lock to finish, and waiting for it with
    // the lock held would never end.
    pw_thread_loop_unlock(c.threadLoop);
    pw_thread_loop_stop(c.threadLoop);
    // The context uses the loop, so it goes before the loop is destroyed and after its thread has
    // ended.
    pw_context_destroy(c.context);
    pw_thread_loop_destroy(c.threadLoop);
    m_connection.reset();
}

// The two numbers are read one after the other, not as one snapshot. A copied picture is added to
// m_copied before m_frames, so a reader on another thread may catch the first without the second.
PipeWireStream::Counters PipeWireStream::counters() const
{
    return {m_frames.load(std::memory_order_relaxed), m_copied.load(std::memory_order_relaxed)};
}

} // namespace orva::sender::wayland
