#include "PrivateNetwork.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

QString s_problem = QStringLiteral("not tried");

QString errnoText(const char *step)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

bool bringLoopbackUp(QString *why)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *why = errnoText("socket");
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        ok = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!ok)
        *why = errnoText("loopback up");
    ::close(fd);
    return ok;
}

// As root, the test process moves into a network namespace of its own before anything else
// runs (children, the development service among them, follow it).
bool enterPrivateNetwork(QString *why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("needs root for a network namespace of its own");
        return false;
    }
    // Still one thread here: a mount namespace cannot be left to one thread of many.
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        *why = errnoText("unshare");
        return false;
    }
    if (!bringLoopbackUp(why))
        return false;
    // sysfs shows the interfaces of the namespace that mounted it: a new one for this one,
    // seen only here.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = errnoText("private mounts");
        return false;
    }
    ::umount2("/sys", MNT_DETACH);
    if (::mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
        *why = errnoText("sysfs");
        return false;
    }
    return true;
}

} // namespace

QString privateNetworkProblem()
{
    return s_problem;
}

int main(int argc, char **argv)
{
    QString why;
    s_problem = enterPrivateNetwork(&why) ? QString() : why;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
