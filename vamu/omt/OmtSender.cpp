/*
 * Takes pictures and sound on the callers' threads, encodes and frames them there, and queues the
 * finished bytes to a network thread on which SenderNet runs. Both sides share m_counters: a send
 * returns early unless the subscriber counts show a taker, and the highest requested quality
 * steers the encoder. Video and audio have separate locks, so sound does not wait for an encoding.
 * start() sets m_running once everything the sends use is in place; stop() clears it, then takes
 * both locks before it closes the sockets and ends the thread.
 */
#include "vamu/omt/OmtSender.h"

#include "vamu/omt/OmtClock.h"
#include "vamu/omt/OmtDiscovery.h"
#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtHostName.h"
#include "vamu/omt/OmtSourceName.h"
#include "vamu/omt/SenderNet.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstring>
#include <utility>

namespace vamu::omt {

namespace {
constexpr qint64 kMaxAudioBlockBytes = 1024 * 1024;
constexpr int kDefaultFrameRate = 60;
// The frame being encoded, the one kept for repeats, and those the sockets still write.
constexpr int kPooledFrames = 4;
} // namespace

// Rounds to the nearest whole rate: 60000/1001 gives (60000 + 500) / 1001 = 60, where plain
// division would give 59. The sum is taken in 64 bits so that a large numerator cannot overflow
// it.
int roundedFrameRate(int frameRateN, int frameRateD)
{
    if (frameRateD <= 0)
        return kDefaultFrameRate;
    return int((qint64(frameRateN) + frameRateD / 2) / frameRateD);
}

OmtSender::OmtSender(QObject *parent)
    : QObject(parent)
    , m_framePool(kPooledFrames)
{
}

OmtSender::~OmtSender()
{
    // SenderNet holds a pointer to m_counters, so it and its thread must be gone before the
    // members are destroyed.
    stop();
}

bool OmtSender::start(const OmtSenderConfig &config, QString *error)
{
    // Makes a restart possible: without it, m_thread and m_net would be overwritten while the old
    // thread still runs.
    stop();

    m_config = config;
    m_startNs = processClockNs();
    const QString machine = config.machineName.isEmpty() ? shortHostName() : config.machineName;
    const QString name = config.name.isEmpty() ? QStringLiteral("ORVA") : config.name;
    m_fullName = omtSourceName(machine, name);

    SenderNet::Settings settings;
    settings.name = config.name;
    settings.bindAddress = config.bindAddress;
    settings.portMin = config.portMin;
    settings.portMax = config.portMax;
    settings.infoText = infoText(config.productName, config.manufacturer, config.version);
    settings.startNs = m_startNs;
    settings.admission.maxConnections = config.maxConnections;
    settings.admission.maxPerGroup = config.maxConnectionsPerAddress;
    settings.admission.idleMs = config.idleLimitMs;
    settings.admission.silentMs = config.silentLimitMs;
    settings.admission.readingWindowMs = config.readingWindowMs;

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("OMT sender"));
    m_net = new SenderNet(&m_counters, settings);
    m_net->moveToThread(m_thread);
    // Direct connections relay both signals at once on the thread SenderNet emits them from,
    // without waiting for the owner's event loop.
    connect(m_net, &SenderNet::connectionsChanged, this, &OmtSender::connectionsChanged, Qt::DirectConnection);
    connect(m_net, &SenderNet::tallyChanged, this, &OmtSender::tallyChanged, Qt::DirectConnection);
    m_thread->start();

    SenderNet::ListenResult result;
    SenderNet *net = m_net;
    // Runs listen() on the network thread. Blocking keeps the local result alive while the lambda
    // writes to it; the same kind of call in stop() would deadlock if made from the network thread
    // itself.
    QMetaObject::invokeMethod(
        net, [net, &result] { result = net->listen(); }, Qt::BlockingQueuedConnection);
    if (!result.ok) {
        if (error)
            *error = result.error;
        QMetaObject::invokeMethod(
            net, [net] { net->closeEverything(); }, Qt::BlockingQueuedConnection);
        endThread();
        return false;
    }

