#pragma once

#include "vamu/platform/log/LogThrottle.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace vamu::platform {

// Writes log lines, each kind through a LogThrottle of its own. Lines of one kind read the
// same apart from their numbers ("frame of 9000 bytes" and "frame of 12000 bytes"), so a
// flood of one cause is cut short without hiding a different cause that comes with it.
// Lives on the thread that writes the lines.
class LogLineThrottle : public QObject
{
    Q_OBJECT
public:
    explicit LogLineThrottle(QObject *parent = nullptr);

    // Writes the line at `type` unless too many of its kind came lately.
    void write(QtMsgType type, const QString &line);
    // Says every held-back count now; for the thread the throttle lives on.
    void flush();

private:
    QHash<QString, LogThrottle *> m_kinds;
};

} // namespace vamu::platform
