#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace orva::testing {

// A private Xorg with the dummy video driver (needs root): a real X server whose screen
// changes its mode through RandR (`xrandr -s 1280x720`), which Xvfb cannot. Its one output
// offers the usual modes up to 2560x1440 and starts at 1920x1080. No window manager.
// Stopped and waited for by stop() or the destructor.
class XorgDummyDisplay
{
public:
    XorgDummyDisplay() = default;
    ~XorgDummyDisplay();

    XorgDummyDisplay(const XorgDummyDisplay &) = delete;
    XorgDummyDisplay &operator=(const XorgDummyDisplay &) = delete;

    // Empty when this machine can run it, else why not.
    static QString unavailableReason();
    // Set where the X rigs must run (CI): then a missing rig is a failure, not a skip.
    static bool isRequired();

    bool start(QString *error);
    void stop();

    // ":N"; empty until started.
    QString display() const { return m_display; }
    // Runs xrandr with `arguments` on this display; false with its output when it fails.
    bool xrandr(const QStringList &arguments, QString *error) const;

private:
    QTemporaryDir m_folder;
    QString m_display;
    pid_t m_serverPid = -1;
};

} // namespace orva::testing