    m_port = result.port;
    // Reset only once listening has worked, so the figures of the previous run stay readable after
    // stop() and after a failed start().
    m_counters.resetStats();
    // Set after m_net, m_config and m_startNs: the release store pairs with the acquire in
    // isRunning(), so a thread that sees true also sees those values.
    m_running.store(true, std::memory_order_release);
    if (config.advertise) {
        QMap<QString, QString> txt = config.txt;
        if (!txt.contains(QStringLiteral("n")))
            txt.insert(QStringLiteral("n"), m_fullName);
        // Whether the source is advertised is known only once DNS-SD has answered: the
        // log says so then, and again whenever it changes.
        OmtDiscovery *discovery = OmtDiscovery::instance();
        // Kept so that stop() can cut it; otherwise each restart would add another handler and
        // every change would be reported several times.
        m_announcement = connect(discovery, &OmtDiscovery::announcementChanged, this,
                                 [this](int id, bool announced, const QString &text) {
                                     // The discovery object is shared, so changes to other
                                     // registrations arrive here too. An id of 0 stands for no
                                     // registration.
                                     if (id == 0 || id != m_registrationId)
                                         return;
                                     logAnnouncement(announced, text);
                                     emit announcementChanged(announced, text);
                                 });
        m_registrationId = discovery->registerSource(m_fullName, m_port, txt);
    }
    qInfo("OMT sender \"%s\" listening on %s:%u", qUtf8Printable(m_fullName),
          qUtf8Printable(m_config.bindAddress.toString()), unsigned(m_port));
    return true;
}

void OmtSender::logAnnouncement(bool announced, const QString &text) const
{
    const QByteArray name = m_fullName.toUtf8();
    const QByteArray address = m_config.bindAddress.toString().toUtf8();
    // The meaning of text depends on announced: a name the source is advertised under, or the
    // reason why it is not.
    if (announced && text.isEmpty())
        qInfo("OMT sender \"%s\" listening on %s:%u (advertised)", name.constData(), address.constData(),
              unsigned(m_port));
    else if (announced)
        qInfo("OMT sender \"%s\" listening on %s:%u (advertised as \"%s\")", name.constData(), address.constData(),
              unsigned(m_port), qUtf8Printable(text));
    else
        qWarning("OMT sender \"%s\" listening on %s:%u (not advertised: %s)", name.constData(), address.constData(),
                 unsigned(m_port), qUtf8Printable(text));
}

void OmtSender::stop()
{
    // Cut before the source is withdrawn, so the withdrawal itself is not reported as a change.
    disconnect(m_announcement);
    if (m_registrationId != 0) {
        OmtDiscovery::instance()->unregisterSource(m_registrationId);
        m_registrationId = 0;
    }
    if (!m_thread)
        return;

    m_running.store(false, std::memory_order_release);
    {
        // Waits for a picture or sound block in progress; once every socket is gone nothing
        // can be written, and later sends see the cleared flag.
        QMutexLocker videoLock(&m_videoLock);
        // Nothing else here holds both locks, so the order video, then audio cannot clash with
        // another. Sends queue their frames under a lock, so those already queued run before
        // closeEverything().
        QMutexLocker audioLock(&m_audioLock);
        // Forgets the picture, so that resendVideo() cannot repeat it after a restart.
        m_lastVideo = LastVideo();
        SenderNet *net = m_net;
        QMetaObject::invokeMethod(
            net, [net] { net->closeEverything(); }, Qt::BlockingQueuedConnection);
    }
    endThread();

    m_counters.connections.store(0);
    m_counters.videoSubscribers.store(0);
    m_counters.audioSubscribers.store(0);
    m_counters.previewSubscribers.store(0);
    // The exchange reads and clears in one step, so the tally is reported as off only if it was
    // on.
    if (m_counters.tallyBits.exchange(0) != 0)
        emit tallyChanged(false, false);
    emit connectionsChanged(0);
}

// Expects a running thread whose sockets are already closed. m_net is deleted only after wait()
// returns, when no event can still be running on it.
void OmtSender::endThread()
{
    m_thread->quit();
    m_thread->wait();
    delete m_net;
    m_net = nullptr;
    delete m_thread;
    m_thread = nullptr;
}

