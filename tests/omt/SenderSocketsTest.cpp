/*
 * Opens a loopback TCP connection whose server end comes from acceptConnection on the listening
 * descriptor, then sends 256 KiB through it and checks acknowledgedBytes against what left Qt's
 * buffer. AcceptedPair owns both ends; accepted is set only once connect() has found the
 * connection. Waits are bounded by deadlines, so a stall fails the test instead of hanging it.
 */
#include "vamu/omt/SenderSockets.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace vamu::omt;

namespace {

// A connection accepted by hand from a listening server whose own accepting is paused, as the
// sender does it.
struct AcceptedPair
{
    QTcpServer server;
    QTcpSocket client;
    std::unique_ptr<QTcpSocket> accepted;

    bool connect()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        server.pauseAccepting();
        // No client has connected yet, so the queue must report itself empty here rather than
        // block.
        if (acceptConnection(server.socketDescriptor()).kind != AcceptOutcome::Kind::QueueEmpty)
            return false;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!client.waitForConnected(10000))
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const AcceptOutcome outcome = acceptConnection(server.socketDescriptor());
            if (outcome.kind == AcceptOutcome::Kind::Accepted) {
                accepted = std::make_unique<QTcpSocket>();
                return accepted->setSocketDescriptor(outcome.descriptor);
            }
            QThread::msleep(10);
        }
        return false;
    }
};

} // namespace

TEST(SenderSockets, AcceptsByHandAndCountsWhatThePeerAcknowledged)
{
    AcceptedPair pair;
    ASSERT_TRUE(pair.connect());

    const QByteArray bytes(256 * 1024, 'x');
    ASSERT_EQ(pair.accepted->write(bytes), bytes.size());
    qint64 handed = 0;
    QByteArray received;
    std::optional<qint64> acknowledged;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pair.accepted->bytesToWrite() > 0)
            pair.accepted->waitForBytesWritten(50);
        // bytesToWrite() is what Qt still buffers: with 100000 bytes left, 262144 - 100000 =
        // 162144 were handed over.
        handed = bytes.size() - pair.accepted->bytesToWrite();
        // Both ends share this thread, so the client has to read between writes or the full socket
        // buffers would stall the transfer.
        if (pair.client.waitForReadyRead(50))
            received += pair.client.readAll();
        acknowledged = acknowledgedBytes(pair.accepted->socketDescriptor(), handed);
        // An empty count never equals handed, so without one the loop runs to its deadline.
        if (received.size() == bytes.size() && acknowledged == handed)
            break;
    }
    EXPECT_EQ(received.size(), bytes.size());
    ASSERT_TRUE(acknowledged.has_value()) << "the system keeps no count of acknowledged bytes";
    EXPECT_EQ(*acknowledged, bytes.size());
}
