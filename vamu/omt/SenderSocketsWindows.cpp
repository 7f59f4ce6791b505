#include "vamu/omt/SenderSockets.h"

#include <algorithm>

#include <winsock2.h>
#include <mstcpip.h>
#include <windows.h>

namespace vamu::omt {

AcceptOutcome acceptConnection(qintptr listening)
{
    AcceptOutcome outcome;
    // The accepted socket inherits the listening one's non-blocking mode.
    const SOCKET accepted = ::accept(SOCKET(listening), nullptr, nullptr);
    if (accepted != INVALID_SOCKET) {
        SetHandleInformation(reinterpret_cast<HANDLE>(accepted), HANDLE_FLAG_INHERIT, 0);
        outcome.kind = AcceptOutcome::Kind::Accepted;
        outcome.descriptor = qintptr(accepted);
        return outcome;
    }
    const int error = WSAGetLastError();
    switch (error) {
    case WSAEINTR:
    case WSAECONNRESET:
        outcome.kind = AcceptOutcome::Kind::Retry;
        break;
    case WSAEWOULDBLOCK:
        outcome.kind = AcceptOutcome::Kind::QueueEmpty;
        break;
    default:
        outcome.kind = AcceptOutcome::Kind::Failed;
        outcome.why = qt_error_string(error);
        break;
    }
    return outcome;
}

void closeDescriptor(qintptr descriptor)
{
    ::closesocket(SOCKET(descriptor));
}

std::optional<qint64> acknowledgedBytes(qintptr descriptor, qint64 handedToSystem)
{
    DWORD version = 0;
    TCP_INFO_v0 info{};
    DWORD returned = 0;
    if (WSAIoctl(SOCKET(descriptor), SIO_TCP_INFO, &version, sizeof version, &info, sizeof info, &returned, nullptr,
                 nullptr)
        == 0) {
        // BytesOut counts retransmitted bytes again; what is in flight is sent but not acknowledged.
        const qint64 acknowledged = qint64(info.BytesOut) - qint64(info.BytesRetrans) - qint64(info.BytesInFlight);
        return std::clamp<qint64>(acknowledged, 0, handedToSystem);
    }
    // Systems before Windows 10 1703 (and Wine) keep no such count. What the system took from us
    // stands in: its send buffer is bounded, so a peer that stops reading stops taking bytes
    // after the first buffers' worth, only later than its acknowledgements would show.
    const int error = WSAGetLastError();
    if (error == WSAEOPNOTSUPP || error == WSAEINVAL)
        return handedToSystem;
    return std::nullopt;
}

} // namespace vamu::omt
