#include "sender/shell/SingleInstance.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using orva::sender::SingleInstance;

namespace {

// Each test gets its own runtime folder, so the hand-over socket is private to it.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_previous); }

    QString name() const { return QStringLiteral("orva.RiradiDezuro-test"); }

    QTemporaryDir m_runtime;
    QByteArray m_previous;
};

} // namespace

TEST(SingleInstanceName, UserNameFromUserThenUsername)
{
    const QByteArray user = qgetenv("USER");
    const QByteArray username = qgetenv("USERNAME");
    qputenv("USER", "alice");
    qputenv("USERNAME", "bob");
    EXPECT_EQ(SingleInstance::defaultServerName(), QStringLiteral("orva.RiradiDezuro-alice"));
    qunsetenv("USER");
    EXPECT_EQ(SingleInstance::defaultServerName(), QStringLiteral("orva.RiradiDezuro-bob"));
    qunsetenv("USERNAME");
    EXPECT_EQ(SingleInstance::defaultServerName(), QStringLiteral("orva.RiradiDezuro-"));
    qputenv("USER", user);
    qputenv("USERNAME", username);
}

TEST_F(SingleInstanceTest, SocketStaysInTheRuntimeFolder)
{
    EXPECT_EQ(SingleInstance::serverPath(QStringLiteral("orva.RiradiDezuro-a/../b")),
              m_runtime.filePath(QStringLiteral("orva.RiradiDezuro-a_.._b")));
}

TEST_F(SingleInstanceTest, SecondStartHandsOverAndFirstShows)
{
    SingleInstance first(name());
    ASSERT_FALSE(first.handOverOrListen());
    ASSERT_TRUE(first.isListening());
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    SingleInstance second(name());
    EXPECT_TRUE(second.handOverOrListen());
    EXPECT_FALSE(second.isListening());
    EXPECT_TRUE(shown.wait(2000));
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(SingleInstanceTest, OnlyTextsStartingWithShowBringTheWindowAndEveryConnectionCloses)
{
    SingleInstance running(name());
    ASSERT_FALSE(running.handOverOrListen());
    QSignalSpy shown(&running, &SingleInstance::showRequested);
    const QString path = SingleInstance::serverPath(name());

    const struct
    {
        QByteArray bytes;
        bool shows;
    } cases[] = {
        {"show\n", true}, {"showme", true}, {"hello\n", false}, {"sho", false}, {QByteArray(100000, 's'), false}};
    for (const auto &c : cases) {
        const int before = int(shown.count());
        QLocalSocket client;
        client.connectToServer(path);
        ASSERT_TRUE(client.waitForConnected(1000));
        client.write(c.bytes);
        // The server acts in this thread's event loop, which the wait keeps running.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
        EXPECT_EQ(shown.count() - before, c.shows ? 1 : 0) << c.bytes.left(16).toStdString();
    }
}

TEST_F(SingleInstanceTest, SilentClientIsDropped)
{
    SingleInstance running(name());
    ASSERT_FALSE(running.handOverOrListen());
    QLocalSocket silent;
    silent.connectToServer(SingleInstance::serverPath(name()));
    ASSERT_TRUE(silent.waitForConnected(1000));
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 5000);
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedInstanceDoesNotBlock)
{
    // A bound socket file that nobody listens on any more, as a crash leaves it.
    const QByteArray path = SingleInstance::serverPath(name()).toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);

    SingleInstance next(name());
    EXPECT_FALSE(next.handOverOrListen());
    EXPECT_TRUE(next.isListening());
}
