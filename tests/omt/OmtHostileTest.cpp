// Receivers that try to hurt the sender: each attack must cost it bounded memory, descriptors
// and time, and must not slow down the receiver that behaves.

#include "vamu/omt/OmtMetadata.h"
#include "vamu/omt/OmtReceiveBuffer.h"
#include "vamu/omt/OmtSender.h"
#include "vamu/omt/SenderConnection.h"

#include "tests/common/OmtTestReceiver.h"
#include "tests/omt/TestPictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QtEndian>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace vamu::omt;

namespace {

constexpr int kSilentLimitMs = 300;

int openFileCount()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// AddressSanitizer holds freed memory back in quarantine, so resident memory says nothing
// about what the sender keeps in such a build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryMeaningful = false;
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif

qint64 residentBytes()
{
    if (!kResidentMemoryMeaningful)
        return 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return qint64(resident) * ::sysconf(_SC_PAGESIZE);
}

// A plain blocking socket, so an attack can do what no well-behaved client would.
class RawClient
{
public:
    RawClient() = default;
    RawClient(const RawClient &) = delete;
    RawClient(RawClient &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    ~RawClient() { closeNow(); }

    // from: the loopback address to speak from, 127.0.0.1 when 0.
    bool connectTo(quint16 port, int receiveWindow = 0, in_addr_t from = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveWindow > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveWindow, sizeof receiveWindow);
        if (from != 0) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = from;
            ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        }
        const timeval sendLimit{5, 0}; // an attack on a stuck sender must not hang the test
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    }
    // Best effort: the sender may hang up in the middle, which is what some attacks expect.
    void send(const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }
    void sendText(const QString &text) { send(buildMetadataFrame(text, 0)); }
    // Reads whatever comes within waitMs and hands back the metadata texts in it.
    QStringList readTexts(int waitMs)
    {
        QStringList texts;
        char chunk[65536];
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, waitMs) > 0) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            m_buffer.append(chunk, got);
            OmtFrame frame;
            while (m_buffer.nextFrame(frame)) {
                if (OmtFrameType(frame.type) == OmtFrameType::Metadata)
                    texts.append(metadataText(frame));
            }
        }
        return texts;
    }
    // Reads until the text comes; false when it did not within timeoutMs.
    bool waitForText(const QString &text, int timeoutMs = 5000)
    {
        char chunk[4096];
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, timeoutMs) > 0) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            m_buffer.append(chunk, got);
            OmtFrame frame;
            bool seen = false;
            while (m_buffer.nextFrame(frame))
                seen = seen || metadataText(frame) == text;
            if (seen)
                return true;
        }
        return false;
    }
    // Reads for up to waitMs and adds the pictures that came to *count; false once the
    // connection is gone.
    bool countPictures(int waitMs, std::atomic<qint64> *count)
    {
        char chunk[65536];
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return true;
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        m_buffer.append(chunk, got);
        OmtFrame frame;
        while (m_buffer.nextFrame(frame)) {
            if (OmtFrameType(frame.type) == OmtFrameType::Video)
                ++*count;
        }
        return true;
    }
    // True once the sender has closed its end.
    bool waitClosed(int timeoutMs = 5000)
    {
        char chunk[65536];
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, timeoutMs) > 0) {
            const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                return true;
        }
        return false;
    }
    void closeNow()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    OmtReceiveBuffer m_buffer;
};

QByteArray frameHeader(OmtFrameType type, qint32 dataLength)
{
    QByteArray header(kFrameHeaderSize, '\0');
    header[0] = char(kFrameVersion);
    header[1] = char(type);
    qToLittleEndian<qint32>(dataLength, header.data() + 12);
    return header;
}

