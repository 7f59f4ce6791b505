#pragma once

#include <QString>

class QLocalSocket;

namespace orva::sender {

// Whether the process at the other end of a connected local socket (server or client) runs
// as this same user. `peer` names who it is ("user 1000", "user S-1-5-21-…"), or why that
// could not be told, for the log. Anyone else who got hold of the name must be told nothing
// and trusted with nothing.
bool peerIsThisUser(const QLocalSocket &socket, QString *peer);

} // namespace orva::sender
