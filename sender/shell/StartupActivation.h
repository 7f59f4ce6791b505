#pragma once

#include <QByteArray>
#include <QMetaType>

namespace orva::sender {

// What the desktop's launcher gave a start so that the window it opens may take the focus
// and the launch feedback (a busy cursor, a spinning entry) ends: the X11 startup id
// (DESKTOP_STARTUP_ID) and the Wayland activation token (XDG_ACTIVATION_TOKEN). A second
// start hands both on to the running one, whose window they then belong to.
struct StartupActivation
{
    QByteArray startupId;
    QByteArray activationToken;

    // Read from the environment. Qt's X11 platform takes DESKTOP_STARTUP_ID away when the
    // application object is made, so this runs before.
    static StartupActivation fromEnvironment();
    // The longest id or token passed on; each is printable ASCII without spaces.
    static constexpr qsizetype kMaxLength = 200;
    static bool isAcceptable(const QByteArray &value);
};

} // namespace orva::sender

Q_DECLARE_METATYPE(orva::sender::StartupActivation)
