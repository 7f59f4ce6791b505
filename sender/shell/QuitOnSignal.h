#pragma once

#include <QObject>

class QSocketNotifier;

namespace orva::sender {

// Ends the event loop so the program's orderly shutdown runs. Qt 6's quit() first asks every
// window to close and gives up when one refuses, and the main window refuses (it hides to
// the tray), so the tray's quit, --grab, --quit-after and the signals would do nothing.
void quitApplication();

// Turns SIGINT, SIGTERM and SIGHUP (on Windows the console's Ctrl+C, Ctrl+Break, close, logoff and
// shutdown events) into an ordinary application quit, so a headless run stopped with Ctrl+C, by its
// service manager or by closing its terminal still saves its settings and withdraws its source. The
// handler only hands the request on; the quit happens in the event loop.
class QuitOnSignal : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace orva::sender
