// Lines of many kinds at once, as a flood of peers each with its own IPv6 address writes them.
#include "vamu/platform/log/LogLineThrottle.h"

#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using vamu::platform::LogLineThrottle;
using vamu::platform::LogThrottle;

constexpr int kBurst = 20;
constexpr int kWindowMs = 100;

// Every line the application log gets while the test runs.
class LogLineThrottleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &line) { s_lines.append(line); });
    }
    void TearDown() override { qInstallMessageHandler(m_previous); }

    static QStringList s_lines;

private:
    QtMessageHandler m_previous = nullptr;
};

QStringList LogLineThrottleTest::s_lines;

// Waits until condition() holds, running timers and deferred deletes meanwhile.
template <typename Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// A peer address spelt with letters only, so that no two peers share a kind.
QString peerLine(int peer)
{
    QString address;
    for (int rest = peer; address.isEmpty() || rest > 0; rest /= 6)
        address.prepend(QChar(u'a' + rest % 6));
    return QStringLiteral("OMT sender test: connection from [fd00::%1]").arg(address);
}

TEST_F(LogLineThrottleTest, AFloodOfPeersIsCountedAndForgottenOnceItStops)
{
    LogLineThrottle throttle(nullptr, kBurst, kWindowMs);
    constexpr int kPeers = 1000;
    for (int peer = 0; peer < kPeers; ++peer)
        throttle.write(QtInfoMsg, peerLine(peer));
    // The first peers' lines each as a kind of its own, then one shared burst; the rest is
    // counted, nothing is lost.
    const int written = int(s_lines.size());
    EXPECT_LE(written, 32 + kBurst);
    EXPECT_EQ(s_lines.last(), peerLine(written - 1));
    ASSERT_TRUE(eventually([&] { return s_lines.size() == written + 1; })) << "the window's count";
    EXPECT_TRUE(s_lines.last().startsWith(QStringLiteral("other lines … %1 more in the last ").arg(kPeers - written)))
        << s_lines.last().toStdString();

    // Quiet for a window: every kind of the flood is forgotten.
    EXPECT_TRUE(eventually([&] { return throttle.findChildren<LogThrottle *>().isEmpty(); }));

    // Two causes that come after it are told apart again: each has its own burst.
    s_lines.clear();
    for (int i = 0; i < kBurst; ++i) {
        throttle.write(QtWarningMsg, QStringLiteral("OMT sender test: frame %1 refused").arg(i));
        throttle.write(QtWarningMsg, QStringLiteral("OMT sender test: peer reset the link after frame %1").arg(i));
    }
    EXPECT_EQ(s_lines.size(), 2 * kBurst);
    throttle.flush();
    EXPECT_EQ(s_lines.size(), 2 * kBurst) << "nothing was held back";
}

} // namespace
