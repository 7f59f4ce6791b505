#pragma once

#include <QObject>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace orva::sender {

class OrvaLink;
class SenderCore;
class TrayHost;

// The notification-area icon: its picture, tooltip and menu follow the sending state,
// and a balloon says when the mixer picks this PC. What the menu asks for goes out as
// signals; the shell decides what they do (the start/stop entry clicks the window's send
// button, so it takes the same steps as the user's click).
class TrayController : public QObject
{
    Q_OBJECT
public:
    // `link` may be null (no account link this run).
    TrayController(SenderCore *core, OrvaLink *link, QObject *parent = nullptr);
    ~TrayController() override;

    // Whether the desktop shows the icon now. Without a tray at start the controller
    // watches for one and shows the icon when it comes.
    bool isTrayAvailable() const { return m_trayAvailable; }

    // Texts, tooltip and icon from the current state; also after a language switch.
    void updateTray();

    // None until a tray has been there.
    QSystemTrayIcon *icon() const { return m_icon.get(); }
    QMenu *menu() const { return m_menu.get(); }
    QString toolTip() const;
    // 0 idle, 1 sending, 2 sending on program.
    int iconState() const;

signals:
    void openRequested();
    void toggleSendingRequested();
    void quitRequested();
    // The balloon was shown (for the record and for tests).
    void pickAnnounced();
    // A tray appeared or went away after start.
    void trayAvailabilityChanged(bool available);

private:
    void onLinkChanged();
    void onTrayPresence(bool present);
    void showIcon();

    SenderCore *m_core;
    OrvaLink *m_link;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    TrayHost *m_trayHost = nullptr;
    QAction *m_open = nullptr;
    QAction *m_startStop = nullptr;
    QAction *m_quit = nullptr;
    bool m_trayAvailable = false;
    bool m_lastRemoteSending = false;
    int m_shownState = -1;
};

} // namespace orva::sender
