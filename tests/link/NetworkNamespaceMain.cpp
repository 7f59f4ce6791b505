// The network tests run in a network and mount namespace of their own (root only): only
// loopback, so nothing reaches the machine's network, and /etc/hosts and the trusted
// certificates can be replaced for this process and its children alone. The namespaces are
// made before the first thread starts, as unshare(2) requires for the mount namespace.
#include "NetworkNamespace.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString s_problem;

QString isolate()
{
    if (::geteuid() != 0)
        return QStringLiteral("needs root");
    if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return QStringLiteral("no namespaces here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // Mounts made from now on stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts cannot be made private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (std::system("ip link set lo up") != 0)
        return QStringLiteral("loopback does not come up (ip(8) missing?)");
    return {};
}

} // namespace

const QString &networkNamespaceProblem()
{
    return s_problem;
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    s_problem = isolate();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
