#include "vamu/platform/log/LogThrottle.h"

#include <QLocale>

namespace vamu::platform {

void writeLogLine(QtMsgType type, const QString &line)
{
    switch (type) {
    case QtDebugMsg:
        qDebug("%s", qUtf8Printable(line));
        break;
    case QtInfoMsg:
        qInfo("%s", qUtf8Printable(line));
        break;
    default:
        qWarning("%s", qUtf8Printable(line));
        break;
    }
}

LogThrottle::LogThrottle(QString what, QtMsgType type, QObject *parent, int burst, int windowMs)
    : QObject(parent)
    , m_what(std::move(what))
    , m_type(type)
    , m_burst(burst)
    , m_windowMs(windowMs)
    , m_window(this)
{
    m_window.setSingleShot(true);
    connect(&m_window, &QTimer::timeout, this, &LogThrottle::endWindow);
}

LogThrottle::~LogThrottle()
{
    // Counted lines are never lost, even when the window had not ended yet.
    if (m_held > 0)
        writeCount(windowElapsedMs());
}

qint64 LogThrottle::windowElapsedMs() const
{
    const int remaining = m_window.remainingTime();
    return remaining < 0 ? m_windowMs : m_windowMs - remaining;
}

void LogThrottle::flush()
{
    if (m_held > 0)
        writeCount(windowElapsedMs());
    m_window.stop();
}

bool LogThrottle::admit()
{
    if (!m_window.isActive()) {
        m_admitted = 0;
        m_window.start(m_windowMs);
    }
    if (m_admitted < m_burst) {
        ++m_admitted;
        return true;
    }
    ++m_held;
    return false;
}

void LogThrottle::endWindow()
{
    if (m_held == 0) {
        emit quiet();
        return;
    }
    writeCount(m_windowMs);
    // Lines kept coming: the next window starts at once, so its count covers them too.
    m_admitted = 0;
    m_window.start(m_windowMs);
}

void LogThrottle::writeCount(qint64 windowMs)
{
    // Whole seconds, rounded up, so a window cut short never reads as "0 s".
    const qint64 seconds = std::max<qint64>(1, (windowMs + 999) / 1000);
    const QString line = QStringLiteral("%1 … %2 more in the last %3 s")
                             .arg(m_what, QLocale(QLocale::English).toString(m_held))
                             .arg(seconds);
    m_held = 0;
    writeLogLine(m_type, line);
}

} // namespace vamu::platform
