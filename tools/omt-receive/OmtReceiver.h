#pragma once

#include "tools/omt-receive/ReceiveOptions.h"

#include "vamu/omt/OmtFrame.h"
#include "vamu/omt/OmtReceiveBuffer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace vamu::omt::receive {

// A text from the sender as it may be shown on a terminal: control and formatting
// characters written as \\uXXXX, a backslash doubled, cut after a couple of hundred characters.
QString printableText(const QString &text);

// One receiving connection: subscribes as told, counts what arrives, reports it once a
// second and keeps the last picture (only its bytes; it is decoded once, at the end).
class OmtReceiver : public QObject
{
    Q_OBJECT
public:
    enum ExitCode {
        ExitOk = 0,
        ExitNoConnection = 1,
        ExitUsage = 2,
        ExitNothingArrived = 3,
        ExitNoPicture = 4,
    };

    OmtReceiver(ReceiveOptions options, FILE *out, QObject *parent = nullptr);

    void start();
    // Ends the run early (interrupt); finished() follows.
    void finish();

signals:
    void finished(int exitCode);

private:
    struct Period
    {
        qint64 videoFrames = 0;
        qint64 audioFrames = 0;
        qint64 bytes = 0;
        float audioPeak = 0.0f;
        // Rising zero crossings of the first channel, and its samples, for the frequency.
        qint64 audioRises = 0;
        qint64 audioSamples = 0;
    };

    void onConnected();
    void onReadyRead();
    void onSocketError();
    void takeFrame(const OmtFrame &frame);
    void report();
    void sendText(const QString &text);
    int conclude();
    void printLine(const QString &text);

    ReceiveOptions m_options;
    FILE *m_out;
    QTcpSocket m_socket;
    OmtReceiveBuffer m_buffer;
    QTimer m_reportTimer;
    QTimer m_connectTimer;
    QTimer m_endTimer;
    QElapsedTimer m_clock;
    qint64 m_lastReportNs = 0;
    bool m_connected = false;
    bool m_done = false;
    QString m_failure;

    Period m_period;
    float m_lastAudioSample = 0.0f;
    qint64 m_videoFrames = 0;
    qint64 m_audioFrames = 0;
    qint64 m_metadataFrames = 0;
    qint64 m_bytes = 0;
    OmtVideoHeader m_lastVideo;
    OmtAudioHeader m_lastAudio;
    OmtFrame m_lastPicture;
    QString m_info;
    bool m_infoShown = false;
    QString m_tally;
};

} // namespace vamu::omt::receive