// Counts the pictures a well-behaved video receiver gets, on a thread of its own so it keeps
// reading while the test thread attacks.
class WatchingReceiver
{
public:
    bool start(quint16 port, in_addr_t from = 0)
    {
        if (!m_client.connectTo(port, 0, from))
            return false;
        m_client.sendText(QLatin1String(kSubscribeVideoText));
        m_thread = std::thread([this] {
            while (!m_stop && m_client.countPictures(50, &m_pictures)) {}
            m_cut = !m_stop;
        });
        return true;
    }
    ~WatchingReceiver()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 pictures() const { return m_pictures.load(); }
    // The sender hung up on it.
    bool cut() const { return m_cut.load(); }

private:
    RawClient m_client;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cut{false};
    std::atomic<qint64> m_pictures{0};
    std::thread m_thread;
};

// Connections that take a place and then only hold it, from one address or spread over
// many, each coming straight back whenever the sender cuts it: by default they subscribe to
// metadata and say nothing more; as slow readers they subscribe to video and read a trickle.
// A thread of its own keeps them coming back while the test goes on.
struct HolderReading
{
    const char *subscription = kSubscribeMetadataText;
    int bytesPerSecond = 200 * 1024;
    int receiveWindow = 0; // the system's own when 0
};

class PlaceHolders
{
public:
    PlaceHolders(quint16 port, int count, int addresses, HolderReading reading = {})
        : m_port(port)
        , m_reading(reading)
    {
        for (int i = 0; i < count; ++i)
            m_holders.push_back({-1, htonl(INADDR_LOOPBACK + quint32(addresses > 1 ? 1 + i % addresses : 0))});
        for (Holder &holder : m_holders)
            open(holder);
        m_thread = std::thread([this] { holdOn(); });
    }
    ~PlaceHolders()
    {
        m_stop = true;
        m_thread.join();
        for (const Holder &holder : m_holders)
            ::close(holder.fd);
    }
    qint64 comebacks() const { return m_comebacks.load(); }

private:
    struct Holder
    {
        int fd;
        in_addr_t from;
    };

    void open(Holder &holder)
    {
        holder.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_reading.receiveWindow > 0)
            ::setsockopt(holder.fd, SOL_SOCKET, SO_RCVBUF, &m_reading.receiveWindow, sizeof m_reading.receiveWindow);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = holder.from;
        ::bind(holder.fd, reinterpret_cast<sockaddr *>(&local), sizeof local);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(holder.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            const QByteArray subscribe = buildMetadataFrame(QLatin1String(m_reading.subscription), 0);
            ::send(holder.fd, subscribe.constData(), size_t(subscribe.size()), MSG_NOSIGNAL);
        }
    }

    void holdOn()
    {
        constexpr int kTickMs = 20;
        std::vector<pollfd> polled(m_holders.size());
        std::vector<char> chunk(size_t(std::max(1, m_reading.bytesPerSecond * kTickMs / 1000)));
        while (!m_stop) {
            for (size_t i = 0; i < m_holders.size(); ++i)
                polled[i] = {m_holders[i].fd, POLLIN, 0};
            std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
            if (::poll(polled.data(), polled.size(), 0) <= 0)
                continue;
            for (size_t i = 0; i < m_holders.size(); ++i) {
                if (polled[i].revents == 0 || ::recv(m_holders[i].fd, chunk.data(), chunk.size(), MSG_DONTWAIT) > 0)
                    continue;
                ::close(m_holders[i].fd);
                open(m_holders[i]);
                ++m_comebacks;
            }
        }
    }

    quint16 m_port;
    HolderReading m_reading;
    std::vector<Holder> m_holders;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_comebacks{0};
    std::thread m_thread;
};

class WarningLog
{
public:
    WarningLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QString all() const
    {
        QMutexLocker lock(&m_lock);
        return m_lines.join(QLatin1Char('\n'));
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtWarningMsg || !s_current)
            return;
        QMutexLocker lock(&s_current->m_lock);
        s_current->m_lines.append(message);
    }
    static inline WarningLog *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_lock;
    QStringList m_lines;
};

} // namespace

