#include "sender/shell/LocalPeer.h"

#include <QLocalSocket>

#include <windows.h>

#include <sddl.h>

#include <memory>
#include <vector>

namespace orva::sender {

namespace {

struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The user SID of a process's token, as the token holds it; empty when it cannot be read.
std::vector<unsigned char> userOf(HANDLE process)
{
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken))
        return {};
    const OwnedHandle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(rawToken, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(rawToken, TokenUser, buffer.data(), size, &size))
        return {};
    return buffer;
}

PSID sidIn(std::vector<unsigned char> &tokenUser)
{
    return reinterpret_cast<TOKEN_USER *>(tokenUser.data())->User.Sid;
}

QString sidText(PSID sid)
{
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text))
        return QStringLiteral("an unknown user");
    const QString result = QStringLiteral("user %1").arg(QString::fromWCharArray(text));
    LocalFree(text);
    return result;
}

} // namespace

// The pipe says which process is at its other end; that process's token says who runs it.
bool peerIsThisUser(const QLocalSocket &socket, QString *peer)
{
    *peer = QStringLiteral("an unknown user");
    const auto pipe = reinterpret_cast<HANDLE>(socket.socketDescriptor());
    DWORD pipeFlags = 0;
    if (!GetNamedPipeInfo(pipe, &pipeFlags, nullptr, nullptr, nullptr))
        return false;
    ULONG processId = 0;
    const BOOL known = (pipeFlags & PIPE_SERVER_END) ? GetNamedPipeClientProcessId(pipe, &processId)
                                                     : GetNamedPipeServerProcessId(pipe, &processId);
    if (!known)
        return false;
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process)
        return false;
    std::vector<unsigned char> theirs = userOf(process.get());
    std::vector<unsigned char> ours = userOf(GetCurrentProcess());
    if (theirs.empty() || ours.empty())
        return false;
    *peer = sidText(sidIn(theirs));
    return EqualSid(sidIn(theirs), sidIn(ours));
}

} // namespace orva::sender
