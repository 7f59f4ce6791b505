/*
 * Exercises ProbeServer over real loopback sockets: the greeting a connection gets, and how
 * listen() chooses its port. listen() takes the addresses, then the highest and the lowest port to
 * try; when that range is full it falls back to a port from the system. holdPorts() occupies ports
 * so that the outcome of the search is known.
 */
#include "LinkTestSupport.h"

#include "sender/link/ProbeServer.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace orva::sender;

namespace {

// A run of free consecutive loopback ports, held by the test until released.
std::vector<std::unique_ptr<QTcpServer>> holdPorts(quint16 *first, int count)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const auto base = static_cast<quint16>(QRandomGenerator::global()->bounded(20000, 60000));
        std::vector<std::unique_ptr<QTcpServer>> held;
        for (int i = 0; i < count; ++i) {
            auto server = std::make_unique<QTcpServer>();
            // One taken port spoils the run: held goes out of scope at the end of the attempt,
            // which frees its ports, and another base is drawn. After 50 failures the result is
            // empty and *first is left as it was.
            if (!server->listen(QHostAddress::LocalHost, static_cast<quint16>(base + i)))
                break;
            held.push_back(std::move(server));
        }
        if (static_cast<int>(held.size()) == count) {
            *first = base;
            return held;
        }
    }
    return {};
}

} // namespace

TEST(ProbeServerTest, GreetsEveryConnectionWithTheSameIdThenCloses)
{
    ProbeServer probe;
    EXPECT_EQ(probe.id().size(), 22);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}$")).match(probe.id()).hasMatch());
    EXPECT_NE(ProbeServer().id(), probe.id());
    ASSERT_TRUE(probe.listen({QHostAddress::LocalHost}, 0, 0));
    ASSERT_NE(probe.port(), 0);

    const QByteArray expected = "ORVAPROBE1 " + probe.id().toLatin1() + "\n";
    // 10 for the word, 1 space, 22 for the id and 1 newline.
    EXPECT_EQ(expected.size(), 34);
    EXPECT_EQ(probeGreeting(probe.port()), expected);
    EXPECT_EQ(probeGreeting(probe.port()), expected);
    probe.close();
    EXPECT_FALSE(probe.isListening());
    EXPECT_EQ(probe.port(), 0);
}

TEST(ProbeServerTest, SearchesDownwardThenTakesAnyPort)
{
    quint16 base = 0;
    // base+1 … base+4 taken by others; base is the first free port below them.
    auto held = holdPorts(&base, 5);
    ASSERT_FALSE(held.empty());
    // Frees base alone. With base 30000, ports 30004 down to 30001 are refused and 30000 is taken.
    held.front().reset();
    ProbeServer probe;
    ASSERT_TRUE(probe.listen({QHostAddress::LocalHost}, static_cast<quint16>(base + 4), base));
    EXPECT_EQ(probe.port(), base);
    probe.close();

    // Every port of the range taken: the system picks one.
    ASSERT_TRUE(
        probe.listen({QHostAddress::LocalHost}, static_cast<quint16>(base + 4), static_cast<quint16>(base + 1)));
    EXPECT_NE(probe.port(), 0);
    EXPECT_TRUE(probe.port() < base + 1 || probe.port() > base + 4);
}
