#pragma once

#include "sender/shell/TrayHost.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QTimer>

#include <xcb/xcb.h>

namespace orva::sender {

// Whether the desktop has a notification area now, and when one comes or goes: a
// StatusNotifier watcher on the session bus with a host registered (what the toolkit's
// own tray asks for), or the XEmbed tray manager of the X screen. At sign-in the program
// often starts before the panel does, so the answer at start is not the last word.
//
// The toolkit decides once per process which kind of tray it talks to, at its first tray
// question; asking here first, on its own, leaves that decision until a tray is there.
class TrayHostWatch : public TrayHost, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // `bus` is where a StatusNotifier watcher would be: the session bus.
    explicit TrayHostWatch(const QDBusConnection &bus, QObject *parent = nullptr);
    ~TrayHostWatch() override;

    bool isPresent() const override { return m_statusNotifierHost || m_xembedManager; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private slots:
    void checkStatusNotifierHost();

private:
    void checkXEmbedManager();
    void update(bool statusNotifierHost, bool xembedManager);

    QDBusConnection m_bus;
    xcb_connection_t *m_x11 = nullptr;
    xcb_atom_t m_managerAtom = XCB_ATOM_NONE;
    xcb_atom_t m_traySelection = XCB_ATOM_NONE;
    QTimer m_poll;
    bool m_statusNotifierHost = false;
    bool m_xembedManager = false;
};

} // namespace orva::sender
