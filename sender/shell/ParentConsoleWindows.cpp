#include "sender/shell/ParentConsole.h"

#include <cstdio>

#include <windows.h>

namespace orva::sender {

namespace {

bool isRedirected(DWORD stream)
{
    const HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

void useParentConsole()
{
    if (GetConsoleWindow() || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The streams the C library opened at start lead nowhere without a console.
    if (!isRedirected(STD_OUTPUT_HANDLE))
        std::freopen("CONOUT$", "w", stdout);
    if (!isRedirected(STD_ERROR_HANDLE))
        std::freopen("CONOUT$", "w", stderr);
}

} // namespace orva::sender
