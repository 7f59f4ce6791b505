#pragma once

#include "sender/core/SenderStatus.h"

#include <QObject>

namespace vamu::platform {
class LogLineThrottle;
}

namespace orva::sender {

class SenderCore;

// Writes the stream's status to the application log: a line whenever sending, the
// receivers or the tally change, and the rates every few seconds while sending. This is
// what a headless run (no window) shows of its state. Changes that come faster than anyone
// reads them (a mixer's pick flipping in a storm) are counted instead of written.
class StatusLog : public QObject
{
    Q_OBJECT
public:
    explicit StatusLog(const SenderCore *core, QObject *parent = nullptr);

private:
    void onStatusChanged();

    const SenderCore *m_core;
    vamu::platform::LogLineThrottle *m_log;
    SenderStatus m_last;
    qint64 m_lastRateLineMs = 0;
};

} // namespace orva::sender
