/*
 * Drives one capture at a time through the desktop's screen-cast portal. A start opens the portal
 * and returns; the answer arrives later as a signal, and only then is a PipeWire stream made from
 * the descriptor and node it carries. Refusals, ended sessions and stream errors all end up in the
 * note. A run counter, raised by every stop and every start that gets going, tells errors queued
 * from PipeWire's thread whether their run is still the current one. Sound starts beside the
 * portal and does not wait for its answer.
 */
#include "sender/capture/PortalCapture.h"

#include "sender/capture/SystemSound.h"
#include "sender/capture/wayland/PipeWireStream.h"
#include "sender/capture/wayland/ScreenCastPortal.h"

#include <QSettings>

namespace orva::sender {

PortalCapture::PortalCapture(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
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
    // A second start replaces the running capture, whose late errors then carry an outdated run
    // number.
    stop();
    m_fps = fps;
    if (!m_bus.isConnected()) {
        const QString reason = tr("세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다");
        setNote(reason);
        if (error)
            *error = reason;
        return false;
    }
    ++m_run;
    m_kind = target.kind;
    // Kept in a member because the stream that needs it is made only when the portal answers.
    m_onFrame = std::move(onFrame);
    m_portal = std::make_unique<wayland::ScreenCastPortal>(m_bus);
    // All three signals are connected before open(), so none that it raises can be missed.
    connect(m_portal.get(), &wayland::ScreenCastPortal::started, this, &PortalCapture::onPortalStarted);
    connect(m_portal.get(), &wayland::ScreenCastPortal::failed, this, [this](const QString &reason) {
        qWarning("ORVA Riradi Dezuro: screen capture: %s", qPrintable(reason));
        setNote(reason);
    });
    connect(m_portal.get(), &wayland::ScreenCastPortal::ended, this, [this](const QString &reason) {
        qWarning("ORVA Riradi Dezuro: screen capture: %s", qPrintable(reason));
        // Stopped but not freed here: the object stays until stop() resets it.
        if (m_stream)
            m_stream->stop();
        setNote(reason);
    });
    const uint types = target.kind == CaptureKind::Window ? wayland::ScreenCastPortal::Window
                                                          : wayland::ScreenCastPortal::Monitor;
    const QString token = QSettings().value(restoreTokenKey(target.kind)).toString();
    qInfo("ORVA Riradi Dezuro: asking the desktop's screen-cast portal for a %s%s",
          target.kind == CaptureKind::Window ? "window" : "screen", token.isEmpty() ? "" : " (the earlier choice)");
    m_portal->open(types, token);
    m_soundNote.clear();
    if (audio) {
        // Missing sound does not fail the start; the reason waits in m_soundNote.
        QString problem;
        m_loopback = startSystemSound(std::move(onAudio), &problem);
        if (!m_loopback)
            m_soundNote = problem;
    }
    return true;
}

void PortalCapture::onPortalStarted(int remoteFd, quint32 nodeId, QSize size, const QString &restoreToken)
{
    // Each token is good for one start: the new one replaces it.
    if (!restoreToken.isEmpty()) {
        QSettings store;
        // Stored under the kind given to start(), so choosing a window does not overwrite the
        // remembered screen.
        store.setValue(restoreTokenKey(m_kind), restoreToken);
        store.sync();
    }
    m_stream = std::make_unique<wayland::PipeWireStream>();
    m_stream->setFrameRate(m_fps);
    // Captured by value for the error callback. The first start makes this 2 (stop() raises it to
    // 1, start() to 2); a later stop() makes it 3, and an error still queued with 2 is dropped.
    const quint64 run = m_run;
    auto onError = [this, run](const QString &reason) {
        // From PipeWire's thread: the note is the GUI thread's.
        QMetaObject::invokeMethod(
            this,
            [this, run, reason] {
                if (run != m_run)
                    return;
                const QString text = tr("PipeWire 화면 스트림이 끊어졌습니다: %1").arg(reason);
                qWarning("ORVA Riradi Dezuro: screen capture: %s", qPrintable(text));
                setNote(text);
            },
            Qt::QueuedConnection);
    };
    QString error;
    if (!m_stream->start(remoteFd, nodeId, m_onFrame, onError, &error)) {
        const QString text = tr("PipeWire 화면 스트림을 열 수 없습니다: %1").arg(error);
        qWarning("ORVA Riradi Dezuro: screen capture: %s", qPrintable(text));
        setNote(text);
        m_stream.reset();
        return;
    }
    qInfo("ORVA Riradi Dezuro: the desktop shares a %dx%d picture as PipeWire node %u", size.width(), size.height(),
          nodeId);
    emit streaming();
}

void PortalCapture::stop()
{
    ++m_run;
    if (m_loopback) {
        m_loopback->stop();
        m_loopback.reset();
    }
    // Stopped before m_onFrame is cleared, since its thread calls that callback until it is
    // joined.
    if (m_stream) {
        m_stream->stop();
        m_stream.reset();
    }
    if (m_portal) {
        // Cut off first, so that nothing the portal emits while closing reaches this object.
        m_portal->disconnect(this);
        m_portal.reset(); // closes the desktop's session
    }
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

bool PortalCapture::capturesScreen() const
{
    return true;
}

void PortalCapture::setNote(const QString &note)
{
    m_note = note;
    emit noteChanged(note);
}

} // namespace orva::sender
