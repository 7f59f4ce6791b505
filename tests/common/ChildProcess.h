#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <optional>

namespace orva::testing {

// Daemons and helpers the test rigs start. Children get SIGTERM when the test process
// dies, so a crashed test leaves nothing running.

QString errnoText();
// Finds a program on PATH, then in the sbin folders a non-login PATH may lack.
QString findProgram(const QString &name);

struct Spawned
{
    pid_t pid = -1;
    QString error;
};
// fork + execve with the current environment; outFd/errFd -1 send to /dev/null.
// Descriptors listed in keepFds stay open in the child (they must not be CLOEXEC there).
Spawned spawn(const QStringList &command, int outFd, int errFd, const QList<int> &keepFds = {});

// The child's exit code (-1 when it was killed); nullopt when it still runs after timeoutMs.
std::optional<int> waitForExit(pid_t pid, int timeoutMs);
// SIGTERM, then SIGKILL after five seconds; waits for it and sets pid to -1.
void terminate(pid_t &pid);

// For a forked child of a root test: becomes the unprivileged user 65534 and listens on a Unix
// socket at path. Returns the descriptor, or -1. System calls only, so it is safe in the child of
// a threaded process.
int listenAsAnotherUser(const char *path, int backlog);

} // namespace orva::testing
