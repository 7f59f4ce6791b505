#pragma once

#include "sender/core/FramePacer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

namespace orva::sender {

// Emits due() on the thread it lives on at the deadlines of a FramePacer: one single-shot
// precise timer, armed again for each next deadline. An interval timer would tick every
// 1000 / fps whole milliseconds instead (16 ms, or 62.5 ticks a second, for 60 fps), and its
// error would add up.
class FrameTicker : public QObject
{
    Q_OBJECT
public:
    explicit FrameTicker(int fps, QObject *parent = nullptr);

    // Both on the ticker's thread; the first tick is due one interval after start().
    void start();
    void stop();

    // Nanoseconds since start(), on the clock the deadlines are on.
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    qint64 skippedTicks() const { return m_pacer ? m_pacer->skippedTicks() : 0; }
    // Nanoseconds since the last deadline (since start() before the first).
    qint64 sinceDeadlineNs() const;
    // Moves the deadlines from the next one on by `ns`, earlier when negative.
    void moveDeadlines(qint64 ns);

signals:
    // Deadline number `index` came (1 for the first; missed ones are left out).
    void due(qint64 index);

private:
    void onTimeout();
    void armFor(qint64 deadlineNs);

    const int m_fps;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::optional<FramePacer> m_pacer;
};

} // namespace orva::sender