// All receivers share one encoding, so the most demanding request decides unless the configuration
// fixes a quality. Requests are rounded down to a known step: 70 gives 50, and 30 gives 1.
int OmtSender::chooseQuality() const
{
    if (m_config.quality != 0)
        return m_config.quality;
    const int highest = m_counters.highestQuality.load();
    if (highest >= OmtQualityHigh)
        return OmtQualityHigh;
    if (highest >= OmtQualityMedium)
        return OmtQualityMedium;
    if (highest >= OmtQualityLow)
        return OmtQualityLow;
    return OmtQualityDefault;
}

bool OmtSender::sendVideo(const uint8_t *pixels, int stride, int width, int height, bool alpha, int frameRateN,
                          int frameRateD, qint64 timestamp)
{
    QMutexLocker lock(&m_videoLock);
    if (!isRunning() || m_counters.videoSubscribers.load() <= 0)
        return false;

    QElapsedTimer stopwatch;
    stopwatch.start();
    const int quality = chooseQuality();
    const int fps = roundedFrameRate(frameRateN, frameRateD);
    if (!m_encoder.prepare(width, height, quality, fps))
        return false;
    // The codec writes the picture once, straight behind the headers of the frame that
    // goes on the wire.
    QByteArray frame = m_framePool.take(kVideoPayloadOffset + m_encoder.bufferSize());
    int previewLength = 0;
    if (!m_encoder.encode(pixels, stride, width, height, alpha, quality, fps, &frame, kVideoPayloadOffset,
                          &previewLength)) {
        // m_lastVideo has not been touched yet, so after a failed encoding the previous picture
        // can still be repeated.
        m_framePool.giveBack(std::move(frame));
        return false;
    }
    {
        QMutexLocker statsLock(&m_counters.statsLock);
        m_counters.stats.encodeMs = double(stopwatch.nsecsElapsed()) / 1e6;
        ++m_counters.stats.videoEncodes;
    }

    OmtVideoHeader header;
    header.codec = kCodecVmx1;
    header.width = width;
    header.height = height;
    header.frameRateN = frameRateN;
    // The wire carries the exact rate rather than the rounded fps; a denominator of 0 or less
    // becomes 1.
    header.frameRateD = frameRateD < 2 ? 1 : frameRateD;
    header.aspectRatio = float(width) / float(height < 2 ? 1 : height);
    header.flags = alpha ? OmtVideoFlagAlpha : OmtVideoFlagNone;
    header.colorSpace = 0;
    // Whatever size encode() left the frame at, less the headers, counts as payload. The timestamp
    // 0 is overwritten by fanOutLastVideo().
    writeVideoFrameHeaders(frame.data(), header, 0, frame.size() - kVideoPayloadOffset);
    m_framePool.giveBack(std::move(m_lastVideo.frame));
    m_lastVideo = LastVideo{std::move(frame), previewLength, quality, header};
    fanOutLastVideo(timestamp);
    return true;
}

// Compares the quality that would be chosen now with the one used for the kept frame, so a drop
// also counts: if the choice falls from 100 to 50, the result is false.
bool OmtSender::resendVideo(qint64 timestamp)
{
    QMutexLocker lock(&m_videoLock);
    if (!isRunning() || m_counters.videoSubscribers.load() <= 0)
        return false;
    // A receiver that asks for a better quality than the kept frame has gets a new one.
    if (m_lastVideo.frame.isEmpty() || m_lastVideo.quality != chooseQuality())
        return false;
    fanOutLastVideo(timestamp);
    return true;
}

