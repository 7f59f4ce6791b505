#pragma once

// Tells of each vblank of the screen an X11 window is on, through Present on a connection of
// its own, so the code window's content can change on the refresh like a vsynced program's.
#include <QObject>
#include <QSocketNotifier>

#include <memory>

#include <xcb/xcb.h>

class X11Vblanks : public QObject
{
    Q_OBJECT
public:
    // Null with the reason in *error when the server has no Present.
    static std::unique_ptr<X11Vblanks> start(xcb_window_t window, QString *error);
    ~X11Vblanks() override;

signals:
    // Vblank number `msc` (the server's count) came.
    void vblank(quint64 msc);

private:
    X11Vblanks(xcb_connection_t *connection, xcb_window_t window);
    void ask(quint64 targetMsc, quint64 divisor);
    void onReadable();

    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    uint8_t m_present = 0;
    uint32_t m_eventId = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
