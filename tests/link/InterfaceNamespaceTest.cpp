// The interface scan against the kernel itself: a network namespace of the test's own with a
// bridge, a veth pair and a stand-in NIC, and the scan run inside it. Needs root and ip(8);
// skipped without them. No traffic leaves the namespace.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

bool ip(const QStringList &arguments, QString *error = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    const bool ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return ok;
}

class InterfaceNamespaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty())
            GTEST_SKIP() << "needs root and ip(8)";
        m_namespace = QStringLiteral("orva-scan-%1").arg(QCoreApplication::applicationPid());
        QString error;
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), m_namespace}, &error))
            GTEST_SKIP() << "no network namespaces here: " << error.toStdString();
        m_made = true;
    }
    void TearDown() override
    {
        if (m_made)
            ip({QStringLiteral("netns"), QStringLiteral("delete"), m_namespace});
    }
    bool inside(const QString &command)
    {
        QString error;
        const bool ok = ip(QStringList{QStringLiteral("-n"), m_namespace} + command.split(QLatin1Char(' ')), &error);
        EXPECT_TRUE(ok) << command.toStdString() << ": " << error.toStdString();
        return ok;
    }
    QJsonObject scanInside()
    {
        QProcess process;
        process.start(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), m_namespace,
                                             QStringLiteral(ORVA_BIN_DIR "/interface-scan-report")});
        EXPECT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    }

    QString m_namespace;
    bool m_made = false;
};

QJsonObject interfaceNamed(const QJsonObject &report, const QString &name)
{
    for (const QJsonValue &value : report.value(QStringLiteral("interfaces")).toArray()) {
        if (value.toObject().value(QStringLiteral("name")).toString() == name)
            return value.toObject();
    }
    return {};
}

} // namespace

TEST_F(InterfaceNamespaceTest, BridgeVethAndStandInNicAreToldApartFromSysfs)
{
    // The kernel may lack the dummy module; a veth end then stands in for the NIC. Either
    // way the kernel knows it has no hardware, which is what the scan must read.
    QString error;
    const bool dummy = ip({QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("add"),
                           QStringLiteral("nic0"), QStringLiteral("type"), QStringLiteral("dummy")},
                          &error);
    if (!dummy) {
        ASSERT_TRUE(inside(QStringLiteral("link add nic0 type veth peer name nic0peer")));
    }
    ASSERT_TRUE(inside(QStringLiteral("link add br-test type bridge")));
    ASSERT_TRUE(inside(QStringLiteral("link add veth-a type veth peer name veth-b")));
    ASSERT_TRUE(inside(QStringLiteral("link set veth-b master br-test")));
    ASSERT_TRUE(inside(QStringLiteral("addr add 192.168.122.1/24 dev br-test")));
    ASSERT_TRUE(inside(QStringLiteral("addr add 172.18.0.2/16 dev veth-a")));
    ASSERT_TRUE(inside(QStringLiteral("addr add 192.168.1.20/24 dev nic0")));
    for (const char *name : {"br-test", "veth-a", "veth-b", "nic0"})
        ASSERT_TRUE(inside(QStringLiteral("link set %1 up").arg(QLatin1String(name))));
    if (!dummy) {
        ASSERT_TRUE(inside(QStringLiteral("link set nic0peer up")));
    }

    const QJsonObject report = scanInside();
    const QJsonObject bridge = interfaceNamed(report, QStringLiteral("br-test"));
    const QJsonObject veth = interfaceNamed(report, QStringLiteral("veth-a"));
    const QJsonObject nic = interfaceNamed(report, QStringLiteral("nic0"));
    const QJsonObject loopback = interfaceNamed(report, QStringLiteral("lo"));
    ASSERT_FALSE(bridge.isEmpty()) << QJsonDocument(report).toJson().toStdString();
    EXPECT_TRUE(bridge.value(QStringLiteral("known")).toBool());
    EXPECT_TRUE(bridge.value(QStringLiteral("bridge")).toBool());
    EXPECT_TRUE(bridge.value(QStringLiteral("virtual")).toBool());
    EXPECT_EQ(bridge.value(QStringLiteral("type")).toInt(), 1);
    EXPECT_FALSE(veth.value(QStringLiteral("bridge")).toBool());
    EXPECT_TRUE(veth.value(QStringLiteral("virtual")).toBool());
    EXPECT_FALSE(veth.value(QStringLiteral("wireless")).toBool());
    EXPECT_TRUE(nic.value(QStringLiteral("virtual")).toBool());
    EXPECT_EQ(loopback.value(QStringLiteral("type")).toInt(), 772);

    // All three are virtual to the kernel: each is reported, ranked as virtual, and the
    // network kind is "other" rather than the Ethernet their type would suggest.
    QStringList addresses;
    for (const QJsonValue &value : report.value(QStringLiteral("addresses")).toArray())
        addresses.append(value.toString());
    addresses.sort();
    EXPECT_EQ(addresses, (QStringList{QStringLiteral("172.18.0.2"), QStringLiteral("192.168.1.20"),
                                      QStringLiteral("192.168.122.1")}));
    EXPECT_EQ(report.value(QStringLiteral("kind")).toString(), QStringLiteral("other"));
}
