#include "sender/core/SenderCore.h"

#include "sender/core/FramePixels.h"
#include "sender/core/PumpPicture.h"
#include "sender/core/SendPump.h"
#include "sender/core/ApplicationIdentity.h"
#include "vamu/omt/OmtSender.h"
#include "vamu/omt/OmtSourceName.h"
#include "vamu/platform/dnssd/PlatformBackend.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace orva::sender {

namespace {

constexpr int kStatusIntervalMs = 500;
constexpr int kPreviewFps = 2;

// Nanoseconds since the first call. The clock is monotonic, so a change of the system time cannot
// distort the rates computed from it.
qint64 coreClockNs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.nsecsElapsed();
}

// Another monitor under the same index is another target; a remembered monitor's new place
// is the same one.
bool sameTarget(const CaptureTarget &a, const CaptureTarget &b)
{
    return targetToString(a) == targetToString(b) && a.monitor == b.monitor;
}

// Settings whose change means a new stream (the pump only follows fullHd live).
bool needsRestart(const SenderSettings &a, const SenderSettings &b)
{
    return !sameTarget(a.target, b.target) || a.fps != b.fps || a.audio != b.audio
           || effectiveSourceName(a) != effectiveSourceName(b) || a.orvaOnly != b.orvaOnly;
}

} // namespace