namespace {

// A running sender with a picture pump and one receiver that behaves.
class OmtHostileTest : public ::testing::Test
{
protected:
    void startSender(OmtSenderConfig config = loopbackSenderConfig(QStringLiteral("Hostile")))
    {
        config.silentLimitMs = kSilentLimitMs;
        QString error;
        ASSERT_TRUE(sender.start(config, &error)) << error.toStdString();
        ASSERT_TRUE(watcher.start(sender.port()));
        ASSERT_TRUE(waitUntil([&] { return sender.videoSubscriberCount() == 1; }));
        m_pump = std::thread([this] {
            const QImage picture = testPicture(64, 48);
            while (!m_stopPump) {
                sender.sendVideo(picture.constBits(), int(picture.bytesPerLine()), picture.width(), picture.height(),
                                 false, 50, 1, -1);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        // Let the first pictures and the greeting settle before taking the baseline.
        ASSERT_TRUE(waitUntil([&] { return watcher.pictures() >= 5; }));
        baselineFiles = openFileCount();
        baselineResident = residentBytes();
    }

    void TearDown() override
    {
        m_stopPump = true;
        if (m_pump.joinable())
            m_pump.join();
    }

    // Pictures the good receiver got over the next windowMs: 50 per second are sent.
    qint64 picturesDuring(int windowMs)
    {
        const qint64 before = watcher.pictures();
        waitUntil([] { return false; }, windowMs);
        return watcher.pictures() - before;
    }

    // Every descriptor the attack cost is given back once its connections are gone, and the
    // memory it made the sender take stays small.
    void expectBackToBaseline(qint64 residentMargin = 32 * 1024 * 1024)
    {
        EXPECT_TRUE(waitUntil([&] { return sender.connectionCount() == 1; })) << sender.connectionCount();
        EXPECT_TRUE(waitUntil([&] { return openFileCount() <= baselineFiles; }))
            << openFileCount() << " open files, " << baselineFiles << " before";
        EXPECT_LT(residentBytes() - baselineResident, residentMargin);
    }

    OmtSender sender;
    WatchingReceiver watcher;
    int baselineFiles = 0;
    qint64 baselineResident = 0;

private:
    std::thread m_pump;
    std::atomic<bool> m_stopPump{false};
};

QByteArray hugeQualityText(int attributes)
{
    QByteArray text = QByteArray(kQualitySettingsPrefix) + "\"High\"";
    for (int i = 0; i < attributes; ++i)
        text += " a" + QByteArray::number(i) + "=\"x\"";
    return text + " />";
}

struct Attack
{
    const char *name;
    int clients;
    std::function<void(RawClient &)> act;
    const char *warning; // what the sender says about it before it hangs up
};

} // namespace

TEST_F(OmtHostileTest, AttackersAreDroppedWhileOthersKeepTheirRate)
{
    ASSERT_NO_FATAL_FAILURE(startSender());
    const Attack attacks[] = {
        {"quality text with 80000 attributes", 1,
         [](RawClient &c) { c.send(buildMetadataFrame(hugeQualityText(80000), 0)); }, "exceeds the limit of 8192"},
        {"frame announcing 10 MiB held unfinished", 50,
         [](RawClient &c) {
             c.send(frameHeader(OmtFrameType::Video, kMaxFrameDataLength) + QByteArray(64 * 1024, 'v'));
         },
         "exceeds the limit"},
        {"short frame left unfinished", 20,
         [](RawClient &c) { c.send(frameHeader(OmtFrameType::Metadata, 4000) + QByteArray(100, 'm')); },
         "frame left unfinished"},
        {"connections that never speak", 100, [](RawClient &) {}, "without asking for anything"},
        {"bytes that are no frames", 20, [](RawClient &c) { c.send(QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n")); },
         "unsupported OMT version"},
    };
    for (const Attack &attack : attacks) {
        SCOPED_TRACE(attack.name);
        WarningLog warnings;
        {
            std::vector<RawClient> clients(size_t(attack.clients));
            for (RawClient &client : clients) {
                ASSERT_TRUE(client.connectTo(sender.port()));
                attack.act(client);
            }
            EXPECT_GE(picturesDuring(1000), 15);
            for (RawClient &client : clients)
                EXPECT_TRUE(client.waitClosed());
        }
        EXPECT_TRUE(warnings.all().contains(QLatin1String(attack.warning))) << warnings.all().toStdString();
        expectBackToBaseline();
    }
}

TEST_F(OmtHostileTest, IdleHoldersNeverKeepAVideoReceiverOut)
{
    OmtSenderConfig config = loopbackSenderConfig(QStringLiteral("Hostile"));
    // Held places turn idle at once, so holders that come back also push each other out:
    // the sender is as busy as such an attack can make it.
    config.idleLimitMs = kSilentLimitMs;
    ASSERT_NO_FATAL_FAILURE(startSender(config));
    const struct
    {
        const char *name;
        int addresses; // 127.0.0.1 alone, the address the video receivers come from too, or 127.0.0.2 on
    } spreads[] = {{"one address", 1}, {"many addresses", 254}};
    for (const auto &spread : spreads) {
        SCOPED_TRACE(spread.name);
        {
            PlaceHolders holders(sender.port(), 256, spread.addresses);
            ASSERT_TRUE(waitUntil([&] { return sender.connectionCount() >= std::min(256, 32 * spread.addresses); }))
                << sender.connectionCount();
            waitUntil([] { return false; }, 3 * kSilentLimitMs);

            QElapsedTimer clock;
            clock.start();
            WatchingReceiver late;
            ASSERT_TRUE(late.start(sender.port()));
            EXPECT_TRUE(waitUntil([&] { return late.pictures() > 0; }, 1000)) << "no picture within 1 s";
            const qint64 firstPictureMs = clock.elapsed();
            const qint64 watcherBefore = watcher.pictures();
            const qint64 lateBefore = late.pictures();
            waitUntil([] { return false; }, 2000);
            const qint64 watcherGot = watcher.pictures() - watcherBefore;
            std::cerr << spread.name << ": newcomer's first picture after " << firstPictureMs << " ms, then "
                      << late.pictures() - lateBefore << " pictures in 2 s, watcher " << watcherGot
                      << ", holders came back " << holders.comebacks() << " times\n";
            EXPECT_GE(watcherGot, 30); // 50 are sent per second
            EXPECT_GE(late.pictures() - lateBefore, watcherGot * 9 / 10) << "the newcomer gets the full rate";
            EXPECT_GT(holders.comebacks(), 0) << "the holders were cut and came back";
        }
        EXPECT_TRUE(waitUntil([&] { return sender.connectionCount() == 1; })) << sender.connectionCount();
    }
}

TEST_F(OmtHostileTest, SlowReadersNeverKeepAVideoReceiverOut)
{
    OmtSenderConfig config = loopbackSenderConfig(QStringLiteral("Hostile"));
    config.maxConnections = 64;
    config.maxConnectionsPerAddress = 8;
    config.readingWindowMs = 2000; // long enough that a busy machine does not make the steady one look slow
    ASSERT_NO_FATAL_FAILURE(startSender(config));
    const in_addr_t crowded = htonl(INADDR_LOOPBACK + 1); // 127.0.0.2, full of slow readers
    WatchingReceiver steady;
    ASSERT_TRUE(steady.start(sender.port(), crowded));

    // Eight addresses with eight places each, so with the two that keep up the table is
    // full and the slow readers left over keep knocking. Each reads 4 KiB/s of a stream of
    // about 100 KiB/s, through a small window so that the system buffers little for it.
    PlaceHolders slow(sender.port(), 64, 8, {kSubscribeVideoText, 4 * 1024, 4096});
    ASSERT_TRUE(waitUntil([&] { return sender.connectionCount() == 64; })) << sender.connectionCount();
    waitUntil([] { return false; }, 3 * config.readingWindowMs);

    // One from the crowded address, which may only push out its own, then one from the
    // address of the first receiver. Each tries again when refused, as a mixer does: a group
    // whose slow reader just came back and pushed out another waits a window.
    for (const in_addr_t from : {crowded, htonl(INADDR_LOOPBACK)}) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<WatchingReceiver> late;
        int attempts = 0;
        const auto connectLate = [&] {
            late = std::make_unique<WatchingReceiver>();
            ++attempts;
            return late->start(sender.port(), from);
        };
        ASSERT_TRUE(connectLate());
        EXPECT_TRUE(waitUntil([&] { return (late->cut() && !connectLate()) || late->pictures() > 0; }, 10000))
            << "no picture within 10 s";
        const qint64 firstPictureMs = clock.elapsed();
        const qint64 lateBefore = late->pictures();
        const qint64 steadyBefore = steady.pictures();
        waitUntil([] { return false; }, 2000);
        std::cerr << "from 127.0.0." << (ntohl(from) & 0xff) << ": first picture after " << firstPictureMs << " ms and "
                  << attempts << " attempts, then " << late->pictures() - lateBefore << " pictures in 2 s, steady "
                  << steady.pictures() - steadyBefore << ", slow readers came back " << slow.comebacks() << " times\n";
        EXPECT_GE(late->pictures() - lateBefore, 30); // 50 are sent per second
        EXPECT_FALSE(late->cut());
    }
    EXPECT_FALSE(steady.cut()) << "a receiver that keeps up keeps its place";
    EXPECT_FALSE(watcher.cut());
    EXPECT_GT(slow.comebacks(), 0) << "slow readers were cut";
}

TEST_F(OmtHostileTest, ReceiversThatStopReadingTallyGetTheCurrentOneLater)
{
    // A greeting larger than any socket buffer, so a receiver that does not read has its
    // socket full from the start and every further byte for it waits in the sender.
    OmtSenderConfig config = loopbackSenderConfig(QStringLiteral("Hostile"));
    config.productName = QString(5 * 1024 * 1024, QLatin1Char('p'));
    ASSERT_NO_FATAL_FAILURE(startSender(config));

    std::vector<RawClient> sleepers(5);
    for (RawClient &sleeper : sleepers) {
        ASSERT_TRUE(sleeper.connectTo(sender.port(), 4096));
        sleeper.sendText(QLatin1String(kSubscribeMetadataText));
    }
    // It waits for each change to come back before the next, so every flip is one change
    // the sender has to pass on to all the sleepers.
    RawClient flipper;
    ASSERT_TRUE(flipper.connectTo(sender.port()));
    flipper.sendText(QLatin1String(kSubscribeMetadataText));
    ASSERT_TRUE(waitUntil([&] { return sender.connectionCount() == 7; }));
    std::atomic<int> changes{0};
    QObject::connect(
        &sender, &OmtSender::tallyChanged, &sender, [&changes] { ++changes; }, Qt::DirectConnection);
    for (int i = 1; i <= 2001; ++i) {
        const QString text = tallyText({false, i % 2 == 1});
        flipper.sendText(text);
        ASSERT_TRUE(flipper.waitForText(text)) << i;
    }
    EXPECT_EQ(changes.load(), 2001);
    EXPECT_GE(picturesDuring(1000), 15);
    EXPECT_EQ(sender.tally(), (OmtTally{false, true}));

    // A sleeper that wakes up gets the greeting, then only the tally as it stands.
    const QStringList texts = sleepers.front().readTexts(1000);
    ASSERT_GE(texts.size(), 3);
    EXPECT_TRUE(texts.front().startsWith(QStringLiteral("<OMTInfo")));
    EXPECT_LE(texts.size(), 4) << "changes it did not read must not pile up";
    EXPECT_EQ(texts.back(), tallyText({false, true}));

    sleepers.clear();
    flipper.closeNow();
    expectBackToBaseline(64 * 1024 * 1024); // the test's own copies of the big greeting
}

TEST_F(OmtHostileTest, ConnectionsBeyondTheCapAreRefused)
{
    OmtSenderConfig config = loopbackSenderConfig(QStringLiteral("Hostile"));
    config.maxConnections = 8;
    ASSERT_NO_FATAL_FAILURE(startSender(config));
    WarningLog warnings;
    {
        std::vector<RawClient> storm(40);
        for (RawClient &client : storm) {
            ASSERT_TRUE(client.connectTo(sender.port()));
            client.sendText(QLatin1String(kSubscribeMetadataText)); // not silent: only the cap may refuse them
        }
        EXPECT_GE(picturesDuring(1000), 15);
        EXPECT_EQ(sender.connectionCount(), 8);
        int refused = 0;
        for (RawClient &client : storm)
            refused += client.waitClosed(200) ? 1 : 0;
        EXPECT_EQ(refused, 33);
    }
    EXPECT_TRUE(warnings.all().contains(QStringLiteral("refused, already 8 open"))) << warnings.all().toStdString();
    // One line for the whole storm, not one per connection.
    EXPECT_EQ(warnings.all().count(QStringLiteral("refused")), 1);
    expectBackToBaseline();

    // Room again once they are gone.
    TestReceiver late;
    ASSERT_TRUE(late.connectTo(sender.port()));
    EXPECT_TRUE(late.nextFrame().has_value());
}

TEST_F(OmtHostileTest, AcceptingResumesOnceDescriptorsAreFreeAgain)
{
    ASSERT_NO_FATAL_FAILURE(startSender());
    WarningLog warnings;
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);

    // Another process opens the connections, so only the sender's side counts against the
    // lowered limit of this one.
    const quint16 port = sender.port();
    const pid_t storm = ::fork();
    ASSERT_GE(storm, 0);
    if (storm == 0) {
        for (int i = 0; i < 60; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            const timeval limit{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        }
        ::pause();
        ::_exit(0);
    }
    rlimit lowered = original;
    lowered.rlim_cur = rlim_t(baselineFiles + 10);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const qint64 pictures = picturesDuring(1000);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
    ::kill(storm, SIGKILL);
    ::waitpid(storm, nullptr, 0);

    EXPECT_GE(pictures, 15);
    // A failing accept must wait instead of being retried at once: a spinning network
    // thread alone would use the whole second.
    const auto cpuMs = [](const rusage &u) {
        return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
    };
    EXPECT_LT(cpuMs(after) - cpuMs(before), 700);
    EXPECT_TRUE(warnings.all().contains(QStringLiteral("cannot accept connections"))) << warnings.all().toStdString();

    TestReceiver late;
    ASSERT_TRUE(late.connectTo(sender.port()));
    EXPECT_TRUE(late.nextFrame().has_value());
    late.socket().abort();
    expectBackToBaseline();
}

TEST(OmtHostileInput, QualityTextIsReadInLinearTime)
{
    // Ten MiB of attributes: a reader that looks at every attribute against every other
    // would not finish within the test's time.
    EXPECT_EQ(parseQualitySettings(QString::fromLatin1(hugeQualityText(1000000))), OmtQualityHigh);
}

TEST(OmtHostileInput, ReceiveBufferGivesLargeBuffersBack)
{
    OmtReceiveBuffer buffer;
    OmtVideoHeader header;
    buffer.append(buildVideoFrame(header, 0, QByteArray(4 * 1024 * 1024, 'v')));
    OmtFrame frame;
    ASSERT_TRUE(buffer.nextFrame(frame));
    EXPECT_EQ(frame.data.size(), 4 * 1024 * 1024);
    EXPECT_LE(buffer.heldBytes(), 256 * 1024);

    // A sender's buffer refuses a frame longer than it allows before any of it arrives.
    OmtReceiveBuffer bounded;
    bounded.setMaxDataLength(kMaxReceiverFrameLength);
    bounded.append(frameHeader(OmtFrameType::Metadata, kMaxReceiverFrameLength + 1));
    EXPECT_FALSE(bounded.nextFrame(frame));
    EXPECT_EQ(bounded.error(), QStringLiteral("OMT frame of 8193 bytes exceeds the limit of 8192"));
    // Whatever follows a break is not kept.
    bounded.append(QByteArray(64 * 1024, 'x'));
    EXPECT_EQ(bounded.pendingBytes(), kFrameHeaderSize);
}
