#include "vamu/platform/log/LogLineThrottle.h"

namespace vamu::platform {

namespace {

// Kinds come from the program's own texts, so there are few. Lines that carry what is not a
// count (an address, say) are kinds of their own; while more of them come at once than
// this, the rest share one throttle.
constexpr int kMostKinds = 32;

QString kindOf(const QString &line)
{
    QString kind;
    kind.reserve(line.size());
    bool inNumber = false;
    for (const QChar c : line) {
        const bool digit = c.isDigit();
        if (!digit)
            kind.append(c);
        else if (!inNumber)
            kind.append(QLatin1Char('#'));
        inNumber = digit;
    }
    return kind;
}

} // namespace

LogLineThrottle::LogLineThrottle(QObject *parent, int burst, int windowMs)
    : QObject(parent)
    , m_burst(burst)
    , m_windowMs(windowMs)
{
}

void LogLineThrottle::write(QtMsgType type, const QString &line)
{
    QString kind = kindOf(line);
    if (!m_kinds.contains(kind) && m_kinds.size() >= kMostKinds)
        kind = QString();
    LogThrottle *&throttle = m_kinds[kind];
    if (!throttle) {
        throttle = new LogThrottle(kind.isEmpty() ? QStringLiteral("other lines") : line, type, this, m_burst,
                                   m_windowMs);
        connect(throttle, &LogThrottle::quiet, this, [this, kind] { forget(kind); });
    }
    if (throttle->admit())
        writeLogLine(type, line);
}

void LogLineThrottle::forget(const QString &kind)
{
    // From inside the throttle's own timer: it goes once that has returned.
    if (LogThrottle *throttle = m_kinds.take(kind))
        throttle->deleteLater();
}

void LogLineThrottle::flush()
{
    for (LogThrottle *throttle : std::as_const(m_kinds))
        throttle->flush();
}

} // namespace vamu::platform
