#pragma once

namespace vamu::platform {

// Whether this Windows version has process loopback: Windows 10 version 2004 (build
// 19041) and later.
constexpr bool hasProcessLoopback(unsigned majorVersion, unsigned buildNumber)
{
    return majorVersion > 10 || (majorVersion == 10 && buildNumber > 19040);
}

} // namespace vamu::platform
