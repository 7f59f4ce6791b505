#include "vamu/platform/log/LogLineThrottle.h"

namespace vamu::platform {

namespace {

// Kinds come from the program's own texts, so there are few; the bound only keeps numbers
// that are not counts (an address, say) from growing the table.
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

LogLineThrottle::LogLineThrottle(QObject *parent)
    : QObject(parent)
{
}

void LogLineThrottle::write(QtMsgType type, const QString &line)
{
    QString kind = kindOf(line);
    if (!m_kinds.contains(kind) && m_kinds.size() >= kMostKinds)
        kind = QString();
    LogThrottle *&throttle = m_kinds[kind];
    if (!throttle)
        throttle = new LogThrottle(kind.isEmpty() ? QStringLiteral("other lines") : line, type, this);
    if (throttle->admit())
        writeLogLine(type, line);
}

void LogLineThrottle::flush()
{
    for (LogThrottle *throttle : std::as_const(m_kinds))
        throttle->flush();
}

} // namespace vamu::platform
