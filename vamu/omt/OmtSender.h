#pragma once

#include "vamu/omt/FrameBufferPool.h"
#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtSenderConfig.h"
#include "vamu/omt/OmtSenderStats.h"
#include "vamu/omt/SenderCounters.h"
#include "vamu/omt/VmxEncoder.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

class QThread;

namespace vamu::omt {

class SenderNet;

// The whole frames per second the encoder is prepared for; 60 when the denominator is unusable.
int roundedFrameRate(int frameRateN, int frameRateD);

// The server side of one OMT source: listens, accepts receivers, reads what they ask for,
// keeps the counts and the combined tally, and writes every picture and sound block to the
// receivers that want them. All socket work runs on the "OMT sender" thread; start() and
// stop() belong to the owner's thread, the send operations to any thread.
class OmtSender : public QObject
{
    Q_OBJECT
public:
    explicit OmtSender(QObject *parent = nullptr);
    ~OmtSender() override;

    bool start(const OmtSenderConfig &config, QString *error = nullptr);
    void stop();

    // pixels: blue, green, red, alpha bytes per pixel. A negative timestamp means now.
    // True when a frame was handed to the network thread, not that anyone took it.
    bool sendVideo(const uint8_t *pixels, int stride, int width, int height, bool alpha, int frameRateN, int frameRateD,
                   qint64 timestamp);
    // The last picture sendVideo encoded, again, under a new timestamp: an unchanged
    // screen costs no encoding. False when there is none to repeat, or when the receivers
    // now want another quality (then encode it anew).
    bool resendVideo(qint64 timestamp);
    // planes: channels consecutive planes of samplesPerChannel floats.
    bool sendAudio(const float *planes, int channels, int samplesPerChannel, int sampleRate, qint64 timestamp);

    OmtSenderStats stats() const;
    OmtTally tally() const;
    quint16 port() const { return m_port; }
    int videoSubscriberCount() const;
    int audioSubscriberCount() const;
    int connectionCount() const;
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }
    // Now on the clock of the wire's timestamps (100 ns ticks since start()).
    qint64 streamTicks() const;
    // The name the source is announced under, "MACHINE (name)"; set by start().
    QString fullName() const { return m_fullName; }

signals:
    void connectionsChanged(int count);
    void tallyChanged(bool preview, bool program);
    // What became of the DNS-SD announcement, each time it changes (see OmtDiscovery).
    void announcementChanged(bool announced, const QString &text);

private:
    int chooseQuality() const;
    void endThread();
    void logAnnouncement(bool announced, const QString &text) const;
    void fanOutLastVideo(qint64 timestamp);

    // The last encoded picture as it goes on the wire, kept for resendVideo.
    struct LastVideo
    {
        QByteArray frame;
        int previewLength = 0;
        int quality = 0;
        OmtVideoHeader header;
    };

    VmxEncoder m_encoder;
    FrameBufferPool m_framePool; // guarded by m_videoLock
    QMutex m_videoLock;
    LastVideo m_lastVideo; // guarded by m_videoLock
    QMutex m_audioLock;
    SenderCounters m_counters;

    QThread *m_thread = nullptr;
    SenderNet *m_net = nullptr;
    std::atomic<bool> m_running{false};

    OmtSenderConfig m_config;
    QString m_fullName;
    quint16 m_port = 0;
    int m_registrationId = 0;
    QMetaObject::Connection m_announcement;
    qint64 m_startNs = 0;
};

} // namespace vamu::omt
