#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace orva::testing {

// A private X server (Xvfb, on a display number it picks itself) with, when asked, the
// jwm window manager, which keeps the EWMH client list and hosts an XEmbed tray.
// Everything it started is stopped and waited for by stop() or the destructor.
class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();

    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // Empty when this machine can run it, else why not.
    static QString unavailableReason();

    // More server options for the next start (e.g. "-extension", "MIT-SHM" to leave one out).
    void setExtraArguments(const QStringList &arguments) { m_extraArguments = arguments; }
    // `screens` are X screens as Xvfb takes them ("1920x1080x24"), in order.
    bool start(const QStringList &screens, bool withWindowManager, QString *error);
    void stop();

    // ":N"; empty until started.
    QString display() const { return m_display; }
    bool hasWindowManager() const { return m_windowManagerPid > 0; }
    // jwm on a running display, later than the server (a panel that comes after the
    // programs of the sign-in), and gone again.
    bool startWindowManager(QString *error);
    void stopWindowManager();

private:
    QString m_display;
    QStringList m_extraArguments;
    pid_t m_serverPid = -1;
    pid_t m_windowManagerPid = -1;
};

} // namespace orva::testing
