/*
 * Connects to a sender, subscribes to the streams asked for and prints statistics until a limit,
 * an error or the sender ends the run. Socket data goes into a frame buffer, and takeFrame() adds
 * each complete frame to the running totals and to the current period. A timer has report() print
 * the period and clear it. The ways to end meet in finish(), which acts once, lets conclude() pick
 * the exit code and then emits finished(). Nothing happens before start(), and the object needs a
 * running event loop.
 */
#include "tools/omt-receive/OmtReceiver.h"

#include "tools/omt-receive/PictureDecoder.h"

#include "vamu/omt/OmtMetadata.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>

namespace vamu::omt::receive {

namespace {
constexpr int kReportIntervalMs = 1000;
constexpr int kConnectTimeoutMs = 5000;
// The sender's info text is shown up to this many characters.
constexpr qsizetype kShownTextLength = 200;
constexpr qint32 kMaxSampleRate = 1000000;

// Why an audio frame cannot be sound as announced, or empty when it can.
QString audioHeaderProblem(const OmtAudioHeader &header, qsizetype payloadSize)
{
    if (header.sampleRate <= 0 || header.sampleRate > kMaxSampleRate)
        return QStringLiteral("invalid audio sample rate %1 Hz").arg(header.sampleRate);
    if (header.channels <= 0 || header.channels > kMaxAudioChannels)
        return QStringLiteral("invalid audio channel count %1").arg(header.channels);
    // The payload may be smaller than announced, as silent channels can be left out, but not
    // larger. With 480 samples on 2 channels the limit is 480 * 2 * 4 = 3840 bytes: 1920 pass,
    // 3844 do not. The product is taken in 64 bits because the counts come from the sender.
    if (header.samplesPerChannel <= 0
        || qint64(header.samplesPerChannel) * header.channels * qint64(sizeof(float)) < payloadSize)
        return QStringLiteral("invalid audio block of %1 samples per channel for %2 bytes")
            .arg(header.samplesPerChannel)
            .arg(payloadSize);
    return {};
}

// Runs over the whole payload, so the peak is that of the loudest channel. Spare bytes after the
// last full float are ignored.
float planePeak(const QByteArray &payload)
{
    float peak = 0.0f;
    const qsizetype count = payload.size() / qsizetype(sizeof(float));
    for (qsizetype i = 0; i < count; ++i) {
        float sample;
        // Copied rather than cast, since the payload need not be aligned for float.
        std::memcpy(&sample, payload.constData() + i * qsizetype(sizeof(float)), sizeof sample);
        // A NaN sample leaves the peak as it is, because the comparison inside std::max is then
        // false.
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

// The first plane of the payload is the first channel that is not silent.
void countRises(const OmtFrame &frame, float *last, qint64 *rises, qint64 *samples)
{
    // Bounded by the bytes present as well as the announced count, so a short payload is not read
    // past its end.
    const qsizetype count = std::min<qsizetype>(frame.audio.samplesPerChannel,
                                                frame.data.size() / qsizetype(sizeof(float)));
    for (qsizetype i = 0; i < count; ++i) {
        float sample;
        std::memcpy(&sample, frame.data.constData() + i * qsizetype(sizeof(float)), sizeof sample);
        // Counts a rise when the signal reaches zero from below: -0.5, 0, 0.5 is one rise, at the
        // 0. The last sample outlives the call, so a rise between two frames counts too.
        if (*last < 0.0f && sample >= 0.0f)
            ++*rises;
        *last = sample;
    }
    *samples += std::max<qsizetype>(count, 0);
}
} // namespace

QString printableText(const QString &text)
{
    QString shown;
    const QStringView kept = QStringView(text).left(kShownTextLength);
    for (const QChar c : kept) {
        const QChar::Category category = c.category();
        if (c == QLatin1Char('\\'))
            shown += QLatin1String("\\\\");
        else if (category == QChar::Other_Control || category == QChar::Other_Format
                 || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    if (text.size() > kept.size())
        shown += QStringLiteral("... (%1 characters)").arg(text.size());
    return shown;
}

OmtReceiver::OmtReceiver(ReceiveOptions options, FILE *out, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_out(out)
{
    connect(&m_socket, &QTcpSocket::connected, this, &OmtReceiver::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &OmtReceiver::onReadyRead);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &OmtReceiver::onSocketError);
    m_reportTimer.setInterval(kReportIntervalMs);
    connect(&m_reportTimer, &QTimer::timeout, this, &OmtReceiver::report);
    m_connectTimer.setSingleShot(true);
    // The failure is noted before finish(), because conclude() reads it to choose the exit code.
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        m_failure = QStringLiteral("cannot connect to %1:%2: timed out").arg(m_options.host).arg(m_options.port);
        finish();
    });
    m_endTimer.setSingleShot(true);
    connect(&m_endTimer, &QTimer::timeout, this, &OmtReceiver::finish);
}

// The clock starts first, as both report() and conclude() read it. The time limit runs from here
// and so includes connecting; 2.5 seconds become 2500 ms, and zero or less means no limit.
void OmtReceiver::start()
{
    m_clock.start();
    m_connectTimer.start(kConnectTimeoutMs);
    if (m_options.seconds > 0)
        m_endTimer.start(int(std::lround(m_options.seconds * 1000)));
    m_socket.connectToHost(m_options.host, m_options.port);
}

void OmtReceiver::sendText(const QString &text)
{
    m_socket.write(buildMetadataFrame(text, 0));
}

void OmtReceiver::onConnected()
{
    m_connected = true;
    // Left running, this timer would end a working connection as timed out.
    m_connectTimer.stop();
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    sendText(QLatin1String(kSubscribeMetadataText));
    if (m_options.video)
        sendText(QLatin1String(kSubscribeVideoText));
    if (m_options.audio)
        sendText(QLatin1String(kSubscribeAudioText));
    if (m_options.preview)
        sendText(QLatin1String(kPreviewOnText));
    if (m_options.quality)
        sendText(qualitySettingsText(*m_options.quality));
    if (m_options.tally)
        sendText(tallyText(*m_options.tally));
    // The first period is measured from here, so the time spent connecting does not lower its
    // rates.
    m_lastReportNs = m_clock.nsecsElapsed();
    m_reportTimer.start();
}

// Data arrives in arbitrary pieces: one call may complete several frames or none, and the rest
// waits in the buffer. m_done is tested on each round because takeFrame() may end the run.
void OmtReceiver::onReadyRead()
{
    m_buffer.append(m_socket.readAll());
    OmtFrame frame;
    while (!m_done && m_buffer.nextFrame(frame))
        takeFrame(frame);
    // Looked at after the loop, so sound frames ahead of the break still count.
    if (m_buffer.hasError() && !m_done) {
        m_failure = QStringLiteral("broken stream: %1").arg(m_buffer.error());
        finish();
    }
}

void OmtReceiver::onSocketError()
{
    if (m_done)
        return;
    if (!m_connected) {
        m_failure = QStringLiteral("cannot connect to %1:%2: %3")
                        .arg(m_options.host)
                        .arg(m_options.port)
                        .arg(m_socket.errorString());
    }
    // A sender that goes away ends the run; what arrived until then decides the outcome.
    finish();
}

void OmtReceiver::takeFrame(const OmtFrame &frame)
{
    // Header and payload both count, so the rates show what the stream takes on the wire.
    const qint64 size = kFrameHeaderSize + qint64(frame.dataLength);
    m_bytes += size;
    m_period.bytes += size;
    switch (OmtFrameType(frame.type)) {
    case OmtFrameType::Video:
        ++m_videoFrames;
        ++m_period.videoFrames;
        m_lastVideo = frame.video;
        // The whole frame is kept just when a picture is to be saved. Each new one replaces it,
        // and decoding waits for conclude().
        if (!m_options.savePath.isEmpty())
            m_lastPicture = frame;
        // The frame limit counts video when video was asked for, otherwise audio.
        if (m_options.frames > 0 && m_options.video && m_videoFrames >= m_options.frames)
            finish();
        break;
    case OmtFrameType::Audio:
        // Tested before anything from the header is stored, so a bad rate or channel count does
        // not reach report(). The frame's bytes are already in the totals by then.
        if (const QString problem = audioHeaderProblem(frame.audio, frame.data.size()); !problem.isEmpty()) {
            m_failure = QStringLiteral("broken stream: %1").arg(problem);
            finish();
            return;
        }
        ++m_audioFrames;
        ++m_period.audioFrames;
        m_lastAudio = frame.audio;
        m_period.audioPeak = std::max(m_period.audioPeak, planePeak(frame.data));
        // report() turns these counts into a frequency: 440 rises in 48000 samples at 48000 Hz
        // read as 440 Hz.
        countRises(frame, &m_lastAudioSample, &m_period.audioRises, &m_period.audioSamples);
        if (m_options.frames > 0 && !m_options.video && m_audioFrames >= m_options.frames)
            finish();
        break;
    case OmtFrameType::Metadata: {
        ++m_metadataFrames;
        const QString text = metadataText(frame);
        // An info text that merely repeats does not clear the shown flag, so it is not printed
        // again.
        if (text.startsWith(QLatin1String("<OMTInfo")) && text != m_info) {
            m_info = text;
            m_infoShown = false;
        } else if (parseTally(text))
            m_tally = text;
        break;
    }
    }
}

void OmtReceiver::report()
{
    const qint64 nowNs = m_clock.nsecsElapsed();
    // Rates use the time measured, not the nominal interval, because timers can run late. The
    // floor avoids a division by zero when finish() reports right after the timer did.
    const double dt = std::max(1e-9, double(nowNs - m_lastReportNs) / 1e9);
    m_lastReportNs = nowNs;
    const double fps = double(m_period.videoFrames) / dt;
    const double audioFps = double(m_period.audioFrames) / dt;
    // Of the strongest tone, roughly: rising zero crossings per second of sound.
    const double frequency = m_period.audioSamples > 0
                                 ? double(m_period.audioRises) * m_lastAudio.sampleRate / double(m_period.audioSamples)
                                 : 0.0;
    // 12500000 bytes in one second are 100 Mb/s.
    const double mbps = double(m_period.bytes) * 8.0 / 1e6 / dt;
    const double t = double(nowNs) / 1e9;
    const bool alpha = (m_lastVideo.flags & OmtVideoFlagAlpha) != 0;
    const bool preview = (m_lastVideo.flags & OmtVideoFlagPreview) != 0;

    if (m_options.json) {
        // The info is shortened but not escaped here, as the JSON writer does that itself. Unlike
        // in the text form, it is repeated on each line.
        QJsonObject line{{QStringLiteral("t"), t},
                         {QStringLiteral("fps"), fps},
                         {QStringLiteral("mbps"), mbps},
                         {QStringLiteral("info"), QStringView(m_info).left(kShownTextLength).toString()},
                         {QStringLiteral("tally"), m_tally}};
        // Left out until a frame has arrived, so that default header values are not reported as a
        // picture.
        if (m_videoFrames > 0) {
            line.insert(QStringLiteral("video"), QJsonObject{{QStringLiteral("width"), m_lastVideo.width},
                                                             {QStringLiteral("height"), m_lastVideo.height},
                                                             {QStringLiteral("flags"), m_lastVideo.flags},
                                                             {QStringLiteral("alpha"), alpha},
                                                             {QStringLiteral("preview"), preview}});
        }
        if (m_audioFrames > 0) {
            line.insert(QStringLiteral("audio"), QJsonObject{{QStringLiteral("fps"), audioFps},
                                                             {QStringLiteral("sampleRate"), m_lastAudio.sampleRate},
                                                             {QStringLiteral("channels"), m_lastAudio.channels},
                                                             {QStringLiteral("peak"), double(m_period.audioPeak)},
                                                             {QStringLiteral("frequency"), frequency}});
        }
        printLine(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
    } else {
        QString text = QStringLiteral("%1s:").arg(t, 0, 'f', 1);
        if (m_options.video) {
            text += QStringLiteral(" video %1 fps").arg(fps, 0, 'f', 1);
            if (m_videoFrames > 0) {
                text += QStringLiteral(" %1x%2%3%4")
                            .arg(m_lastVideo.width)
                            .arg(m_lastVideo.height)
                            .arg(alpha ? QStringLiteral(" alpha") : QString(),
                                 preview ? QStringLiteral(" preview") : QString());
            }
            text += QLatin1Char(',');
        }
        text += QStringLiteral(" %1 Mb/s").arg(mbps, 0, 'f', 2);
        if (m_audioFrames > 0) {
            text += QStringLiteral(", audio %1 fps %2 Hz %3 ch peak %4")
                        .arg(audioFps, 0, 'f', 1)
                        .arg(m_lastAudio.sampleRate)
                        .arg(m_lastAudio.channels)
                        .arg(double(m_period.audioPeak), 0, 'f', 3);
        }
        if (!m_tally.isEmpty())
            text += QStringLiteral(", tally %1").arg(m_tally);
        // Once per change: the text is the sender's to choose and may be long.
        if (!m_info.isEmpty() && !m_infoShown)
            text += QStringLiteral(", info %1").arg(printableText(m_info));
        // takeFrame() clears this again when the info changes.
        m_infoShown = true;
        printLine(text);
    }
    // Clears the period alone; the totals that conclude() needs are separate members.
    m_period = Period();
}

void OmtReceiver::printLine(const QString &text)
{
    const QByteArray line = text.toUtf8() + '\n';
    // Flushed line by line, so a program reading from a pipe sees each report at once.
    std::fwrite(line.constData(), 1, size_t(line.size()), m_out);
    std::fflush(m_out);
}

void OmtReceiver::finish()
{
    if (m_done)
        return;
    // Set before the socket is aborted and the outcome worked out, so that a call arriving
    // meanwhile returns at once.
    m_done = true;
    m_connectTimer.stop();
    m_endTimer.stop();
    // The report timer runs only once connected, so a failed connection prints no report.
    // Otherwise this covers the last, shorter period.
    if (m_reportTimer.isActive()) {
        m_reportTimer.stop();
        report();
    }
    m_socket.abort();
    const int code = conclude();
    // Let the caller's event loop unwind before it quits.
    QMetaObject::invokeMethod(
        this, [this, code] { emit finished(code); }, Qt::QueuedConnection);
}

// Works out the outcome in order of weight: a noted failure, then missing frames, then the picture
// to save. It prints the summary in each case, so a failed run still shows its counts.
int OmtReceiver::conclude()
{
    int code = ExitOk;
    QString error = m_failure;
    QString saved;
    QSize savedSize;
    if (!error.isEmpty()) {
        code = ExitNoConnection;
    } else if ((m_options.video && m_videoFrames == 0) || (m_options.audio && m_audioFrames == 0)
               || (m_videoFrames + m_audioFrames + m_metadataFrames == 0)) {
        // Each stream asked for must have delivered: with video and audio both on, 100 pictures
        // without sound end here. With neither on, a single metadata frame is enough.
        code = ExitNothingArrived;
        error = QStringLiteral("nothing arrived");
    } else if (!m_options.savePath.isEmpty()) {
        // The type tells whether a picture was ever stored, for instance not when audio alone was
        // asked for.
        if (m_lastPicture.type != quint8(OmtFrameType::Video)) {
            code = ExitNoPicture;
            error = QStringLiteral("no picture to save");
        } else {
            // A null picture marks the failure, and the decoder puts the reason into error.
            const QImage picture = decodeVideoFrame(m_lastPicture, &error);
            if (picture.isNull()) {
                code = ExitNoPicture;
            } else if (!picture.save(m_options.savePath, "PNG")) {
                code = ExitNoPicture;
                error = QStringLiteral("cannot write %1").arg(m_options.savePath);
            } else {
                // Set after the file is written, so the summary names just a picture that exists.
                saved = m_options.savePath;
                savedSize = picture.size();
            }
        }
    }

    const double seconds = double(m_clock.nsecsElapsed()) / 1e9;
    if (m_options.json) {
        // The "done" key tells this last line from the periodic ones.
        QJsonObject summary{{QStringLiteral("done"), true},
                            {QStringLiteral("seconds"), seconds},
                            {QStringLiteral("videoFrames"), m_videoFrames},
                            {QStringLiteral("audioFrames"), m_audioFrames},
                            {QStringLiteral("metadataFrames"), m_metadataFrames},
                            {QStringLiteral("bytes"), m_bytes},
                            {QStringLiteral("info"), QStringView(m_info).left(kShownTextLength).toString()},
                            {QStringLiteral("tally"), m_tally},
                            {QStringLiteral("exitCode"), code}};
        if (!saved.isEmpty()) {
            summary.insert(QStringLiteral("saved"), saved);
            summary.insert(QStringLiteral("savedWidth"), savedSize.width());
            summary.insert(QStringLiteral("savedHeight"), savedSize.height());
        }
        if (!error.isEmpty())
            summary.insert(QStringLiteral("error"), error);
        printLine(QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact)));
    } else {
        QString text = QStringLiteral("done after %1 s: %2 video, %3 audio, %4 metadata frames, %5 bytes")
                           .arg(seconds, 0, 'f', 1)
                           .arg(m_videoFrames)
                           .arg(m_audioFrames)
                           .arg(m_metadataFrames)
                           .arg(m_bytes);
        if (!saved.isEmpty())
            text += QStringLiteral("; saved %1x%2 to %3").arg(savedSize.width()).arg(savedSize.height()).arg(saved);
        printLine(text);
    }
    // Also goes to stderr, so the reason is seen when the normal output is redirected.
    if (!error.isEmpty())
        std::fprintf(stderr, "omt-receive: %s\n", qUtf8Printable(error));
    return code;
}

} // namespace vamu::omt::receive
