// The link on the networks people have: behind a proxy that is the only way out, with
// no_proxy, with a proxy that refuses, with an IPv6 address that swallows every packet beside
// a working IPv4 one, and with an account address of the wrong scheme. Everything runs in
// the test's own network namespace (see NetworkNamespaceMain.cpp): the development service
// behind TLS with a certificate of a CA made here and trusted only in this mount namespace,
// host names from a private /etc/hosts, and nftables rules for the faults.
#include "LinkTestSupport.h"
#include "NetworkNamespace.h"
#include "tests/common/ConnectProxy.h"
#include "tests/common/DevService.h"
#include "tests/common/TlsForwarder.h"
#include "tests/sender/ScriptedCapture.h"

#include "sender/core/SenderCore.h"
#include "sender/link/OrvaLink.h"
#include "vamu/platform/secrets/MasterKey.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iostream>
#include <sys/mount.h>

using namespace orva::sender;

namespace {

// Distinctive enough that finding it in a message or log line can only mean the credentials leaked
// there.
constexpr char kProxyPassword[] = "pw-Xq7-secret";
const QHostAddress kProxySource(QStringLiteral("127.0.0.2"));

// Runs a program to its end within 30 seconds. A program that cannot start, crashes or exits with
// another code than 0 gives false, with the command and its standard error in error.
bool run(const QString &program, const QStringList &arguments, QString *error, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, arguments);
    // Closing the channel gives the program its end of input; nft reading rules from "-" would
    // otherwise wait for more.
    if (!input.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (!ok)
        *error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                 + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return ok;
}

// Lays one path over another and notes the target only when that worked, so TearDown undoes
// exactly the mounts that exist. The mount stays within this process's namespace, which was made
// private before the tests began.
bool bindMount(const QString &from, const QString &onto, QStringList *mounts, QString *error)
{
    if (::mount(QFile::encodeName(from).constData(), QFile::encodeName(onto).constData(), nullptr, MS_BIND, nullptr)
        == 0) {
        mounts->append(onto);
        return true;
    }
    *error = QStringLiteral("cannot bind %1 onto %2").arg(from, onto);
    return false;
}

// Global because a Qt message handler is a plain function and cannot reach the fixture. The test
// clears the list at the start of each case.
QStringList messages;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    messages.append(message);
    // Passing the message on keeps it in the test's normal output as well.
    if (previousHandler)
        previousHandler(type, context, message);
}

// The two faults differ in how they feel to a client: a refused connection fails at once, while
// dropped packets leave it waiting for an answer.
enum class Firewall {
    Open,
    OnlyTheProxy, // the program's own connections to the service are refused
    Ipv6Silent,   // packets to ::1 at the service's ports are dropped
};

// One network and its expected outcome. The rows fill these fields by position, so a new field
// belongs at the end with a default, or every row changes meaning.
struct Case
{
    const char *what;
    const char *host;
    QList<QPair<QByteArray, QString>> variables; // "{proxy}" and "{proxy-with-credentials}" are filled in
    Firewall firewall = Firewall::Open;
    // The status the proxy answers with instead of connecting; 0 lets it connect.
    int proxyRefusal = 0;
    bool proxyAsksCredentials = false;
    const char *accountScheme = "https";
    // What should come of it.
    bool online = true;
    // Each part must occur in the link's error text, with "{proxy-name}" replaced by the proxy's
    // host and port.
    QStringList errorParts{};
    // The expected result of pathOf for the account, and for the relay too when the link gets
    // online. Empty leaves the way unchecked.
    const char *path = "";
    const char *relayHost = nullptr; // the account's host when not given
};

class NetworkPathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QString missing = networkNamespaceProblem();
        if (missing.isEmpty()
            && (QStandardPaths::findExecutable(QStringLiteral("nft")).isEmpty()
                || QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()))
            missing = QStringLiteral("needs nft(8) and openssl(1)");
        if (!missing.isEmpty()) {
            // Where the confined avahi rig must run (CI: root, namespaces), this must run too.
            if (!qEnvironmentVariableIsEmpty("ORVA_REQUIRE_CONFINED_AVAHI"))
                FAIL() << missing.toStdString();
            GTEST_SKIP() << missing.toStdString();
        }
        ASSERT_TRUE(m_dir.isValid());
        QString error;
        // The order counts: the CA must exist before it can be added to the trusted certificates.
        // The hosts file and the bind mounts are in place before the service starts.
        ASSERT_TRUE(makeCertificates(&error)) << error.toStdString();
        ASSERT_TRUE(trustTestCa(&error)) << error.toStdString();
        ASSERT_TRUE(writeHosts(&error)) << error.toStdString();

        // The key site is moved to a keyring folder and a machine id inside the temporary folder,
        // so the secrets written here do not depend on the machine's own.
        QFile machineId(m_dir.filePath(QStringLiteral("machine-id")));
        ASSERT_TRUE(machineId.open(QIODevice::WriteOnly));
        machineId.write("00112233445566778899aabbccddeeff\n");
        machineId.close();
        vamu::platform::setKeySiteForTesting({m_dir.filePath(QStringLiteral("keyring")), machineId.fileName()});
        previousHandler = qInstallMessageHandler(recordMessage);
        // Set as soon as the handler and the key site are replaced and before the next step that
        // can fail. TearDown runs even when SetUp fails, and by this flag it knows whether there
        // is something to restore.
        m_prepared = true;

        ASSERT_TRUE(m_service.start()) << m_service.lastError().toStdString();
        // The service must be running first, since its plain ports are the targets of the two
        // forwarders, which put TLS in front of it.
        ASSERT_TRUE(m_account.listen(pem("server.pem"), pem("server.key"),
                                     static_cast<quint16>(m_service.accountUrl().port()), &error))
            << error.toStdString();
        ASSERT_TRUE(m_relay.listen(pem("server.pem"), pem("server.key"),
                                   static_cast<quint16>(m_service.relayUrl().port()), &error))
            << error.toStdString();
        ASSERT_TRUE(m_proxy.listen());
        m_proxy.setUpstreamSource(kProxySource);
    }

    // Also runs after a skip or a failure halfway through SetUp, so each step has to cope with
    // things that were never set up.
    void TearDown() override
    {
        clearProxyVariables();
        m_service.stop();
        // The copies go back before the folder that holds them is removed.
        for (const QString &mounted : std::as_const(m_mounts))
            ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
        if (m_prepared) {
            qInstallMessageHandler(previousHandler);
            vamu::platform::resetKeySiteForTesting();
        }
    }

    QString pem(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Makes a CA that signs itself, then a server key with a request, then the server certificate
    // signed by that CA. The chain stops at the first failing command, whose message is left in
    // error.
    bool makeCertificates(QString *error)
    {
        const QString openssl = QStringLiteral("openssl");
        // With -nodes the keys are stored unencrypted, so openssl asks for no passphrase and the
        // forwarders can load them as they are.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        QFile extensions(pem("server.ext"));
        if (!extensions.open(QIODevice::WriteOnly))
            return false;
        // Clients check the host against these names and not against the subject. other.test is
        // absent although the hosts file resolves it, which is what makes the case with a
        // certificate for another name fail.
        extensions.write("subjectAltName=DNS:v4.test,DNS:relay.test,DNS:dual.test\nextendedKeyUsage=serverAuth\n");
        extensions.close();
        return run(openssl,
                   QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                       + QStringList{QStringLiteral("-keyout"), pem("ca.key"), QStringLiteral("-out"), pem("ca.pem"),
                                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                     QStringLiteral("/CN=ORVA link test CA"), QStringLiteral("-addext"),
                                     QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                                     QStringLiteral("keyUsage=critical,keyCertSign")},
                   error)
               && run(openssl,
                      QStringList{QStringLiteral("req")} + ec
                          + QStringList{QStringLiteral("-keyout"), pem("server.key"), QStringLiteral("-out"),
                                        pem("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=v4.test")},
                      error)
               && run(openssl,
                      {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), pem("server.csr"),
                       QStringLiteral("-CA"), pem("ca.pem"), QStringLiteral("-CAkey"), pem("ca.key"),
                       QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-extfile"), pem("server.ext"), QStringLiteral("-out"), pem("server.pem")},
                      error);
    }

    // A copy of the system's trusted certificates with the test CA added, bound over
    // /etc/ssl/certs in this mount namespace only: curl and the toolkit both read it there.
    bool trustTestCa(QString *error)
    {
        const QString certs = m_dir.filePath(QStringLiteral("certs"));
        QDir().mkpath(certs);
        QFile bundle(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
        QFile ca(pem("ca.pem"));
        QFile copy(certs + QStringLiteral("/ca-certificates.crt"));
        if (!ca.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
            return false;
        const QByteArray caText = ca.readAll();
        // Has to be read before the bind mount below hides the folder. Without a system bundle the
        // copy holds the test CA alone.
        if (bundle.open(QIODevice::ReadOnly))
            copy.write(bundle.readAll());
        copy.write(caText);
        copy.close();
        // OpenSSL finds a CA in a folder by a link named after its hash. The rehash step makes
        // such links only for files with a single certificate, so the CA needs a file besides the
        // bundle.
        QFile single(certs + QStringLiteral("/orva-link-test-ca.pem"));
        if (!single.open(QIODevice::WriteOnly))
            return false;
        single.write(caText);
        single.close();
        return run(QStringLiteral("openssl"), {QStringLiteral("rehash"), certs}, error)
               && bindMount(certs, QStringLiteral("/etc/ssl/certs"), &m_mounts, error);
    }

    bool writeHosts(QString *error)
    {
        QFile hosts(m_dir.filePath(QStringLiteral("hosts")));
        if (!hosts.open(QIODevice::WriteOnly))
            return false;
        hosts.write("127.0.0.1 localhost\n::1 localhost\n127.0.0.1 v4.test relay.test other.test\n::1 "
                    "dual.test\n127.0.0.1 dual.test\n");
        hosts.close();
        return bindMount(hosts.fileName(), QStringLiteral("/etc/hosts"), &m_mounts, error);
    }

    // Replaces the whole rule set of this namespace, so nothing of the previous case remains; for
    // Open the flush is all that is sent.
    bool setFirewall(Firewall firewall, QString *error)
    {
        QByteArray rules = "flush ruleset\n";
        // These are the TLS ports in front of the service. The forwarders' own connections to its
        // plain ports are not touched by the rules.
        const QByteArray ports = QByteArray::number(m_account.port()) + ", " + QByteArray::number(m_relay.port());
        if (firewall != Firewall::Open)
            rules += "table inet orva_test {\n chain out {\n  type filter hook output priority 0;\n";
        // Connections from the proxy's address pass and other IPv4 ones are reset. A rule on an
        // IPv4 source never matches IPv6 packets, hence the second rule for ::1.
        if (firewall == Firewall::OnlyTheProxy)
            rules += "  ip saddr != 127.0.0.2 tcp dport { " + ports
                     + " } reject with tcp reset\n"
                       "  ip6 daddr ::1 tcp dport { "
                     + ports + " } reject with tcp reset\n";
        // Nothing is sent back, so a connection attempt to ::1 sees neither success nor refusal.
        if (firewall == Firewall::Ipv6Silent)
            rules += "  ip6 daddr ::1 tcp dport { " + ports + " } drop\n";
        if (firewall != Firewall::Open)
            rules += " }\n}\n";
        return run(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")}, error, rules);
    }

    static void clearProxyVariables()
    {
        // Covers variables inherited from the caller's environment as well as those set by an
        // earlier case.
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
    }

    // Which way the connections the service saw came: through the proxy, or direct by family.
    static QString pathOf(const QList<QHostAddress> &peers)
    {
        QStringList ways;
        for (const QHostAddress &peer : peers) {
            // The listener takes both families: an IPv4 peer shows as an IPv4-mapped address.
            bool v4 = false;
            peer.toIPv4Address(&v4);
            QString way;
            if (peer.isEqual(kProxySource))
                way = QStringLiteral("proxy");
            else
                way = v4 ? QStringLiteral("direct v4") : QStringLiteral("direct v6");
            if (!ways.contains(way))
                ways.append(way);
        }
        return ways.isEmpty() ? QStringLiteral("none") : ways.join(QLatin1Char('+'));
    }

    // Declared first and so destroyed last, after the service and the forwarders that were given
    // files from it.
    QTemporaryDir m_dir;
    bool m_prepared = false; // the key site and the message handler are the test's
    QStringList m_mounts;
    DevService m_service;
    TlsForwarder m_account;
    TlsForwarder m_relay;
    ConnectProxy m_proxy;
};

// The cases share one service, two forwarders and one proxy. Each round therefore resets the
// firewall, environment, proxy and logs first, then builds its own secrets, core and link.
TEST_F(NetworkPathTest, PairsAndGoesOnlineOnEveryNetwork)
{
    // In the last row no_proxy names only v4.test, so the account is reached directly and just the
    // relay, under relay.test, meets the proxy's demand for credentials. The suffix ".test" in an
    // earlier row covers both hosts at once.
    const Case cases[] = {
        {"direct", "v4.test", {}, Firewall::Open, 0, false, "https", true, {}, "direct v4"},
        {"https_proxy alone, direct refused",
         "v4.test",
         {{"https_proxy", "{proxy}"}},
         Firewall::OnlyTheProxy,
         0,
         false,
         "https",
         true,
         {},
         "proxy"},
        {"HTTPS_PROXY, direct refused",
         "v4.test",
         {{"HTTPS_PROXY", "{proxy}"}},
         Firewall::OnlyTheProxy,
         0,
         false,
         "https",
         true,
         {},
         "proxy"},
        {"all_proxy, direct refused",
         "v4.test",
         {{"all_proxy", "{proxy}"}},
         Firewall::OnlyTheProxy,
         0,
         false,
         "https",
         true,
         {},
         "proxy"},
        {"credentials in the proxy URL",
         "v4.test",
         {{"https_proxy", "{proxy-with-credentials}"}},
         Firewall::OnlyTheProxy,
         0,
         true,
         "https",
         true,
         {},
         "proxy"},
        {"no_proxy names the service",
         "v4.test",
         {{"https_proxy", "{proxy}"}, {"no_proxy", "localhost,.test"}},
         Firewall::Open,
         0,
         false,
         "https",
         true,
         {},
         "direct v4"},
        {"http_proxy is not for https",
         "v4.test",
         {{"http_proxy", "{proxy}"}},
         Firewall::Open,
         0,
         false,
         "https",
         true,
         {},
         "direct v4"},
        {"the proxy wants credentials",
         "v4.test",
         {{"https_proxy", "{proxy}"}},
         Firewall::OnlyTheProxy,
         0,
         true,
         "https",
         false,
         {QStringLiteral("407"), QStringLiteral("{proxy-name}")},
         "none"},
        {"the proxy refuses (403)",
         "v4.test",
         {{"https_proxy", "{proxy}"}},
         Firewall::OnlyTheProxy,
         403,
         false,
         "https",
         false,
         {QStringLiteral("403"), QStringLiteral("{proxy-name}")},
         "none"},
        {"the proxy fails (502)",
         "v4.test",
         {{"https_proxy", "{proxy}"}},
         Firewall::OnlyTheProxy,
         502,
         false,
         "https",
         false,
         {QStringLiteral("(502)"), QStringLiteral("{proxy-name}")},
         "none"},
        {"IPv6 swallows packets, IPv4 works",
         "dual.test",
         {},
         Firewall::Ipv6Silent,
         0,
         false,
         "https",
         true,
         {},
         "direct v4"},
        {"wss:// as the account address",
         "v4.test",
         {},
         Firewall::Open,
         0,
         false,
         "wss",
         false,
         {QStringLiteral("wss://v4.test")},
         "none"},
        {"a certificate for another name",
         "other.test",
         {},
         Firewall::Open,
         0,
         false,
         "https",
         false,
         {QStringLiteral("ORVA 서버에 연결할 수 없습니다")},
         ""},
        {"only the relay behind a proxy that wants credentials",
         "v4.test",
         {{"https_proxy", "{proxy}"}, {"no_proxy", "v4.test"}},
         Firewall::Open,
         0,
         true,
         "https",
         false,
         {QStringLiteral("407"), QStringLiteral("{proxy-name}")},
         "direct v4",
         "relay.test"},
    };

    std::cout << "| case | outcome | ms to paired | ms to online (or to the error) | account path | relay path |\n"
              << "|---|---|---|---|---|---|\n";
    const QString proxyName = QStringLiteral("127.0.0.1:%1").arg(m_proxy.port());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        ASSERT_TRUE(setFirewall(c.firewall, &error)) << error.toStdString();
        // Done before the link exists, so that it finds this case's variables and none from the
        // round before.
        clearProxyVariables();
        for (const auto &[name, value] : c.variables) {
            QString filled = value;
            filled.replace(QLatin1String("{proxy-with-credentials}"),
                           m_proxy.url(QStringLiteral("link"), QLatin1String(kProxyPassword)).toString());
            filled.replace(QLatin1String("{proxy}"), m_proxy.url().toString());
            qputenv(name.constData(), filled.toUtf8());
        }
        m_proxy.setRefusal(c.proxyRefusal);
        // An empty user name stands for a proxy that asks for no credentials.
        m_proxy.setCredentials(c.proxyAsksCredentials ? QByteArray("link") : QByteArray(), kProxyPassword);
        m_proxy.clearLog();
        m_account.clearPeers();
        m_relay.clearPeers();
        messages.clear();

        // A fresh folder means each case starts unpaired. It is declared before the link and so
        // outlives it.
        QTemporaryDir secrets;
        OrvaLink::Config config;
        config.accountUrl = QUrl(QStringLiteral("%1://%2:%3")
                                     .arg(QLatin1String(c.accountScheme), QLatin1String(c.host))
                                     .arg(m_account.port()));
        // The relay is given as https; the link's address rules turn that into a wss socket
        // address with the same host and port.
        config.relayUrl = QUrl(
            QStringLiteral("https://%1:%2").arg(QLatin1String(c.relayHost ? c.relayHost : c.host)).arg(m_relay.port()));
        config.secretsDir = secrets.path();
        config.bindAddress = QHostAddress::LocalHost;
        config.fixedAddresses = {QStringLiteral("192.168.1.20")};
        config.probeHighestPort = 0;
        config.probeLowestPort = 0;
        SenderCore core(std::make_unique<ScriptedCapture>());
        core.setNetwork(QHostAddress::LocalHost, 0, 0, false);
        SenderSettings settings;
        settings.name = QStringLiteral("Network Test");
        core.applySettings(settings);
        OrvaLink link(&core, config);
        QSignalSpy finished(&link, &OrvaLink::pairFinished);

        const QString pin = m_service.issuePin();
        ASSERT_FALSE(pin.isEmpty());
        // Counted after the PIN was issued, so a request made for that is already included and
        // only the link's own would raise the number.
        const int requestsBefore = int(m_service.lines().filter(QRegularExpression(QStringLiteral("^http in"))).size());
        QElapsedTimer clock;
        clock.start();
        // Stays -1 when pairing fails or never finishes, and is printed that way in the table.
        qint64 pairedMs = -1;
        QObject::connect(&link, &OrvaLink::pairFinished, [&](bool ok) { pairedMs = ok ? clock.elapsed() : -1; });
        link.pair(pin);
        // Ends at whichever comes first, online or an error text; going online after an error does
        // not count as success here.
        const bool settled = waitUntil([&] { return link.state() == OrvaLink::Online || !link.lastError().isEmpty(); },
                                       30000);
        const qint64 ms = clock.elapsed();
        ASSERT_TRUE(settled);
        const bool online = link.state() == OrvaLink::Online;
        const QString message = link.lastError();
        // Printed before the checks, so the table shows the row of a failing case too.
        std::cout << "| " << c.what << " | " << (online ? "online" : message.toStdString()) << " | " << pairedMs
                  << " | " << ms << " | " << pathOf(m_account.peers()).toStdString() << " | "
                  << pathOf(m_relay.peers()).toStdString() << " |\n";

        EXPECT_EQ(online, c.online) << message.toStdString();
        for (QString part : c.errorParts) {
            part.replace(QLatin1String("{proxy-name}"), proxyName);
            EXPECT_TRUE(message.contains(part)) << message.toStdString() << " lacks " << part.toStdString();
        }
        const QString path = QString::fromLatin1(c.path);
        if (!path.isEmpty()) {
            EXPECT_EQ(pathOf(m_account.peers()), path);
        }
        // The case with its own relay host is left out, because there the account answers before
        // the relay is refused. The wait on a condition that never holds just runs the event loop
        // for 100 ms, giving a late request time to show up in the log.
        if (!c.online && !c.relayHost) {
            // Refused before the request: the service never saw one.
            waitUntil([] { return false; }, 100);
            EXPECT_EQ(m_service.lines().filter(QRegularExpression(QStringLiteral("^http in"))).size(), requestsBefore);
        }
        // Account and relay connections are made separately, so the relay's way is checked by
        // itself.
        if (c.online) {
            EXPECT_EQ(pathOf(m_relay.peers()), path);
        }
        // Getting online alone would not show that the fallback was at work; this log line does.
        if (c.online && c.firewall == Firewall::Ipv6Silent) {
            EXPECT_TRUE(messages.join(QLatin1Char('\n')).contains(QLatin1String("trying 127.0.0.1 as well")));
        }
        // Where a direct connection is expected to succeed, the proxy must not even have been
        // asked.
        if (path != QLatin1String("proxy") && c.proxyRefusal == 0 && c.errorParts.isEmpty()) {
            EXPECT_EQ(m_proxy.log(), QStringList());
        }
        // A row without a set refusal fails for lack of credentials, so 407 is looked for; the row
        // with 502 looks for 502.
        if (!c.online && (c.proxyRefusal != 0 || c.proxyAsksCredentials)) {
            // The refusal was the proxy's own, seen by it.
            EXPECT_TRUE(
                m_proxy.log().join(QLatin1Char('\n')).contains(QString::number(c.proxyRefusal ? c.proxyRefusal : 407)))
                << m_proxy.log().join(QLatin1Char('\n')).toStdString();
        }
        // Far below the 30 seconds allowed above, so waiting out the IPv6 attempt before trying
        // IPv4 would fail here.
        if (c.online && c.firewall == Firewall::Ipv6Silent) {
            EXPECT_LT(ms, 5000) << "the silent IPv6 address held the link up";
        }
        // The proxy's credentials are in no text and no log line.
        EXPECT_FALSE(message.contains(QLatin1String(kProxyPassword)));
        // Read again because the event loop may have run since message was taken, and the text
        // could have changed.
        EXPECT_FALSE(link.lastError().contains(QLatin1String(kProxyPassword)));
        EXPECT_FALSE(messages.join(QLatin1Char('\n')).contains(QLatin1String(kProxyPassword)));
        link.shutdown();
    }
    // Environment and firewall belong to the whole process, so they are put back for tests that
    // follow.
    clearProxyVariables();
    QString error;
    EXPECT_TRUE(setFirewall(Firewall::Open, &error)) << error.toStdString();
}

} // namespace
