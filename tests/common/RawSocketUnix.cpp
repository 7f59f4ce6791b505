/*
 * Implements the blocking test socket with POSIX calls: connectToLoopback() stores the descriptor
 * that send(), receive() and the destructor then use.
 */
#include "tests/common/RawSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orva::testing {

RawSocket::RawSocket() = default;

RawSocket::~RawSocket()
{
    if (m_socket >= 0)
        ::close(int(m_socket));
}

bool RawSocket::connectToLoopback(quint16 port, int receiveWindow)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    m_socket = fd;
    // This has to come before connect(), because TCP agrees on window scaling during the
    // handshake.
    if (receiveWindow > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveWindow, sizeof receiveWindow);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

qint64 RawSocket::send(const char *data, qint64 size)
{
    return ::send(int(m_socket), data, size_t(size), 0);
}

qint64 RawSocket::receive(char *data, qint64 capacity, int timeoutMs)
{
    pollfd p{int(m_socket), POLLIN, 0};
    // Past this check data or the peer's close is waiting, so recv() returns without blocking,
    // with 0 for a close.
    if (::poll(&p, 1, timeoutMs) <= 0)
        return 0;
    return ::recv(int(m_socket), data, size_t(capacity), 0);
}

} // namespace orva::testing
