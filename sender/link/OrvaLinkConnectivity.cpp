// Sleep, resume and network changes: the moments at which the relay socket may have died
// without either end knowing it.
#include "sender/link/OrvaLink.h"

#include "sender/system/ConnectivityWatch.h"

namespace orva::sender {

void OrvaLink::followConnectivity(const ConnectivityWatch *watch)
{
    connect(watch, &ConnectivityWatch::goingToSleep, this, &OrvaLink::leaveForSleep);
    connect(watch, &ConnectivityWatch::resumed, this,
            [this] { reconnectNow(QStringLiteral("the computer woke from sleep")); });
    connect(watch, &ConnectivityWatch::networkChanged, this,
            [this] { reconnectNow(QStringLiteral("the network changed")); });
}

void OrvaLink::reconnectNow(const QString &reason)
{
    if (!isPaired() || m_closed)
        return;
    qInfo("ORVA Riradi Dezuro: %s; connecting to the relay again", qPrintable(reason));
    refreshNetwork();
    // A socket that was open before may still look open; only a new welcome says that the
    // relay hears this PC, so until then the link is not online. The attempt under way (or
    // the back-off wait) belongs to the network before the change and is given up too.
    closeSocket(false);
    m_backoff.reset();
    open();
}

void OrvaLink::leaveForSleep()
{
    if (!isPaired() || m_closed)
        return;
    qInfo("ORVA Riradi Dezuro: the computer goes to sleep; leaving the relay");
    closeSocket(true);
    setState(Offline);
    // The wake-up brings the new connection. Should the sleep not come after all, and nobody
    // say so, the link comes back by itself after the longest back-off.
    m_reconnectTimer.start(m_config.reconnectMaxMs);
}

} // namespace orva::sender
