#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#if defined(Q_OS_WIN)
#include <memory>
#else
#include <QDBusUnixFileDescriptor>

class QSocketNotifier;
#endif

namespace orva::sender {

// Tells when a long-lived connection may have died without either end knowing it: the
// computer is about to sleep or woke from it (logind's PrepareForSleep on the system bus;
// on Windows the power broadcasts to a hidden window), or the network it reaches the world
// through changed (the kernel's routing socket: links, addresses, routes; on Windows the IP
// helper's address and route notices). Both sources are optional: without them it says why
// once in the log and goes on with what it has. GUI thread.
class ConnectivityWatch : public QObject
{
    Q_OBJECT
public:
    // Routing notices come in bursts (an address brings its routes, a link its addresses):
    // they are looked at together, this long after the first.
    static constexpr int kCoalesceMs = 500;

    explicit ConnectivityWatch(QObject *parent = nullptr);
    ~ConnectivityWatch() override;

signals:
    // Receivers act before they return: the sleep waits for them only that long.
    void goingToSleep();
    void resumed();
    // The default routes, or the addresses of an interface that is up, are not what they
    // were; notices that change neither (address lifetimes, link-local addresses, the
    // loopback) do not count.
    void networkChanged();

private slots:
    // start: the computer is about to sleep; otherwise it woke up.
    void onPrepareForSleep(bool start);

private:
    void checkNetwork();

#if defined(Q_OS_WIN)
    class Notices;
    void onNetworkNotice();

    std::unique_ptr<Notices> m_notices;
    QTimer m_coalesceTimer;
    QString m_networkFingerprint;
#else
    void watchSleep();
    void takeSleepDelay();
    void watchRoutes();
    void readRoutingNotices();

    QDBusUnixFileDescriptor m_sleepDelay; // held while awake: logind waits for it before sleeping
    bool m_sleepDelayRefused = false;
    bool m_sleeping = false; // between the notice of a sleep and that of the wake-up
    int m_routingSocket = -1;
    QSocketNotifier *m_routingNotifier = nullptr;
    QTimer m_coalesceTimer;
    QString m_networkFingerprint;
#endif
};

} // namespace orva::sender
