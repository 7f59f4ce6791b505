#include "sender/shell/OpenFileLimit.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <sys/resource.h>

namespace orva::sender {

void raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    const rlim_t soft = limit.rlim_cur;
    // An unlimited hard limit is not a value the soft one may take; the kernel's usual
    // ceiling for open files is.
    constexpr rlim_t kUsualCeiling = 1024 * 1024;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? kUsualCeiling : limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        qWarning("ORVA Riradi Dezuro: open-file limit stays at %llu (%s)", static_cast<unsigned long long>(soft),
                 strerror(errno));
}

} // namespace orva::sender
