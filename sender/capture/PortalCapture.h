#pragma once

#include "sender/capture/CaptureSource.h"
#include "sender/capture/RetryDelays.h"

#include <QDBusConnection>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <memory>

namespace vamu::platform {
class LoopbackCapture;
}

namespace orva::sender {

namespace wayland {
class PipeWireStream;
class ScreenCastPortal;
} // namespace wayland

// Screen and window capture for Wayland sessions, where a program cannot read the screen
// itself: the desktop's screen-cast portal lets the user choose a screen or a window in
// the desktop's own dialog, and the pictures come as a PipeWire stream. The choice is
// remembered (the portal's restore token, in the settings) so the user chooses once.
//
// start() only begins the exchange with the desktop and succeeds unless no session bus is
// there; a refused or cancelled choice shows in note() and the log, and no pictures come.
// The target's display index does not pick the screen: the desktop's choice does. A
// region is cut from the chosen screen by the consumer. Sound comes from the sound
// server as on X11.
//
// Once a stream has run, losing it (the media server restarted, the stream broken) starts
// a new session by itself with the saved restore token, waiting longer after each failed
// attempt (RetryDelays); meanwhile the picture is a still and note() says so. A session the
// desktop ends (the user stopped sharing there) is not asked for again until the next start. The stream follows the
// desktop's picture to a new size; a region that no longer lies wholly on it is said in note(), and one entirely off it
// sends nothing new (never the whole screen in its place).
class PortalCapture final : public QObject, public CaptureSource
{
    Q_OBJECT
public:
    explicit PortalCapture(const QDBusConnection &bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~PortalCapture() override;

    bool start(const CaptureTarget &target, int fps, bool audio, FrameCallback onFrame, AudioCallback onAudio,
               QString *error) override;
    void stop() override;
    QString note() const override;
    QString soundNote() const override;
    bool pictureIsStill() const override;
    bool capturesScreen() const override;
    bool desktopChoosesTarget() const override { return true; }

    // The settings key of the desktop's restore token for a target of this kind.
    static QString restoreTokenKey(CaptureKind kind);

signals:
    // The desktop shares a screen or window and its pictures are on their way.
    void streaming();
    // Something to show went into note().
    void noteChanged(const QString &note);

private:
    // How a region target lies on the desktop's picture.
    enum class RegionFit { Whole, Partly, Outside };

    void openPortal();
    void onPortalStarted(int remoteFd, quint32 nodeId, QSize size, const QString &restoreToken);
    void onPortalFailed(const QString &reason, bool declined);
    void onStreamLost(quint64 streamId, const QString &reason);
    void onSessionEnded(const QString &reason);
    void onPictureChanged(quint64 streamId, QSize size);
    void dropSession();
    void scheduleReconnect();
    RegionFit regionFit() const;
    void showPictureState();
    void setNote(const QString &note);

    QDBusConnection m_bus;
    CaptureTarget m_target;
    int m_fps = 30; // asked of the desktop: its pictures drive the sending
    FrameCallback m_onFrame;
    quint64 m_streamId = 0; // ties late stream errors and pictures to the stream they belong to
    std::unique_ptr<wayland::ScreenCastPortal> m_portal;
    std::unique_ptr<wayland::PipeWireStream> m_stream;
    std::unique_ptr<vamu::platform::LoopbackCapture> m_loopback;
    QString m_soundNote; // why m_loopback could not start
    QString m_note;

    bool m_hadStream = false; // a stream ran in this start: losing it from now on is reconnected
    bool m_lost = false;      // the stream is gone and not back yet
    qint64 m_lostAtMs = 0;
    RetryDelays m_backoff;
    QTimer m_reconnect;
    QSize m_pictureSize; // of the desktop's latest picture
};

} // namespace orva::sender
