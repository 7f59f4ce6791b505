#include "sender/capture/PortalCapture.h"

#include "sender/capture/SystemSound.h"
#include "sender/capture/wayland/PipeWireStream.h"
#include "sender/capture/wayland/ScreenCastPortal.h"
#include "sender/core/PumpPicture.h"

#include <QDateTime>
#include <QSettings>

namespace orva::sender {

namespace {

// What the frame hand-over remembers of one stream's pictures; touched only on that
// stream's PipeWire thread.
struct StreamWatch
{
    QSize size;
};

// Too little of the region on the picture to cut it out: the consumer would send the
// whole picture in its place.
bool regionOffPicture(const QRect &region, QSize size)
{
    const QRect cut = region.intersected(QRect(QPoint(0, 0), size));
    return cut.width() < kMinCropSide || cut.height() < kMinCropSide;
}

} // namespace

PortalCapture::PortalCapture(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    m_reconnect.setSingleShot(true);
    connect(&m_reconnect, &QTimer::timeout, this, &PortalCapture::openPortal);
}

PortalCapture::~PortalCapture()
{
    stop();
}

QString PortalCapture::restoreTokenKey(CaptureKind kind)
{
    return kind == CaptureKind::Window ? QStringLiteral("portal/windowRestoreToken")
                                       : QStringLiteral("portal/screenRestoreToken");
}

bool PortalCapture::start(const CaptureTarget &target, int fps, bool audio, FrameCallback onFrame,
                          AudioCallback onAudio, QString *error)
{
    stop();
    m_fps = fps;
    if (!m_bus.isConnected()) {
        const QString reason = tr("세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다");
        setNote(reason);
        if (error)
            *error = reason;
        return false;
    }
    m_target = target;
    m_onFrame = std::move(onFrame);
    m_hadStream = false;
    m_lost = false;
    m_pictureSize = QSize();
    m_backoff.reset();
    openPortal();
    m_soundNote.clear();
    if (audio) {
        QString problem;
        m_loopback = startSystemSound(std::move(onAudio), &problem);
        if (!m_loopback)
            m_soundNote = problem;
    }
    return true;
}

void PortalCapture::openPortal()
{
    dropSession();
    m_portal = std::make_unique<wayland::ScreenCastPortal>(m_bus);
    connect(m_portal.get(), &wayland::ScreenCastPortal::started, this, &PortalCapture::onPortalStarted);
    connect(m_portal.get(), &wayland::ScreenCastPortal::failed, this, &PortalCapture::onPortalFailed);
    connect(m_portal.get(), &wayland::ScreenCastPortal::ended, this, &PortalCapture::onSessionEnded);
    const uint types = m_target.kind == CaptureKind::Window ? wayland::ScreenCastPortal::Window
                                                            : wayland::ScreenCastPortal::Monitor;
    const QString token = QSettings().value(restoreTokenKey(m_target.kind)).toString();
    qInfo("ORVA Riradi Dezuro: asking the desktop's screen-cast portal for a %s%s",
          m_target.kind == CaptureKind::Window ? "window" : "screen", token.isEmpty() ? "" : " (the earlier choice)");
    m_portal->open(types, token);
}

void PortalCapture::onPortalStarted(int remoteFd, quint32 nodeId, QSize size, const QString &restoreToken)
{
    // Each token is good for one start: the new one replaces it.
    if (!restoreToken.isEmpty()) {
        QSettings store;
        store.setValue(restoreTokenKey(m_target.kind), restoreToken);
        store.sync();
    }
    m_stream = std::make_unique<wayland::PipeWireStream>();
    m_stream->setFrameRate(m_fps);
    const quint64 streamId = ++m_streamId;
    auto onError = [this, streamId](const QString &reason) {
        // From PipeWire's thread: the state is the GUI thread's.
        QMetaObject::invokeMethod(
            this, [this, streamId, reason] { onStreamLost(streamId, reason); }, Qt::QueuedConnection);
    };
    // Tells the GUI thread when the stream's pictures begin or change size, and holds back
    // pictures on which a region target has nothing left: the consumer would send the
    // whole screen in its place.
    auto watch = std::make_shared<StreamWatch>();
    const bool region = m_target.kind == CaptureKind::Region;
    auto onFrame = [this, streamId, watch, region, area = m_target.region,
                    forward = m_onFrame](const CapturedFrame &frame) {
        const QSize pictureSize = frame.image.size();
        if (pictureSize != watch->size) {
            watch->size = pictureSize;
            QMetaObject::invokeMethod(
                this, [this, streamId, pictureSize] { onPictureChanged(streamId, pictureSize); }, Qt::QueuedConnection);
        }
        if (region && regionOffPicture(area, pictureSize))
            return;
        if (forward)
            forward(frame);
    };
    QString error;
    if (!m_stream->start(remoteFd, nodeId, onFrame, onError, &error)) {
        const QString text = tr("PipeWire 화면 스트림을 열 수 없습니다: %1").arg(error);
        qWarning("ORVA Riradi Dezuro: screen capture: %s", qPrintable(text));
        m_stream.reset();
        if (m_hadStream) {
            scheduleReconnect();
            return;
        }
        setNote(text);
        return;
    }
    m_hadStream = true;
    qInfo("ORVA Riradi Dezuro: the desktop shares a %dx%d picture as PipeWire node %u", size.width(), size.height(),
          nodeId);
    emit streaming();
}

void PortalCapture::onPortalFailed(const QString &reason, bool declined)
{
    qWarning("ORVA Riradi Dezuro: screen capture: %s", qPrintable(reason));
    if (!m_lost) {
        setNote(reason);
        return;
    }
    if (!declined) {
        scheduleReconnect();
        return;
    }
    // The user (or the desktop) said no to sharing again: that is the answer.
    dropSession();
    setNote(tr("화면 공유 스트림이 끊어졌고 다시 연결할 수 없습니다: %1").arg(reason));
}

void PortalCapture::onStreamLost(quint64 streamId, const QString &reason)
{
    // One loss may be told several times (the stream and its connection both break): the
    // first drops the stream, and with it the number the others carry.
    if (streamId != m_streamId)
        return;
    if (!m_hadStream) {
        qWarning("ORVA Riradi Dezuro: screen capture: %s", qPrintable(reason));
        setNote(reason);
        return;
    }
    qWarning("ORVA Riradi Dezuro: screen capture: the screen-cast stream was lost (%s)", qPrintable(reason));
    // A new stream that breaks before its first picture is one more failed attempt.
    if (!m_lost) {
        m_lost = true;
        m_lostAtMs = QDateTime::currentMSecsSinceEpoch();
        setNote(tr("화면 공유 스트림이 끊어졌습니다. 다시 연결하는 중… (%1)").arg(reason));
    }
    scheduleReconnect();
}

void PortalCapture::onSessionEnded(const QString &reason)
{
    if (!m_hadStream) {
        onStreamLost(m_streamId, reason);
        return;
    }
    // The desktop closes a running session when the user ends the sharing from its own
    // indicator: asking again would share the screen against that choice.
    qWarning("ORVA Riradi Dezuro: screen capture: %s", qPrintable(reason));
    m_lost = true;
    m_reconnect.stop();
    dropSession();
    setNote(tr("화면 공유 스트림이 끊어졌고 다시 연결할 수 없습니다: %1").arg(reason));
}

void PortalCapture::scheduleReconnect()
{
    dropSession();
    const int delay = m_backoff.nextDelayMs();
    qInfo("ORVA Riradi Dezuro: screen capture: asking the desktop again in %.1f s", delay / 1000.0);
    m_reconnect.start(delay);
}

void PortalCapture::dropSession()
{
    // Late errors and pictures of the old stream are recognised by its number.
    ++m_streamId;
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
    if (m_portal) {
        m_portal->disconnect(this);
        m_portal.reset(); // closes the desktop's session
    }
}

void PortalCapture::onPictureChanged(quint64 streamId, QSize size)
{
    if (streamId != m_streamId)
        return;
    if (m_lost) {
        m_lost = false;
        m_backoff.reset();
        qInfo("ORVA Riradi Dezuro: screen capture: the screen-cast stream is back after %.1f s",
              (QDateTime::currentMSecsSinceEpoch() - m_lostAtMs) / 1000.0);
    } else if (m_pictureSize.isValid() && size != m_pictureSize) {
        qInfo("ORVA Riradi Dezuro: screen capture: the desktop's picture is now %dx%d", size.width(), size.height());
    }
    m_pictureSize = size;
    showPictureState();
}

PortalCapture::RegionFit PortalCapture::regionFit() const
{
    if (m_target.kind != CaptureKind::Region || !m_pictureSize.isValid())
        return RegionFit::Whole;
    const QRect picture(QPoint(0, 0), m_pictureSize);
    if (picture.contains(m_target.region))
        return RegionFit::Whole;
    return regionOffPicture(m_target.region, m_pictureSize) ? RegionFit::Outside : RegionFit::Partly;
}

void PortalCapture::showPictureState()
{
    switch (regionFit()) {
    case RegionFit::Whole:
        setNote({});
        break;
    case RegionFit::Partly:
        setNote(tr("선택한 영역이 공유된 화면(%1×%2)을 벗어나, 화면 안에 있는 부분만 보냅니다")
                    .arg(m_pictureSize.width())
                    .arg(m_pictureSize.height()));
        break;
    case RegionFit::Outside:
        setNote(tr("선택한 영역이 공유된 화면(%1×%2) 밖에 있어 마지막 그림을 계속 보냅니다")
                    .arg(m_pictureSize.width())
                    .arg(m_pictureSize.height()));
        break;
    }
}

void PortalCapture::stop()
{
    m_reconnect.stop();
    if (m_loopback) {
        m_loopback->stop();
        m_loopback.reset();
    }
    dropSession();
    m_hadStream = false;
    m_lost = false;
    m_onFrame = nullptr;
}

QString PortalCapture::note() const
{
    return m_note;
}

QString PortalCapture::soundNote() const
{
    if (!m_soundNote.isEmpty())
        return m_soundNote;
    return m_loopback ? m_loopback->note() : QString();
}

bool PortalCapture::pictureIsStill() const
{
    return m_lost || regionFit() == RegionFit::Outside;
}

bool PortalCapture::capturesScreen() const
{
    return true;
}

void PortalCapture::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    emit noteChanged(note);
}

} // namespace orva::sender
