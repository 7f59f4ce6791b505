/*
 * Builds the surroundings of a link test: a temporary folder for keys and secrets, a running
 * development service, and a message handler that copies the log. makeLink then puts a link on a
 * core, and the pairing and waiting helpers run the event loop until the link or the service has
 * got somewhere. Teardown takes things apart in the reverse order of use and fails the test if the
 * service complained about what it received.
 */
#include "LinkFixture.h"

#include "tests/sender/ScriptedCapture.h"
#include "vamu/platform/secrets/MasterKey.h"
#include "vamu/platform/secrets/SecretStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QThread>

using namespace orva::sender;

// Static because the Qt message handler is a plain function and has no fixture object to write to.
QStringList LinkFixture::logLines;

namespace {

QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    LinkFixture::logLines.append(message);
    // Messages are passed on, so recording them does not hide them from the test's output.
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void LinkFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    QFile machineId(m_dir.filePath(QStringLiteral("machine-id")));
    ASSERT_TRUE(machineId.open(QIODevice::WriteOnly));
    machineId.write("00112233445566778899aabbccddeeff\n");
    machineId.close();
    // The key site has to point into the temporary folder before a test reads or writes a secret;
    // TearDown puts it back.
    vamu::platform::setKeySiteForTesting({m_dir.filePath(QStringLiteral("keyring")), machineId.fileName()});
    logLines.clear();
    previousHandler = qInstallMessageHandler(recordMessage);
    ASSERT_TRUE(service.start(serviceArguments())) << service.lastError().toStdString();
}

void LinkFixture::TearDown()
{
    // The link holds a bare pointer to the core, so it has to go first.
    link.reset();
    core.reset();
    service.stop();
    EXPECT_EQ(service.complaints(), QStringList()) << "the service found fault with what the link sent";
    qInstallMessageHandler(previousHandler);
    vamu::platform::resetKeySiteForTesting();
}

OrvaLink::Config LinkFixture::config() const
{
    OrvaLink::Config c;
    c.accountUrl = service.accountUrl();
    c.relayUrl = service.relayUrl();
    c.secretsDir = secretsDir();
    c.bindAddress = QHostAddress::LocalHost;
    c.fixedAddresses = {QStringLiteral("192.168.1.20")};
    c.reconnectMaxMs = 2500;
    c.stateDelayMs = 300;
    c.pingIntervalMs = 400;
    c.replacedDelayMs = 1500;
    c.ticketRenewMinMs = 600;
    c.ticketRetryMs = 600;
    c.requestTimeoutMs = 1500;
    c.probeHighestPort = 0; // any free port: tests never take fixed ones
    c.probeLowestPort = 0;
    return c;
}

void LinkFixture::makeLink(const OrvaLink::Config &linkConfig)
{
    // The bare pointer is taken before ownership moves to the core; it is good only as long as
    // that core lives.
    auto source = std::make_unique<ScriptedCapture>();
    capture = source.get();
    makeLink(std::move(source), linkConfig);
}

// A null source keeps the present core and replaces only the link, which is how tests act out a
// restart. With a source, the old link is dropped before the core it points to is replaced. Traces
// are not cleared, so they run on across links.
void LinkFixture::makeLink(std::unique_ptr<CaptureSource> source, const OrvaLink::Config &linkConfig)
{
    link.reset();
    if (source) {
        core = std::make_unique<SenderCore>(std::move(source));
        core->setNetwork(QHostAddress::LocalHost, 0, 0, false);
        SenderSettings settings;
        settings.name = QStringLiteral("Link Test");
        core->applySettings(settings);
    }
    link = std::make_unique<OrvaLink>(core.get(), linkConfig);
    QObject::connect(link.get(), &OrvaLink::trace, [this](const QString &direction, const QString &text) {
        traces.append(direction + QLatin1Char(' ') + text);
    });
}

LinkFixture::PairOutcome LinkFixture::pair(const QString &pin, int timeoutMs)
{
    PairOutcome outcome;
    // The spy is attached before the call because a malformed PIN is answered before pair returns.
    QSignalSpy finished(link.get(), &OrvaLink::pairFinished);
    link->pair(pin);
    outcome.finished = waitUntil([&] { return finished.size() > 0; }, timeoutMs);
    // A second answer would show here.
    waitUntil([] { return false; }, 100);
    outcome.answers = static_cast<int>(finished.size());
    if (outcome.finished) {
        outcome.ok = finished.first().at(0).toBool();
        outcome.message = finished.first().at(1).toString();
    }
    return outcome;
}

QString LinkFixture::pairAndGoOnline()
{
    const QString pin = service.issuePin(QStringLiteral("Test account"));
    EXPECT_FALSE(pin.isEmpty());
    const PairOutcome outcome = pair(pin);
    EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
    // The service sees the device online before the link may have handled the welcome, so both
    // sides are waited for.
    const QString id = service.waitForOnlineDevice();
    EXPECT_TRUE(waitForState(OrvaLink::Online));
    EXPECT_EQ(id, link->deviceId());
    return id;
}

bool LinkFixture::waitForState(OrvaLink::State state, int timeoutMs)
{
    return waitUntil([&] { return link->state() == state; }, timeoutMs);
}

QByteArray LinkFixture::storedIdentity() const
{
    return vamu::platform::readSecret(secretsDir(), QStringLiteral("orva-device"));
}

int LinkFixture::countLines(const QString &pattern) const
{
    return static_cast<int>(service.lines().filter(QRegularExpression(pattern)).size());
}

void LinkFixture::recordEntries(OrvaLink::State state, QList<qint64> *times, const QElapsedTimer &clock)
{
    // An entry is a change into the state from another one: repeated signals within it add
    // nothing, nor does being in it already at the start. The clock is held by reference and times
    // by pointer, so both must outlive the link.
    QObject::connect(link.get(), &OrvaLink::changed, [this, state, times, &clock, last = link->state()]() mutable {
        if (link->state() == state && last != state)
            times->append(clock.elapsed());
        last = link->state();
    });
}

QString LinkFixture::serviceLine(const QString &pattern, int timeoutMs)
{
    // The whole line, not only the part the pattern names.
    return service.waitForLine(QRegularExpression(pattern + QStringLiteral(".*")), timeoutMs).captured(0);
}
