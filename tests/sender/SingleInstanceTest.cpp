/*
 * Runs SingleInstance against real local sockets: handOverOrListen() returns true when a running
 * instance took the start over, and false when this start has to run by itself. The fixture points
 * XDG_RUNTIME_DIR at a temporary folder, which serverPath() follows, and puts the old value back
 * afterwards. Where both ends live in one thread, the receiving end acts while the test runs the
 * event loop, through QSignalSpy::wait() or a QTRY macro. Where the peer must be a slow lock
 * holder, a dead socket or another user, the test builds it from plain system calls.
 */
#include "tests/common/ChildProcess.h"
#include "sender/shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <poll.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

using orva::sender::SingleInstance;
using orva::sender::StartupActivation;

namespace {

// Each test gets its own runtime folder, so the hand-over socket is private to it.
class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        // Has to be read before the next line overwrites the variable, which belongs to the whole
        // process and not to this fixture.
        m_previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_previous); }

    // Instances meet by name: two of them find each other because serverPath() gives both the same
    // socket file for it.
    QString name() const { return QStringLiteral("orva.RiradiDezuro-test"); }

    // Removed with everything in it when the fixture is destroyed, which is after TearDown().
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
    // With both variables set, USER wins.
    EXPECT_EQ(SingleInstance::defaultServerName(), QStringLiteral("orva.RiradiDezuro-alice"));
    qunsetenv("USER");
    EXPECT_EQ(SingleInstance::defaultServerName(), QStringLiteral("orva.RiradiDezuro-bob"));
    qunsetenv("USERNAME");
    // With neither set, the name ends at the dash but is still usable.
    EXPECT_EQ(SingleInstance::defaultServerName(), QStringLiteral("orva.RiradiDezuro-"));
    qputenv("USER", user);
    qputenv("USERNAME", username);
}

TEST_F(SingleInstanceTest, SocketStaysInTheRuntimeFolder)
{
    // Each slash becomes an underscore and the dots stay, so "a/../b" turns into the single file
    // name "a_.._b" and cannot climb out of the folder.
    EXPECT_EQ(SingleInstance::serverPath(QStringLiteral("orva.RiradiDezuro-a/../b")),
              m_runtime.filePath(QStringLiteral("orva.RiradiDezuro-a_.._b")));
}

TEST_F(SingleInstanceTest, SecondStartHandsOverAndFirstShows)
{
    SingleInstance first(name());
    ASSERT_FALSE(first.handOverOrListen());
    ASSERT_TRUE(first.isListening());
    // Connected before the second start exists, so its request cannot slip by unseen.
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    SingleInstance second(name());
    EXPECT_TRUE(second.handOverOrListen());
    EXPECT_FALSE(second.isListening());
    // wait() counts only signals emitted while it runs, so the request must be handled in the
    // event loop and not already inside the second's handOverOrListen().
    EXPECT_TRUE(shown.wait(2000));
    EXPECT_EQ(shown.count(), 1);
}

