#include "sender/shell/TrayHostWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

#include <cstdlib>
#include <cstring>

namespace orva::sender {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int kBusCallMs = 1000;
// A manager announces itself with a message to the root window; the poll is for a tray
// that goes away, and for a message missed while the toolkit was busy elsewhere.
constexpr int kPollMs = 2000;

xcb_atom_t internAtom(xcb_connection_t *connection, const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The X screen the toolkit shows its windows on: the one DISPLAY names (":0.1" is screen 1).
int defaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    const int dot = display.indexOf('.', colon + 1);
    return colon >= 0 && dot > colon ? display.mid(dot + 1).toInt() : 0;
}

} // namespace

TrayHostWatch::TrayHostWatch(const QDBusConnection &bus, QObject *parent)
    : TrayHost(parent)
    , m_bus(bus)
{
    if (m_bus.isConnected()) {
        auto *watcher = new QDBusServiceWatcher(kWatcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &TrayHostWatch::checkStatusNotifierHost);
        // A watcher can be there before any panel registers as its host.
        m_bus.connect(kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostRegistered"),
                      this, SLOT(checkStatusNotifierHost()));
        m_bus.connect(kWatcherService, kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierHostUnregistered"),
                      this, SLOT(checkStatusNotifierHost()));
    }
    // Other platforms may answer for X11 too (offscreen does) without a connection.
    auto *x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (x11 && x11->connection()) {
        m_x11 = x11->connection();
        m_managerAtom = internAtom(m_x11, QByteArrayLiteral("MANAGER"));
        m_traySelection = internAtom(m_x11, "_NET_SYSTEM_TRAY_S" + QByteArray::number(defaultScreenNumber()));
        if (m_traySelection != XCB_ATOM_NONE) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            m_poll.setInterval(kPollMs);
            connect(&m_poll, &QTimer::timeout, this, &TrayHostWatch::checkXEmbedManager);
            m_poll.start();
        }
    }
    checkStatusNotifierHost();
    checkXEmbedManager();
}

TrayHostWatch::~TrayHostWatch()
{
    if (m_traySelection != XCB_ATOM_NONE)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayHostWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    if (client->type == m_managerAtom && client->format == 32 && client->data.data32[1] == m_traySelection) {
        // Asked after the toolkit is done with this event, not in the middle of it.
        QMetaObject::invokeMethod(this, &TrayHostWatch::checkXEmbedManager, Qt::QueuedConnection);
    }
    return false; // the toolkit's own tray needs the message too
}

void TrayHostWatch::checkStatusNotifierHost()
{
    bool present = false;
    if (m_bus.isConnected() && m_bus.interface()->isServiceRegistered(kWatcherService)) {
        QDBusMessage ask = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        ask << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
        const QDBusMessage reply = m_bus.call(ask, QDBus::Block, kBusCallMs);
        present = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                  && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    }
    update(present, m_xembedManager);
}

void TrayHostWatch::checkXEmbedManager()
{
    bool present = false;
    if (m_x11 && m_traySelection != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t *reply =
            xcb_get_selection_owner_reply(m_x11, xcb_get_selection_owner(m_x11, m_traySelection), nullptr);
        present = reply && reply->owner != XCB_WINDOW_NONE;
        std::free(reply);
    }
    update(m_statusNotifierHost, present);
}

void TrayHostWatch::update(bool statusNotifierHost, bool xembedManager)
{
    const bool before = isPresent();
    m_statusNotifierHost = statusNotifierHost;
    m_xembedManager = xembedManager;
    if (isPresent() != before)
        emit presenceChanged(isPresent());
}

} // namespace orva::sender
