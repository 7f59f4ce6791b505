#include "sender/core/FrameTicker.h"

#include <algorithm>

namespace orva::sender {

namespace {
constexpr qint64 kNsPerMs = 1'000'000;
}

FrameTicker::FrameTicker(int fps, QObject *parent)
    : QObject(parent)
    , m_fps(fps)
    , m_timer(this)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FrameTicker::onTimeout);
}

void FrameTicker::start()
{
    m_clock.start();
    m_pacer.emplace(m_fps, 0);
    armFor(m_pacer->firstDeadlineNs());
}

void FrameTicker::stop()
{
    m_timer.stop();
    m_pacer.reset();
}

qint64 FrameTicker::sinceDeadlineNs() const
{
    return m_pacer ? nowNs() - m_pacer->deadlineNs(m_pacer->index() - 1) : 0;
}

void FrameTicker::moveDeadlines(qint64 ns)
{
    if (!m_pacer)
        return;
    m_pacer->shift(ns);
    armFor(m_pacer->deadlineNs(m_pacer->index()));
}

void FrameTicker::onTimeout()
{
    if (!m_pacer)
        return;
    const qint64 index = m_pacer->index();
    // Armed before the tick's work, so the work's own time does not push the next one back.
    armFor(m_pacer->nextDeadlineNs(m_clock.nsecsElapsed()));
    emit due(index);
}

void FrameTicker::armFor(qint64 deadlineNs)
{
    // Timers count whole milliseconds: round up, so a tick never comes before its deadline.
    const qint64 waitNs = std::max<qint64>(deadlineNs - m_clock.nsecsElapsed(), 0);
    m_timer.start(int((waitNs + kNsPerMs - 1) / kNsPerMs));
}

} // namespace orva::sender
