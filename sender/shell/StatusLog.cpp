/*
 * Turns the core's status signal into log lines. Each signal is compared with the status seen at
 * the previous one, and a line goes to the throttle when a watched field differs or the rates are
 * due. There is no timer here, so without a signal nothing is written, however long ago the last
 * line was.
 */
#include "sender/shell/StatusLog.h"

#include "sender/core/SenderCore.h"
#include "vamu/omt/OmtSender.h"
#include "vamu/platform/log/LogLineThrottle.h"

#include <QDateTime>

namespace orva::sender {

namespace {
constexpr qint64 kRateLineIntervalMs = 5000;

const char *stillCauseText(StillCause cause)
{
    switch (cause) {
    case StillCause::MonitorRemoved:
        return "monitor disconnected";
    case StillCause::WindowClosed:
        return "window closed";
    case StillCause::SourceLost:
        // Shares the final return, which also covers a value outside the enumerators.
        break;
    }
    return "capture lost";
}

} // namespace

StatusLog::StatusLog(const SenderCore *core, QObject *parent)
    : QObject(parent)
    , m_core(core)
    , m_log(new vamu::platform::LogLineThrottle(this))
{
    connect(core, &SenderCore::statusChanged, this, &StatusLog::onStatusChanged);
}

void StatusLog::onStatusChanged()
{
    const SenderStatus status = m_core->status();
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    // The rates and the picture size are left out on purpose of this comparison's result: they
    // appear in a line but do not cause one.
    const bool changed = status.sending != m_last.sending || status.receivers != m_last.receivers
                         || status.onProgram != m_last.onProgram || status.onPreview != m_last.onPreview
                         || status.stillPicture != m_last.stillPicture || status.note != m_last.note;
    // Rates need a receiver as well as sending. The stored time starts at 0, so the first signal
    // that meets both conditions is due at once.
    const bool rateDue = status.sending && status.receivers > 0 && nowMs - m_lastRateLineMs >= kRateLineIntervalMs;
    if (changed || rateDue) {
        const vamu::omt::OmtSenderStats stats = m_core->omtSender().stats();
        const QString picture =
            status.frameSize.isValid()
                ? QStringLiteral("%1x%2").arg(status.frameSize.width()).arg(status.frameSize.height())
                : QStringLiteral("no picture yet");
        const char *tally = status.onProgram ? (status.onPreview ? "program+preview" : "program")
                                             : (status.onPreview ? "preview" : "none");
        QString notes;
        if (status.stillPicture)
            notes +=
                QStringLiteral(", the picture is a still (%1)").arg(QLatin1String(stillCauseText(status.stillCause)));
        if (!status.note.isEmpty())
            notes += QStringLiteral(", ") + status.note;
        if (!status.soundNote.isEmpty())
            notes += QStringLiteral(", no sound: ") + status.soundNote;
        m_log->write(QtInfoMsg,
                     QString::asprintf("ORVA Riradi Dezuro: %s, receivers %d, tally %s, %s, %.1f fps, %.2f Mb/s, "
                                       "encode %.2f ms, %lld encoded%s",
                                       status.sending ? "sending" : "not sending", status.receivers, tally,
                                       qUtf8Printable(picture), status.fps, status.mbps, stats.encodeMs,
                                       static_cast<long long>(stats.videoEncodes), qUtf8Printable(notes)));
        // A line caused by a change restarts the interval too, since it carries the same rates:
        // after a line at 10000 ms and a change at 12000 ms, the next rates are due at 17000 ms.
        m_lastRateLineMs = nowMs;
    }
    // Stored even when no line was written, so the next comparison is with the latest status and
    // not with the last one logged.
    m_last = status;
}

} // namespace orva::sender
