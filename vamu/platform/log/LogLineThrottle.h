#pragma once

#include "vamu/platform/log/LogThrottle.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace vamu::platform {

// Writes log lines, each kind through a LogThrottle of its own. Lines of one kind read the
// same apart from their numbers ("frame of 9000 bytes" and "frame of 12000 bytes"), so a
// flood of one cause is cut short without hiding a different cause that comes with it.
// A kind is forgotten once a window of it passes with nothing held back, so lines that
// differ in more than numbers (every IPv6 peer's address, say) take room only while they
// come. Lives on the thread that writes the lines.
class LogLineThrottle : public QObject
{
    Q_OBJECT
public:
    // `burst` and `windowMs` as for each kind's LogThrottle.
    explicit LogLineThrottle(QObject *parent = nullptr, int burst = LogThrottle::kDefaultBurst,
                             int windowMs = LogThrottle::kDefaultWindowMs);

    // Writes the line at `type` unless too many of its kind came lately.
    void write(QtMsgType type, const QString &line);
    // Says every held-back count now; for the thread the throttle lives on.
    void flush();

private:
    void forget(const QString &kind);

    int m_burst;
    int m_windowMs;
    QHash<QString, LogThrottle *> m_kinds;
};

} // namespace vamu::platform
