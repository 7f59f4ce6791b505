/*
 * Implements the blocking test socket with Winsock, which each object starts in its constructor
 * and releases in its destructor.
 */
#include "tests/common/RawSocket.h"

#include <winsock2.h>

namespace orva::testing {

RawSocket::RawSocket()
{
    // Counted by the system; Qt's own sockets have their own start-up.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

RawSocket::~RawSocket()
{
    // The initial -1 converts to INVALID_SOCKET, so an object that never connected skips the
    // close. An open socket is closed before WSACleanup(), after which Winsock calls may fail.
    if (SOCKET(m_socket) != INVALID_SOCKET)
        ::closesocket(SOCKET(m_socket));
    WSACleanup();
}

bool RawSocket::connectToLoopback(quint16 port, int receiveWindow)
{
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    m_socket = qintptr(s);
    if (s == INVALID_SOCKET)
        return false;
    // Set before connect(), since the handshake fixes the window scaling.
    if (receiveWindow > 0)
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char *>(&receiveWindow), sizeof receiveWindow);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

qint64 RawSocket::send(const char *data, qint64 size)
{
    return ::send(SOCKET(m_socket), data, int(size), 0);
}

qint64 RawSocket::receive(char *data, qint64 capacity, int timeoutMs)
{
    WSAPOLLFD p{SOCKET(m_socket), POLLRDNORM, 0};
    // A time-out ends here with 0, so that recv() is not left blocking.
    if (WSAPoll(&p, 1, timeoutMs) <= 0)
        return 0;
    return ::recv(SOCKET(m_socket), data, int(capacity), 0);
}

} // namespace orva::testing
