#include "sender/shell/LocalPeer.h"

#include <QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace orva::sender {

bool peerIsThisUser(const QLocalSocket &socket, QString *peer)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        *peer = QStringLiteral("an unknown user");
        return false;
    }
    *peer = QStringLiteral("user %1").arg(credentials.uid);
    return credentials.uid == ::geteuid();
}

} // namespace orva::sender
