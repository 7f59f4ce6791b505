#pragma once

#include "sender/core/SenderStatus.h"

#include <QObject>

namespace orva::sender {

class SenderCore;

// Writes the stream's status to the application log: a line whenever sending, the
// receivers or the tally change, and the rates every few seconds while sending. This is
// what a headless run (no window) shows of its state.
class StatusLog : public QObject
{
    Q_OBJECT
public:
    explicit StatusLog(const SenderCore *core, QObject *parent = nullptr);

private:
    void onStatusChanged();

    const SenderCore *m_core;
    SenderStatus m_last;
    qint64 m_lastRateLineMs = 0;
};

} // namespace orva::sender