TEST_F(SingleInstanceTest, LaunchNotificationOfTheSecondStartReachesTheFirst)
{
    SingleInstance first(name());
    ASSERT_FALSE(first.handOverOrListen());
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    // Exactly at the limit and so still accepted; the table adds one more 'x' to get the shortest
    // length that is dropped.
    const QByteArray longest(StartupActivation::kMaxLength, 'x');
    const struct
    {
        const char *name;
        StartupActivation given;
        // An empty field means the value was dropped, not the request: "two words" contains a
        // space and arrives as nothing, yet showRequested still comes.
        StartupActivation arrives;
    } cases[] = {
        {"both",
         {"launcher-4711-host-orva_TIME123456", "3f1c9a0e-token"},
         {"launcher-4711-host-orva_TIME123456", "3f1c9a0e-token"}},
        {"startup id only", {"id\"with\\quotes", {}}, {"id\"with\\quotes", {}}},
        {"longest token", {{}, longest}, {{}, longest}},
        {"too long, spaces, controls: dropped", {longest + 'x', "two words"}, {}},
        {"control character", {"id\x01", "tab\t"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A signal left from the case before would otherwise be the one takeFirst() returns below.
        shown.clear();
        SingleInstance second(name());
        EXPECT_TRUE(second.handOverOrListen(c.given));
        ASSERT_TRUE(shown.wait(2000));
        const auto arrived = shown.takeFirst().at(0).value<StartupActivation>();
        EXPECT_EQ(arrived.startupId, c.arrives.startupId);
        EXPECT_EQ(arrived.activationToken, c.arrives.activationToken);
    }
}

// A start that loses the lock to one that has not listened yet waits for it, and one whose
// holder ends without listening takes its place: never two running, never none.
TEST_F(SingleInstanceTest, StartThatLosesTheLockWaitsForTheHolder)
{
    const QByteArray path = QFile::encodeName(SingleInstance::serverPath(name()));
    for (const bool holderListens : {true, false}) {
        SCOPED_TRACE(holderListens ? "holder listens late" : "holder ends before it listens");
        // flock() locks belong to the open file and not to the process, so a start that opens this
        // file itself finds it locked even though it runs in the same process.
        const int lock = ::open((path + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock, 0);
        // LOCK_NB makes a lock still held from the round before fail here at once instead of
        // hanging the test.
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        // Written by the holder thread and read here only after join(), so it needs no lock of its
        // own.
        std::string heard;
        // Plain system calls on a thread of its own: the start under test blocks this one.
        std::thread holder([&] {
            // During this pause the lock is taken but nothing listens, which is the state the
            // later start has to sit out.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            // Closing the only descriptor of the open file releases the lock, just as the end of a
            // process would.
            if (!holderListens) {
                ::close(lock);
                return;
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
            ::unlink(path.constData());
            if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
                return;
            const int client = ::accept(fd, nullptr, nullptr);
            char bytes[600];
            // Limits the wait to three seconds, so a start that connects and says nothing leaves
            // heard empty instead of blocking join() for good.
            pollfd reading{client, POLLIN, 0};
            if (::poll(&reading, 1, 3000) > 0) {
                const ssize_t size = ::read(client, bytes, sizeof bytes);
                // read() gives -1 on failure, which as a size_t would be a huge length; the max()
                // turns it into 0.
                heard.assign(bytes, size_t(std::max<ssize_t>(size, 0)));
            }
            ::close(client);
            ::close(fd);
            ::unlink(path.constData());
            ::close(lock);
        });
        SingleInstance later(name());
        EXPECT_EQ(later.handOverOrListen({"late-1", {}}), holderListens);
        EXPECT_EQ(later.isListening(), !holderListens);
        holder.join();
        if (holderListens) {
            // The activation token was empty, so the line carries no field for it.
            EXPECT_EQ(heard, "show startup-id=late-1\n");
        }
    }
}

TEST_F(SingleInstanceTest, OnlyTextsStartingWithShowBringTheWindowAndEveryConnectionCloses)
{
    SingleInstance running(name());
    ASSERT_FALSE(running.handOverOrListen());
    QSignalSpy shown(&running, &SingleInstance::showRequested);
    const QString path = SingleInstance::serverPath(name());

    // The match is on the start of the text: "showme" counts, while "sho" is too short, and 100000
    // times 's' never matches however much is read.
    const struct
    {
        QByteArray bytes;
        bool shows;
    } cases[] = {
        {"show\n", true}, {"showme", true}, {"hello\n", false}, {"sho", false}, {QByteArray(100000, 's'), false}};
    for (const auto &c : cases) {
        // The spy counts over all cases, so each one is judged by the difference to this value.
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
    // The client neither writes nor disconnects, so the change of state has to come from the
    // server's end.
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
    // bind() creates the file and close() does not remove it. Connecting to it is refused, and
    // another bind() on the path fails as long as the file exists.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);

    SingleInstance next(name());
    EXPECT_FALSE(next.handOverOrListen());
    EXPECT_TRUE(next.isListening());
}

TEST_F(SingleInstanceTest, ListenerOfAnotherUserIsToldNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    // A shared folder, where another user took the name first.
    ASSERT_EQ(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0777), 0);
    const QByteArray path = QFile::encodeName(SingleInstance::serverPath(name()));
    // Carries two things in turn: "ready" once the other user listens, then whatever that listener
    // was told.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // Only system calls from here on: this child of a threaded process must not use Qt.
        const int fd = orva::testing::listenAsAnotherUser(path.constData(), 4);
        if (fd < 0)
            ::_exit(2);
        char got[64] = "ready";
        (void)!::write(report[1], got, 5);
        pollfd waiting{fd, POLLIN, 0};
        // Stays 0 if nobody connects or the client sends nothing; the child then writes no bytes
        // and the parent reads the end of the pipe.
        ssize_t size = 0;
        if (::poll(&waiting, 1, 5000) > 0) {
            const int client = ::accept(fd, nullptr, nullptr);
            pollfd reading{client, POLLIN, 0};
            if (::poll(&reading, 1, 2000) > 0)
                size = ::read(client, got, sizeof got);
        }
        (void)!::write(report[1], got, size_t(std::max<ssize_t>(size, 0)));
        ::_exit(0);
    }
    ::close(report[1]);
    char ready[5];
    // The parent has closed its own writing end, so a child that exits early makes this read
    // return 0 instead of blocking.
    ASSERT_EQ(::read(report[0], ready, sizeof ready), 5) << "the other user's listener did not start";

    SingleInstance next(name());
    // False twice over: the start is not handed to the stranger, and it does not listen either, so
    // it runs without a hand-over.
    EXPECT_FALSE(next.handOverOrListen()) << "an instance of another user took the start over";
    EXPECT_FALSE(next.isListening());
    char heard[64];
    // Returns when the child exits, which takes up to five seconds if nobody connects to it.
    EXPECT_EQ(::read(report[0], heard, sizeof heard), 0) << "the other user's listener was told something";
    ::close(report[0]);
    ::waitpid(other, nullptr, 0);
}

TEST(SingleInstanceFallback, FolderInTheTemporaryFolderIsThisUsersAlone)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const QString name = QStringLiteral("orva.RiradiDezuro-test");
    const QString folder = temporary.filePath(QStringLiteral("orva-%1").arg(::geteuid()));

    // The call also creates the folder, which the lstat() below relies on.
    EXPECT_EQ(SingleInstance::serverPath(name), folder + QLatin1Char('/') + name);
    struct stat info
    {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask strips the file type and keeps the setuid, setgid and sticky bits, so the mode has
    // to be 0700 exactly.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    {
        // The block ends both instances before the folder is spoiled below.
        SingleInstance first(name);
        EXPECT_FALSE(first.handOverOrListen());
        EXPECT_TRUE(first.isListening());
        SingleInstance second(name);
        EXPECT_TRUE(second.handOverOrListen());
    }

    // A folder that others may enter, or a link someone put there, is not used at all.
    const struct
    {
        const char *name;
        std::function<void()> prepare;
    } spoiled[] = {
        {"open to others", [&] { ::chmod(QFile::encodeName(folder).constData(), 0777); }},
        {"a link",
         [&] {
             // A link cannot be made over an existing folder. It points to this user's own
             // temporary folder, so the refusal is for being a link and not for its owner.
             QDir(folder).removeRecursively();
             QFile::link(temporary.path(), folder);
         }},
    };
    for (const auto &c : spoiled) {
        SCOPED_TRACE(c.name);
        c.prepare();
        EXPECT_TRUE(SingleInstance::serverPath(name).isEmpty());
        SingleInstance lone(name);
        // Without a path the start still goes ahead, but later starts cannot reach it.
        EXPECT_FALSE(lone.handOverOrListen());
        EXPECT_FALSE(lone.isListening());
    }
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", tmpdir);
}