// The caller holds m_videoLock and has made sure that m_lastVideo holds a frame.
void OmtSender::fanOutLastVideo(qint64 timestamp)
{
    const qint64 stamp = timestamp >= 0 ? timestamp : ticksSince(m_startNs);
    // Only the timestamp changes from one sending to the next: stamped in place once the
    // sockets are done with the frame, otherwise on a copy.
    if (!m_lastVideo.frame.isDetached()) {
        // Writing to a shared QByteArray would make Qt allocate a copy anyway; this one comes from
        // the pool. Those still sending the old frame keep its bytes through their own references.
        QByteArray copy = m_framePool.take(m_lastVideo.frame.size());
        std::memcpy(copy.data(), m_lastVideo.frame.constData(), size_t(copy.size()));
        m_framePool.giveBack(std::exchange(m_lastVideo.frame, std::move(copy)));
    }
    // Must come before fullFrame is made: from then on the bytes are shared, and data() would
    // detach into a new copy.
    setFrameTimestamp(m_lastVideo.frame.data(), stamp);
    const QByteArray fullFrame = m_lastVideo.frame;
    const qsizetype payloadSize = fullFrame.size() - kVideoPayloadOffset;
    const int previewLength = m_lastVideo.previewLength;

    // Stays empty, and is handed on that way, when nobody wants previews or the encoder gave no
    // usable length.
    QByteArray previewFrame;
    // The preview is the leading part of the same encoding, so preview receivers cost no
    // second encoding.
    if (m_counters.previewSubscribers.load() > 0 && previewLength > 0 && payloadSize >= previewLength) {
        // Changes a copy, so the kept header stays that of the full picture. With alpha, the flags
        // become 2 | 8 = 10.
        OmtVideoHeader previewHeader = m_lastVideo.header;
        previewHeader.flags |= OmtVideoFlagPreview;
        previewFrame = buildVideoFrame(previewHeader, stamp, fullFrame.constData() + kVideoPayloadOffset,
                                       previewLength);
    }
    {
        QMutexLocker statsLock(&m_counters.statsLock);
        m_counters.stats.lastVideoFrameBytes = qint32(fullFrame.size());
    }

    // The lambda captures references to the frame bytes, not copies of them, which is why the next
    // call may find the frame still shared.
    SenderNet *net = m_net;
    QMetaObject::invokeMethod(
        net, [net, fullFrame, previewFrame] { net->fanOutVideo(fullFrame, previewFrame); }, Qt::QueuedConnection);
}

bool OmtSender::sendAudio(const float *planes, int channels, int samplesPerChannel, int sampleRate, qint64 timestamp)
{
    QMutexLocker lock(&m_audioLock);
    if (!isRunning() || m_counters.audioSubscribers.load() <= 0)
        return false;
    // Checked in 64 bits, so huge counts cannot wrap past the limit. With 32 channels, 8192
    // samples each make exactly 1 MiB and still pass.
    if (!planes || channels < 1 || channels > kMaxAudioChannels || samplesPerChannel <= 0 || sampleRate <= 0
        || qint64(samplesPerChannel) * channels * qint64(sizeof(float)) > kMaxAudioBlockBytes)
        return false;

    // With two channels, one of them silent, the payload holds one plane and activeChannels has
    // one bit set, while the header still says two channels.
    const PackedAudio packed = packAudioPlanes(planes, channels, samplesPerChannel);
    OmtAudioHeader header;
    header.codec = kCodecFpa1;
    header.sampleRate = sampleRate;
    header.samplesPerChannel = samplesPerChannel;
    header.channels = channels;
    header.activeChannels = packed.activeChannels;
    header.reserved = 0;
    // Uses the same start point as video, so sound and pictures stamped as "now" share one time
    // line.
    const qint64 stamp = timestamp >= 0 ? timestamp : ticksSince(m_startNs);
    const QByteArray frame = buildAudioFrame(header, stamp, packed.payload);

    SenderNet *net = m_net;
    QMetaObject::invokeMethod(
        net, [net, frame] { net->fanOutAudio(frame); }, Qt::QueuedConnection);
    return true;
}

qint64 OmtSender::streamTicks() const
{
    return ticksSince(m_startNs);
}

OmtSenderStats OmtSender::stats() const
{
    return m_counters.statsCopy();
}

// Both flags sit in one atomic value, so a single load cannot mix an old preview with a new
// program state.
OmtTally OmtSender::tally() const
{
    return SenderCounters::tallyFromBits(m_counters.tallyBits.load());
}

int OmtSender::videoSubscriberCount() const
{
    return m_counters.videoSubscribers.load();
}

int OmtSender::audioSubscriberCount() const
{
    return m_counters.audioSubscribers.load();
}

int OmtSender::connectionCount() const
{
    return m_counters.connections.load();
}

} // namespace vamu::omt
