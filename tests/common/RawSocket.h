#pragma once

#include <QtGlobal>

namespace orva::testing {

// A plain blocking TCP client socket, for tests that decide exactly when the peer reads (a
// receiver that stops reading, with a tiny receive window, backs up on the sender's side at once).
class RawSocket
{
public:
    RawSocket();
    ~RawSocket();
    RawSocket(const RawSocket &) = delete;
    RawSocket &operator=(const RawSocket &) = delete;

    // To the IPv4 loopback; a receiveWindow above 0 sets the receive buffer first.
    bool connectToLoopback(quint16 port, int receiveWindow = 0);
    // What send() took, or -1.
    qint64 send(const char *data, qint64 size);
    // Waits up to timeoutMs for bytes: how many came, 0 when the peer closed or nothing came, -1
    // on an error.
    qint64 receive(char *data, qint64 capacity, int timeoutMs);

private:
    qintptr m_socket = -1;
};

} // namespace orva::testing
