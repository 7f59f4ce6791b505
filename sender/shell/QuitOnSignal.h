#pragma once

#include <QObject>

class QSocketNotifier;

namespace orva::sender {

// Ends the event loop so the program's orderly shutdown runs. Qt 6's quit() first asks every
// window to close and gives up when one refuses, and the main window refuses (it hides to
// the tray), so the tray's quit, --grab, --quit-after and the signals would do nothing.
void quitApplication();

// Turns SIGINT, SIGTERM and SIGHUP into an ordinary application quit, so a headless run stopped
// with Ctrl+C, by its service manager or by closing its terminal still saves its settings and withdraws its
// source. The handler only writes a byte to a pipe; the quit happens in the event loop.
class QuitOnSignal : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;

private:
    static void handle(int signalNumber);
    static int s_pipe[2];
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace orva::sender
