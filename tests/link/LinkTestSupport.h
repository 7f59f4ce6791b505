#pragma once

#include "sender/link/ReconnectBackoff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

// The first reconnect waits a link draws with this reconnect seed and back-off cap.
inline QList<qint64> reconnectWaits(quint32 seed, int capMs, int count)
{
    QRandomGenerator random(seed);
    orva::sender::ReconnectBackoff backoff(capMs, &random);
    QList<qint64> waits;
    for (int i = 0; i < count; ++i)
        waits.append(backoff.nextWaitMs());
    return waits;
}

// Runs the event loop until done() or the time is up.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// What a probe on this thread says until it closes the connection.
inline QByteArray probeGreeting(quint16 port)
{
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!waitUntil([&] { return closed; }))
        return "(not closed) " + received;
    return received + socket.readAll();
}

// The JSON object a line of the development service's log ends with.
inline QJsonObject messageOf(const QString &line)
{
    return QJsonDocument::fromJson(line.mid(line.indexOf(QLatin1Char('{'))).toUtf8()).object();
}

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
inline qint64 processMemoryBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// How much the peak resident memory rose above what was resident when it was made.
class PeakMemoryGrowth
{
public:
    PeakMemoryGrowth()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // the peak starts again from now
        m_start = processMemoryBytes("VmRSS");
    }
    qint64 bytes() const { return processMemoryBytes("VmHWM") - m_start; }

private:
    qint64 m_start = 0;
};

// The longest time the event loop went without running a timer, while this object lives.
class EventLoopGaps
{
public:
    EventLoopGaps()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longestMs = std::max(m_longestMs, m_clock.restart()); });
        m_timer.start(20);
    }
    qint64 longestMs() const { return std::max(m_longestMs, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longestMs = 0;
};
