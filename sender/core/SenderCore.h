#pragma once

#include "sender/capture/CaptureSource.h"
#include "sender/core/SenderStatus.h"
#include "sender/core/SenderSettings.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

class QThread;

namespace vamu::omt {
class OmtSender;
}

namespace orva::sender {

class SendPump;

// Owns the act of sending: the capture source, the OMT sender, the current settings,
// the latest captured picture and the status. Everything that starts or stops a stream
// goes through here. All public operations run on the GUI thread.
class SenderCore : public QObject
{
    Q_OBJECT
public:
    explicit SenderCore(std::unique_ptr<CaptureSource> source, QObject *parent = nullptr);
    ~SenderCore() override;

    void setNetwork(const QHostAddress &bindAddress, int lowestPort, int highestPort, bool advertise);
    void applySettings(const SenderSettings &settings);
    SenderSettings settings() const;

    bool isSending() const;
    bool isPreviewRunning() const;
    bool startSending(QString *error = nullptr);
    void stopSending();
    void setPreviewWanted(bool wanted);

    SenderStatus status() const;
    QImage previewImage(const QSize &size) const;

    QString omtName() const;
    quint16 omtPort() const;
    QString sendingName() const;

    // For the pump thread.
    CapturedFrame latestFrameCopy() const;
    bool fullHdForPump() const { return m_fullHd.load(std::memory_order_relaxed); }
    vamu::omt::OmtSender &omtSender() const { return *m_omt; }
    void notePictureSent(QSize size);

signals:
    void sendingChanged(bool sending);
    void streamRestarted();
    void statusChanged();
    // The settings' target was updated to what the running capture follows (a window's
    // new title, a monitor's new place): worth storing, no new stream.
    void targetFollowed();

private:
    bool startStream(QString *error);
    void stopStream();
    bool startPreviewCapture();
    void stopPreviewCapture();
    void updateStatus();
    void followTarget();
    void onAnnouncementChanged(bool announced, const QString &text);
    void startPump();
    void removePump();
    void storeFrame(const CapturedFrame &frame);
    void clearLatestFrame();
    FrameCallback frameHandOver();

    std::unique_ptr<CaptureSource> m_source;
    std::unique_ptr<vamu::omt::OmtSender> m_omt;
    SenderSettings m_settings;
    std::atomic<bool> m_fullHd{true};
    bool m_sending = false;
    std::atomic<bool> m_previewWanted{false}; // also read by the capture's thread
    bool m_previewRunning = false;
    QHostAddress m_bindAddress{QHostAddress::Any};
    int m_lowestPort = 6400;
    int m_highestPort = 6600;
    bool m_advertise = true;

    mutable std::mutex m_frameMutex;
    CapturedFrame m_latestFrame;

    QThread *m_pumpThread = nullptr;
    SendPump *m_pump = nullptr; // guarded by m_frameMutex: the capture's threads wake it
    QTimer m_statusTimer;

    mutable std::mutex m_statusMutex;
    SenderStatus m_status;
    Announcement m_announcement = Announcement::Off;
    QString m_announcementText;
    qint64 m_framesSent = 0;
    qint64 m_framesBaseline = 0;
    qint64 m_bytesBaseline = 0;
    qint64 m_timeBaselineNs = 0;
};

} // namespace orva::sender
