/*
 * Wraps the Linux calls that take a waiting connection, close a bare descriptor and measure a send
 * queue, sorting errno into outcomes the accept loop acts on.
 */
#include "vamu/omt/SenderSockets.h"

#include <cerrno>
#include <cstring>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vamu::omt {

AcceptOutcome acceptConnection(qintptr listening)
{
    AcceptOutcome outcome;
    // The flags apply to the new descriptor only; QueueEmpty relies on the listening socket being
    // non-blocking itself, or an empty queue would block the thread here.
    const int descriptor = ::accept4(int(listening), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (descriptor >= 0) {
        outcome.kind = AcceptOutcome::Kind::Accepted;
        outcome.descriptor = descriptor;
    } else if (errno == EINTR || errno == ECONNABORTED) {
        outcome.kind = AcceptOutcome::Kind::Retry;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
        outcome.kind = AcceptOutcome::Kind::QueueEmpty;
    } else {
        outcome.kind = AcceptOutcome::Kind::Failed;
        outcome.why = QString::fromLocal8Bit(strerror(errno));
    }
    return outcome;
}

void closeDescriptor(qintptr descriptor)
{
    ::close(int(descriptor));
}

std::optional<qint64> acknowledgedBytes(qintptr descriptor, qint64 handedToSystem)
{
    // What the system still holds for the peer, sent or not, is what it has not acknowledged.
    int unacknowledged = 0;
    if (::ioctl(int(descriptor), SIOCOUTQ, &unacknowledged) != 0)
        return std::nullopt;
    // With 100000 bytes handed over and 30000 still queued, the peer has acknowledged 70000.
    return handedToSystem - unacknowledged;
}

} // namespace vamu::omt