SenderCore::SenderCore(std::unique_ptr<CaptureSource> source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_omt(std::make_unique<vamu::omt::OmtSender>())
    , m_statusTimer(this)
{
    m_statusTimer.setInterval(kStatusIntervalMs);
    connect(&m_statusTimer, &QTimer::timeout, this, &SenderCore::updateStatus);
    // Queued, so updateStatus runs later from this object's event loop and not inside the sender's
    // own call.
    connect(m_omt.get(), &vamu::omt::OmtSender::connectionsChanged, this, &SenderCore::updateStatus,
            Qt::QueuedConnection);
    connect(m_omt.get(), &vamu::omt::OmtSender::tallyChanged, this, &SenderCore::updateStatus, Qt::QueuedConnection);
    connect(m_omt.get(), &vamu::omt::OmtSender::announcementChanged, this, &SenderCore::onAnnouncementChanged);
}

// The signals go out while the sender and the source still exist, so a listener may still ask for
// names or status. Both objects are released last.
SenderCore::~SenderCore()
{
    m_previewWanted = false;
    const bool wasSending = m_sending;
    stopStream();
    if (wasSending) {
        updateStatus();
        emit sendingChanged(false);
    }
    stopPreviewCapture();
    // The audio callback holds a bare pointer to the sender. By now the source has been told to
    // stop, by stopStream or, if only a preview ran, by stopPreviewCapture.
    m_omt.reset();
    m_source.reset();
}

void SenderCore::setNetwork(const QHostAddress &bindAddress, int lowestPort, int highestPort, bool advertise)
{
    // Only stored here; startStream reads these values, so a running stream keeps its address and
    // ports until it is next started.
    m_bindAddress = bindAddress;
    m_lowestPort = lowestPort;
    m_highestPort = highestPort;
    m_advertise = advertise;
}

void SenderCore::applySettings(const SenderSettings &settings)
{
    const bool restart = m_sending && needsRestart(m_settings, settings);
    const bool movePreview = !m_sending && m_previewRunning && !sameTarget(m_settings.target, settings.target);
    m_settings = settings;
    m_fullHd.store(settings.fullHd, std::memory_order_relaxed);

    if (restart) {
        stopStream();
        if (startStream(nullptr)) {
            emit streamRestarted();
        } else {
            emit sendingChanged(false);
            if (m_previewWanted)
                startPreviewCapture();
        }
        updateStatus();
    } else if (movePreview) {
        stopPreviewCapture();
        startPreviewCapture();
    }
}

SenderSettings SenderCore::settings() const
{
    return m_settings;
}

bool SenderCore::isSending() const
{
    return m_sending;
}

bool SenderCore::isPreviewRunning() const
{
    return m_previewRunning;
}

// May be called during a stream, which is then replaced. Listeners hear streamRestarted in that
// case, and sendingChanged only when the sending state really changes.
bool SenderCore::startSending(QString *error)
{
    const bool wasSending = m_sending;
    stopStream();
    stopPreviewCapture();
    if (startStream(error)) {
        if (wasSending)
            emit streamRestarted();
        else
            emit sendingChanged(true);
        updateStatus();
        return true;
    }
    if (wasSending)
        emit sendingChanged(false);
    if (m_previewWanted)
        startPreviewCapture();
    updateStatus();
    return false;
}

void SenderCore::stopSending()
{
    const bool wasSending = m_sending;
    stopStream();
    if (wasSending) {
        updateStatus();
        emit sendingChanged(false);
    }
    if (m_previewWanted && !m_previewRunning)
        startPreviewCapture();
}

void SenderCore::setPreviewWanted(bool wanted)
{
    if (wanted == m_previewWanted)
        return;
    // During a stream the flag alone is enough: the stream's frame demand reads it, and the
    // pictures captured for sending serve the preview too.
    m_previewWanted = wanted;
    if (!wanted)
        stopPreviewCapture();
    else if (!m_sending)
        startPreviewCapture();
}

SenderStatus SenderCore::status() const
{
    std::lock_guard lock(m_statusMutex);
    return m_status;
}

QImage SenderCore::previewImage(const QSize &size) const
{
    // This local copy must outlive the wrapped image below, which points into the frame's pixels
    // without copying them.
    const CapturedFrame frame = latestFrameCopy();
    if (!frame.hasPicture() || size.isEmpty())
        return {};
    const std::optional<FramePixels> view = framePixels(frame);
    if (!view)
        return {};
    const QRect area = regionOnPicture(m_settings.target, view->width, view->height);
    // Starts at the area's first pixel and keeps the full picture's line length, so each row steps
    // over what lies outside. With 7680 bytes per line, an area at x 10, y 2 starts at byte 2 *
    // 7680 + 10 * 4 = 15400.
    const QImage wrapped(view->bits + qsizetype(area.y()) * view->bytesPerLine + qsizetype(area.x()) * 4, area.width(),
                         area.height(), view->bytesPerLine, QImage::Format_RGB32);
    // scaled() always returns an image of its own, independent of the frame's memory.
    return wrapped.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString SenderCore::omtName() const
{
    // The sender's own name is used only during a stream; before that the name is put together
    // from the host name and the current settings.
    if (m_sending)
        return m_omt->fullName();
    return vamu::omt::omtSourceName(shortHostName(), effectiveSourceName(m_settings));
}

quint16 SenderCore::omtPort() const
{
    return m_sending ? m_omt->port() : 0;
}

QString SenderCore::sendingName() const
{
    return m_sending ? m_omt->fullName() : QString();
}

CapturedFrame SenderCore::latestFrameCopy() const
{
    std::lock_guard lock(m_frameMutex);
    return m_latestFrame;
}

void SenderCore::notePictureSent(QSize size)
{
    std::lock_guard lock(m_statusMutex);
    m_status.frameSize = size;
    ++m_framesSent;
}

// Expects everything to be stopped. The sender starts first, then the capture, then the pump; if
// the capture fails the sender is stopped again, and m_sending is set only once all three are up.
bool SenderCore::startStream(QString *error)
{
    vamu::omt::OmtSenderConfig config;
    config.name = effectiveSourceName(m_settings);
    config.bindAddress = m_bindAddress;
    config.portMin = m_lowestPort;
    config.portMax = m_highestPort;
    config.advertise = m_advertise;
    config.productName = QLatin1String(kProductName);
    config.manufacturer = QLatin1String(kOrganizationName);
    config.version = QLatin1String(kApplicationVersion);
    if (!m_settings.orvaOnly.isEmpty())
        config.txt.insert(QStringLiteral("orva"), m_settings.orvaOnly.toUpper());

    QString reason;
    if (!m_omt->start(config, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    // Keeps a picture from an earlier preview or stream out of this one. It must come before the
    // capture starts, or it could wipe the first new picture.
    clearLatestFrame();
    vamu::omt::OmtSender *omt = m_omt.get();
    AudioCallback audio = [omt](const float *samples, int channels, int frames, int sampleRate) {
        omt->sendAudio(samples, channels, frames, sampleRate, -1);
    };
    // Pictures are for receivers and for previews; with neither the capture may rest.
    m_source->setFrameDemand([this, omt] { return omt->videoSubscriberCount() > 0 || m_previewWanted.load(); });
    if (!m_source->start(m_settings.target, m_settings.fps, m_settings.audio, frameHandOver(), std::move(audio),
                         &reason)) {
        m_omt->stop();
        if (error)
            *error = reason;
        return false;
    }
    startPump();
    // DNS-SD answers later, through onAnnouncementChanged.
    m_announcement = m_advertise ? Announcement::Pending : Announcement::Off;
    m_announcementText.clear();
    m_sending = true;
    {
        std::lock_guard lock(m_statusMutex);
        // The first rates are measured from here, not across the idle time before the stream.
        m_timeBaselineNs = coreClockNs();
    }
    m_statusTimer.start();
    return true;
}

void SenderCore::stopStream()
{
    // The pump goes first, because it uses both the sender and the latest picture.
    removePump();
    // A source that is running only for the preview is left alone; stopPreviewCapture ends that.
    if (m_source && (m_sending || !m_previewRunning))
        m_source->stop();
    m_omt->stop();
    m_announcement = Announcement::Off;
    m_announcementText.clear();
    // Without this check, the call made by startSending or the destructor would also clear a
    // running preview's picture.
    if (m_sending) {
        clearLatestFrame();
        m_sending = false;
        m_statusTimer.stop();
    }
}

bool SenderCore::startPreviewCapture()
{
    if (m_sending || m_previewRunning || !m_source)
        return m_previewRunning;
    clearLatestFrame();
    QString error;
    // Replaces the demand set by the last stream, which asks the sender for its subscribers.
    m_source->setFrameDemand({});
    m_previewRunning = m_source->start(
        m_settings.target, kPreviewFps, false, frameHandOver(), [](const float *, int, int, int) {}, &error);
    if (!m_previewRunning)
        qInfo("ORVA Riradi Dezuro: no preview capture (%s)", error.toLocal8Bit().constData());
    return m_previewRunning;
}

void SenderCore::stopPreviewCapture()
{
    if (!m_previewRunning)
        return;
    m_source->stop();
    m_previewRunning = false;
    clearLatestFrame();
}

void SenderCore::updateStatus()
{
    const vamu::omt::OmtSenderStats stats = m_omt->stats();
    const qint64 now = coreClockNs();
    const auto tally = m_omt->tally();
    followTarget();
    const QString note = m_source ? m_source->note() : QString();
    const bool still = m_source && m_sending && m_source->pictureIsStill();
    const StillCause stillCause = still ? m_source->stillCause() : StillCause::SourceLost;
    const QString soundNote = m_source && m_sending && m_settings.audio ? m_source->soundNote() : QString();
    {
        std::lock_guard lock(m_statusMutex);
        const double dt = std::max(double(now - m_timeBaselineNs) / 1e9, 0.001);
        m_status.sending = m_sending;
        m_status.receivers = m_sending ? m_omt->videoSubscriberCount() : 0;
        m_status.onProgram = m_sending && tally.program;
        m_status.onPreview = m_sending && tally.preview;
        if (m_sending && m_status.receivers > 0) {
            m_status.fps = double(m_framesSent - m_framesBaseline) / dt;
            m_status.mbps = double(stats.bytesSent - m_bytesBaseline) * 8.0 / 1e6 / dt;
        } else {
            m_status.fps = 0.0;
            m_status.mbps = 0.0;
        }
        m_status.note = note;
        m_status.stillPicture = still;
        m_status.stillCause = stillCause;
        m_status.soundNote = soundNote;
        m_status.announcement = m_announcement;
        m_status.announcementText = m_announcementText;
        m_framesBaseline = m_framesSent;
        m_bytesBaseline = stats.bytesSent;
        m_timeBaselineNs = now;
    }
    emit statusChanged();
}

void SenderCore::followTarget()
{
    if (!m_source || (!m_sending && !m_previewRunning))
        return;
    const std::optional<CaptureTarget> followed = m_source->followedTarget();
    if (!followed)
        return;
    const CaptureTarget &now = m_settings.target;
    if (targetToString(*followed) == targetToString(now) && followed->monitor == now.monitor
        && followed->monitorGeometry == now.monitorGeometry)
        return;
    // The same target as the capture now finds it: no new stream, only what to look for
    // next time.
    m_settings.target = *followed;
    emit targetFollowed();
}

void SenderCore::onAnnouncementChanged(bool announced, const QString &text)
{
    if (!m_sending)
        return; // an answer for a stream that has ended
    if (announced)
        m_announcement = Announcement::Announced;
    else if (vamu::platform::dnssd::platformBackendMeansNoDaemon(text))
        m_announcement = Announcement::NoDaemon;
    else
        m_announcement = Announcement::Failed;
    m_announcementText = text;
    updateStatus();
}

void SenderCore::startPump()
{
    m_pumpThread = new QThread;
    m_pumpThread->setObjectName(QStringLiteral("sender pump"));
    auto *pump = new SendPump(this, m_settings.target, m_settings.fps);
    pump->moveToThread(m_pumpThread);
    m_pumpThread->start(QThread::InheritPriority);
    // Queued, so start runs on the pump's own thread once its event loop is up.
    QMetaObject::invokeMethod(pump, &SendPump::start, Qt::QueuedConnection);
    std::lock_guard lock(m_frameMutex);
    // Published last; from here on a capture thread may call the pump through storeFrame.
    m_pump = pump;
}

void SenderCore::removePump()
{
    SendPump *pump = nullptr;
    {
        // The capture's threads stop telling the pump about pictures.
        std::lock_guard lock(m_frameMutex);
        // storeFrame calls the pump with this mutex held, so after the swap no capture thread is
        // still using it.
        std::swap(pump, m_pump);
    }
    if (!pump)
        return;
    // Runs stop on the pump's thread and waits for it. The event loop must still be running, so
    // this comes before quit, and m_frameMutex must be free, since the pump may be waiting for it
    // in latestFrameCopy.
    QMetaObject::invokeMethod(pump, &SendPump::stop, Qt::BlockingQueuedConnection);
    m_pumpThread->quit();
    m_pumpThread->wait();
    // Only after wait is no thread left that could be running the pump's code.
    delete pump;
    delete m_pumpThread;
    m_pumpThread = nullptr;
}

void SenderCore::storeFrame(const CapturedFrame &frame)
{
    // A newer picture replaces an unsent one; there is no queue. The lock is held through
    // notifyPicture so that removePump cannot delete the pump meanwhile, and notifyPicture must
    // therefore not take this mutex itself.
    std::lock_guard lock(m_frameMutex);
    m_latestFrame = frame;
    // The new picture drives the send, without waiting for the pump's next deadline.
    if (m_pump)
        m_pump->notifyPicture();
}

void SenderCore::clearLatestFrame()
{
    std::lock_guard lock(m_frameMutex);
    m_latestFrame = CapturedFrame{};
}

FrameCallback SenderCore::frameHandOver()
{
    // The callback holds a bare this, so the source has to be stopped before the core goes away.
    return [this](const CapturedFrame &frame) { storeFrame(frame); };
}

} // namespace orva::sender
