#include "sender/shell/TrayController.h"

#include "sender/core/SenderCore.h"
#include "sender/link/OrvaLink.h"
#include "sender/shell/TrayHost.h"
#include "sender/ui/Theme.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace orva::sender {

namespace {

constexpr int kBalloonMs = 4000;

// A text without a translation comes back unchanged, so the Korean source is what shows then.
QString trayText(const char *source)
{
    return QCoreApplication::translate("orva::sender::main", source);
}

// Short: a tooltip is a line.
QString stillText(StillCause cause)
{
    switch (cause) {
    case StillCause::MonitorRemoved:
        return trayText("정지 화면 (디스플레이 연결 끊김)");
    case StillCause::WindowClosed:
        return trayText("정지 화면 (창 닫힘)");
    case StillCause::SourceLost:
        break;
    }
    return trayText("정지 화면 (화면을 가져올 수 없음)");
}

} // namespace

TrayController::TrayController(SenderCore *core, OrvaLink *link, QObject *parent)
    : QObject(parent)
    , m_core(core)
    , m_link(link)
    , m_menu(std::make_unique<QMenu>())
    , m_trayHost(watchTrayHost(this))
{
    m_open = m_menu->addAction(QString());
    m_startStop = m_menu->addAction(QString());
    m_menu->addSeparator();
    m_quit = m_menu->addAction(QString());

    connect(m_open, &QAction::triggered, this, &TrayController::openRequested);
    connect(m_startStop, &QAction::triggered, this, &TrayController::toggleSendingRequested);
    connect(m_quit, &QAction::triggered, this, &TrayController::quitRequested);
    connect(m_core, &SenderCore::statusChanged, this, &TrayController::updateTray);
    connect(m_core, &SenderCore::sendingChanged, this, &TrayController::updateTray);
    if (m_link) {
        connect(m_link, &OrvaLink::changed, this, &TrayController::updateTray);
        connect(m_link, &OrvaLink::changed, this, &TrayController::onLinkChanged);
    }
    connect(m_trayHost, &TrayHost::presenceChanged, this, &TrayController::onTrayPresence);
    // The toolkit's tray is first asked only once a tray is there (see TrayHostWatch on Linux).
    m_trayAvailable = m_trayHost->isPresent() && QSystemTrayIcon::isSystemTrayAvailable();
    if (m_trayAvailable)
        showIcon();
    updateTray();
}

void TrayController::showIcon()
{
    if (!m_icon) {
        m_shownState = iconState();
        m_icon = std::make_unique<QSystemTrayIcon>(trayIcon(m_shownState));
        m_icon->setContextMenu(m_menu.get());
        m_icon->setToolTip(toolTip());
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                emit openRequested();
        });
    } else {
        // Docks again into a tray that came back (a restarted panel).
        m_icon->hide();
    }
    m_icon->show();
}

void TrayController::onTrayPresence(bool present)
{
    const bool available = present && QSystemTrayIcon::isSystemTrayAvailable();
    if (available == m_trayAvailable)
        return;
    m_trayAvailable = available;
    if (available)
        showIcon();
    emit trayAvailabilityChanged(available);
}

TrayController::~TrayController()
{
    // The menu goes first, then the icon that points to it.
    if (m_icon)
        m_icon->setContextMenu(nullptr);
    m_menu.reset();
}

QString TrayController::toolTip() const
{
    QString tip = trayText("ORVA 화면 보내기");
    const SenderStatus status = m_core->status();
    if (status.sending) {
        const bool remote = m_link && m_link->remoteSending();
        tip += QStringLiteral(" \u2014 ")
               + (remote ? trayText("ORVA로 송출 중 (받는 곳 %1)") : trayText("보내는 중 (받는 곳 %1)"))
                     .arg(status.receivers);
        if (status.stillPicture)
            tip += QStringLiteral(" \u2014 ") + stillText(status.stillCause);
    }
    return tip;
}

int TrayController::iconState() const
{
    // Not sending wins over the tally: a status still on program gives 0 once the core has
    // stopped.
    const SenderStatus status = m_core->status();
    if (!m_core->isSending())
        return 0;
    return status.onProgram ? 2 : 1;
}

void TrayController::updateTray()
{
    m_open->setText(trayText("열기"));
    m_quit->setText(trayText("끝내기"));
    m_startStop->setText(m_core->isSending() ? trayText("보내기 중지") : trayText("보내기 시작"));
    if (!m_icon)
        return;
    m_icon->setToolTip(toolTip());
    // Painting the icon again on every status tick would be waste: only on a change.
    const int state = iconState();
    if (state != m_shownState) {
        m_shownState = state;
        m_icon->setIcon(trayIcon(state));
    }
}

void TrayController::onLinkChanged()
{
    const bool remote = m_link->remoteSending();
    if (remote && !m_lastRemoteSending && m_trayAvailable && QSystemTrayIcon::isSystemTrayAvailable()
        && QSystemTrayIcon::supportsMessages()) {
        m_icon->showMessage(trayText("ORVA 화면 보내기"), trayText("ORVA로 송출 중: ORVA에서 이 PC를 골랐습니다."),
                            QSystemTrayIcon::Information, kBalloonMs);
        emit pickAnnounced();
    }
    m_lastRemoteSending = remote;
}

} // namespace orva::sender
