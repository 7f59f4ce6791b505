#include "tests/common/DevService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QProcess>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QRegularExpression DeviceIdForm(QStringLiteral("^[a-z]{2}_[a-z0-9_-]{8,40}$"));

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}


QJsonObject deviceInfo(const QString &name = QStringLiteral("Studio PC"))
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("kind"), QStringLiteral("screen")},
                       {QStringLiteral("platform"), QStringLiteral("linux")},
                       {QStringLiteral("app"), QStringLiteral("ORVA Riradi Dezuro")},
                       {QStringLiteral("app_version"), QStringLiteral("0.2.0")}};
}

QJsonObject pairBody(const QString &pin)
{
    QJsonObject body = deviceInfo();
    body.insert(QStringLiteral("pin"), pin);
    return body;
}

struct HttpReply
{
    int status = 0; // 0: no answer (refused, cut or timed out)
    QJsonObject body;
    QByteArray raw;
};

// One account request, sent as the program sends it.
HttpReply post(const QUrl &base, const QString &path, const QJsonObject &body,
               const QString &bearer = QString(), int timeoutMs = 5000)
{
    static QNetworkAccessManager *network = new QNetworkAccessManager(QCoreApplication::instance());
    QUrl url = base;
    url.setPath(path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("ORVA-Riradi-Dezuro/0.2.0"));
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    waitUntil([reply] { return reply->isFinished(); }, timeoutMs + 5000);
    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.raw = reply->readAll();
    result.body = QJsonDocument::fromJson(result.raw).object();
    reply->deleteLater();
    return result;
}

struct Identity
{
    QString id;
    QString key;
    QString ticket;
};

// A raw device socket on the relay that keeps what it receives.
class RelayClient
{
public:
    RelayClient()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            received.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    }

    bool open(const QUrl &url)
    {
        socket.open(url);
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; })
            && !closed;
    }

    void send(const QJsonObject &message)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    // The first message of this type not yet taken; empty on time-out.
    QJsonObject take(const QString &type, int timeoutMs = 5000)
    {
        QJsonObject found;
        waitUntil([&] {
            for (qsizetype i = 0; i < received.size(); ++i) {
                if (received.at(i).value(QLatin1String("t")).toString() == type) {
                    found = received.takeAt(i);
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }

    bool waitClosed(int timeoutMs = 5000)
    {
        return waitUntil([this] { return closed; }, timeoutMs);
    }

    QWebSocket socket;
    QList<QJsonObject> received;
    bool closed = false;
};

QJsonObject stateObject()
{
    QJsonObject state = deviceInfo();
    state = QJsonObject{{QStringLiteral("name"), QStringLiteral("Studio PC")},
                        {QStringLiteral("net"), QStringLiteral("ethernet")},
                        {QStringLiteral("preview"), true},
                        {QStringLiteral("sending"), QString()},
                        {QStringLiteral("omt"), QJsonObject{{QStringLiteral("name"), QStringLiteral("HOST (Studio PC)")},
                                                            {QStringLiteral("port"), 0}}},
                        {QStringLiteral("probe"), QJsonValue::Null}};
    return state;
}

QJsonObject hello(const QString &ticket)
{
    QJsonObject message = stateObject();
    message.insert(QStringLiteral("t"), QStringLiteral("hello"));
    message.insert(QStringLiteral("ticket"), ticket);
    message.insert(QStringLiteral("version"), QStringLiteral("0.2.0"));
    return message;
}

class DevServiceTest : public ::testing::Test
{
protected:
    void startService(const QStringList &arguments = {})
    {
        ASSERT_TRUE(service.start(arguments)) << service.lastError().toStdString();
    }

    Identity pairDevice()
    {
        const QString pin = service.issuePin();
        const HttpReply reply = post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(pin));
        EXPECT_EQ(reply.status, 200) << reply.raw.toStdString();
        return Identity{reply.body.value(QLatin1String("device_id")).toString(),
                        reply.body.value(QLatin1String("device_key")).toString(),
                        reply.body.value(QLatin1String("ticket")).toString()};
    }

    // A device socket that said hello and was welcomed.
    void goOnline(RelayClient &client, const Identity &identity)
    {
        ASSERT_TRUE(client.open(service.relaySocketUrl()));
        client.send(hello(identity.ticket));
        ASSERT_FALSE(client.take(QStringLiteral("welcome")).isEmpty());
        ASSERT_EQ(service.waitForOnlineDevice(), identity.id);
    }

    DevService service;
};

TEST_F(DevServiceTest, PairingIssuesAnIdentityThatTicketsAndForgetAccept)
{
    startService();
    const QString pin = service.issuePin(QStringLiteral("Studio account"));
    ASSERT_FALSE(pin.isEmpty());

    const HttpReply paired = post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(pin));
    ASSERT_EQ(paired.status, 200) << paired.raw.toStdString();
    const QString id = paired.body.value(QLatin1String("device_id")).toString();
    const QString key = paired.body.value(QLatin1String("device_key")).toString();
    EXPECT_TRUE(DeviceIdForm.match(id).hasMatch()) << id.toStdString();
    EXPECT_TRUE(key.startsWith(QLatin1String("dvk_")));
    EXPECT_LT(key.size(), 100);
    EXPECT_EQ(paired.body.value(QLatin1String("account_label")).toString(), QStringLiteral("Studio account"));
    EXPECT_FALSE(paired.body.value(QLatin1String("ticket")).toString().isEmpty());
    EXPECT_EQ(paired.body.value(QLatin1String("ticket_ttl")).toInt(), 1800);

    const HttpReply ticket = post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), key);
    ASSERT_EQ(ticket.status, 200);
    EXPECT_FALSE(ticket.body.value(QLatin1String("ticket")).toString().isEmpty());
    EXPECT_NE(ticket.body.value(QLatin1String("ticket")), paired.body.value(QLatin1String("ticket")));
    EXPECT_EQ(ticket.body.value(QLatin1String("account_label")).toString(), QStringLiteral("Studio account"));

    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), QStringLiteral("dvk_wrong")).status, 401);
    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/forget"), QJsonObject(), key).status, 200);
    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), key).status, 401);
}

} // namespace

namespace {

struct PairCase
{
    const char *name;
    const char *setup;    // a command run before the request, or empty
    const char *pin;      // "*": the registered PIN
    int status;           // 0: no answer
    const char *error;    // the "error" member expected, or empty
};

void PrintTo(const PairCase &c, std::ostream *out)
{
    *out << c.name;
}

class PairReplyTest : public DevServiceTest, public ::testing::WithParamInterface<PairCase>
{
};

// The replies the program has to tell apart, each one as the service gives it.
TEST_P(PairReplyTest, AnswersAsTold)
{
    const PairCase &c = GetParam();
    startService({QStringLiteral("--max-devices"), QStringLiteral("1")});
    const QString pin = service.issuePin();
    if (qstrlen(c.setup) != 0) {
        ASSERT_TRUE(service.commandAndWait(QString::fromUtf8(c.setup)).startsWith(QLatin1String("ok")));
    }
    const QString sent = qstrcmp(c.pin, "*") == 0 ? pin : QString::fromUtf8(c.pin);
    const HttpReply reply = post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(sent),
                                 QString(), 1500);
    EXPECT_EQ(reply.status, c.status) << reply.raw.toStdString();
    EXPECT_EQ(reply.body.value(QLatin1String("error")).toString(), QString::fromUtf8(c.error));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PairReplyTest,
    ::testing::Values(
        PairCase{"Malformed", "", "ABCD234", 400, "format"},
        PairCase{"LowerCase", "", "abcd2345", 400, "format"},
        PairCase{"Unknown", "", "ZZZZ2222", 404, "pin_unknown"},
        PairCase{"Registered", "", "*", 200, ""},
        PairCase{"Forced429", "reply pair once 429 {\"error\":\"rate_limited\",\"retry_after\":61}", "*", 429, "rate_limited"},
        PairCase{"Forced503WithoutBody", "reply pair once 503", "*", 503, ""},
        // Not "once": the network access manager sends a cut request a second time.
        PairCase{"ForcedClose", "reply pair close", "*", 0, ""},
        PairCase{"ForcedHang", "reply pair hang", "*", 0, ""}),
    [](const ::testing::TestParamInfo<PairCase> &param) { return std::string(param.param.name); });

TEST_F(DevServiceTest, AccountLimitsAndThrottleAnswerConflictAndTooMany)
{
    startService({QStringLiteral("--max-devices"), QStringLiteral("1"), QStringLiteral("--pair-failures"),
                  QStringLiteral("3")});
    const QString pin = service.issuePin();
    ASSERT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(pin)).status, 200);
    const HttpReply second = post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(pin));
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.body.value(QLatin1String("error")).toString(), QStringLiteral("device_limit"));

    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(QStringLiteral("ZZZZ2222"))).status, 404);
    // Even the right PIN waits once the guesses ran out.
    const HttpReply throttled = post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(pin));
    EXPECT_EQ(throttled.status, 429);
    const int retryAfter = throttled.body.value(QLatin1String("retry_after")).toInt();
    EXPECT_GE(retryAfter, 1);
    EXPECT_LE(retryAfter, 60);
}

TEST_F(DevServiceTest, RequestsWithoutDeviceInfoOrJsonAreRefused)
{
    startService();
    const QString pin = service.issuePin();
    QJsonObject windowKind = pairBody(pin);
    windowKind.insert(QStringLiteral("kind"), QStringLiteral("window"));
    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), windowKind).body.value(QLatin1String("error")),
              QStringLiteral("device_info"));
    QJsonObject longName = pairBody(pin);
    longName.insert(QStringLiteral("name"), QString(41, QLatin1Char('n')));
    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), longName).status, 400);
    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/elsewhere"), pairBody(pin)).status, 404);
}

TEST_F(DevServiceTest, RelaySessionWelcomesPongsPicksAndKeepsWatchedPreviews)
{
    startService();
    const Identity identity = pairDevice();
    RelayClient client;
    goOnline(client, identity);

    client.send(QJsonObject{{QStringLiteral("t"), QStringLiteral("ping")}});
    EXPECT_FALSE(client.take(QStringLiteral("pong")).isEmpty());
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("pongs off")).startsWith(QLatin1String("ok")));
    client.send(QJsonObject{{QStringLiteral("t"), QStringLiteral("ping")}});
    EXPECT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("^relay note c\\d+ ping left unanswered"))).hasMatch());
    EXPECT_TRUE(client.take(QStringLiteral("pong"), 300).isEmpty());

    ASSERT_TRUE(service.commandAndWait(QStringLiteral("pick %1 start input-7").arg(identity.id)).startsWith(QLatin1String("ok")));
    const QJsonObject start = client.take(QStringLiteral("start"));
    EXPECT_EQ(start, (QJsonObject{{QStringLiteral("t"), QStringLiteral("start")}, {QStringLiteral("kind"), QStringLiteral("screen")},
                                  {QStringLiteral("transport"), QStringLiteral("omt")}, {QStringLiteral("input"), QStringLiteral("input-7")}}));
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("pick * stop")).startsWith(QLatin1String("ok")));
    EXPECT_EQ(client.take(QStringLiteral("stop")), (QJsonObject{{QStringLiteral("t"), QStringLiteral("stop")}}));

    // A preview is kept only while the mixer watches.
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG", 70));
    const QJsonObject preview{{QStringLiteral("t"), QStringLiteral("preview")},
                              {QStringLiteral("jpeg"), QString::fromLatin1(jpeg.toBase64())}};
    client.send(preview);
    EXPECT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("^relay note c\\d+ a preview nobody asked for"))).hasMatch());

    ASSERT_TRUE(service.commandAndWait(QStringLiteral("watch %1 on 5 640 360").arg(identity.id)).startsWith(QLatin1String("ok")));
    EXPECT_EQ(client.take(QStringLiteral("watch")),
              (QJsonObject{{QStringLiteral("t"), QStringLiteral("watch")}, {QStringLiteral("on"), true},
                           {QStringLiteral("everyS"), 5}, {QStringLiteral("w"), 640}, {QStringLiteral("h"), 360}}));
    client.send(preview);
    const QRegularExpressionMatch saved = service.waitForLine(
        QRegularExpression(QStringLiteral("^preview saved %1 320x180 (\\d+) bytes (.+)$").arg(identity.id)));
    ASSERT_TRUE(saved.hasMatch());
    EXPECT_EQ(saved.captured(1).toInt(), jpeg.size());
    QFile file(saved.captured(2));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), jpeg);
    EXPECT_TRUE(saved.captured(2).startsWith(service.previewDir()));

    QJsonObject notJpeg = preview;
    notJpeg.insert(QStringLiteral("jpeg"), QStringLiteral("bm90IGEgcGljdHVyZQ=="));
    client.send(notJpeg);
    EXPECT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("^relay note c\\d+ preview refused: not a JPEG"))).hasMatch());

    // A welcome on the next connection tells the device it is still watched.
    client.send(QJsonObject{{QStringLiteral("t"), QStringLiteral("bye")}});
    client.socket.close();
    EXPECT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("^relay c\\d+ device %1 offline$").arg(identity.id))).hasMatch());
    RelayClient again;
    ASSERT_TRUE(again.open(service.relaySocketUrl()));
    again.send(hello(identity.ticket));
    EXPECT_EQ(again.take(QStringLiteral("welcome")).value(QLatin1String("watch")), QJsonValue(true));
}

TEST_F(DevServiceTest, TicketsAreCheckedAtHelloAndWhileOpen)
{
    startService();
    const Identity identity = pairDevice();

    RelayClient stranger;
    ASSERT_TRUE(stranger.open(service.relaySocketUrl()));
    stranger.send(hello(QStringLiteral("tk_forged")));
    EXPECT_EQ(stranger.take(QStringLiteral("error")).value(QLatin1String("code")), QStringLiteral("auth"));
    ASSERT_TRUE(stranger.waitClosed());
    EXPECT_EQ(stranger.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

    RelayClient early;
    ASSERT_TRUE(early.open(service.relaySocketUrl()));
    early.send(QJsonObject{{QStringLiteral("t"), QStringLiteral("state")}});
    EXPECT_EQ(early.take(QStringLiteral("error")).value(QLatin1String("code")), QStringLiteral("auth"));
    EXPECT_TRUE(early.waitClosed());

    // Short tickets: one that has ended is "expired" at hello, and an open socket whose
    // ticket ends is told so and closed unless it renewed in time.
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("ticket-ttl 1")).startsWith(QLatin1String("ok")));
    const QString shortTicket = post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), identity.key)
                                    .body.value(QLatin1String("ticket")).toString();
    RelayClient renewing;
    goOnline(renewing, Identity{identity.id, identity.key, shortTicket});
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("ticket-ttl 60")).startsWith(QLatin1String("ok")));
    const HttpReply renewal = post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), identity.key);
    EXPECT_EQ(renewal.body.value(QLatin1String("ticket_ttl")).toInt(), 60);
    renewing.send(QJsonObject{{QStringLiteral("t"), QStringLiteral("auth")}, {QStringLiteral("ticket"), renewal.body.value(QLatin1String("ticket"))}});
    EXPECT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("^relay note c\\d+ ticket renewed$"))).hasMatch());
    EXPECT_FALSE(renewing.waitClosed(1500));

    RelayClient late;
    ASSERT_TRUE(late.open(service.relaySocketUrl()));
    late.send(hello(shortTicket));
    EXPECT_EQ(late.take(QStringLiteral("error")).value(QLatin1String("code")), QStringLiteral("expired"));

    ASSERT_TRUE(service.commandAndWait(QStringLiteral("expire %1").arg(identity.id)).startsWith(QLatin1String("ok")));
    EXPECT_EQ(renewing.take(QStringLiteral("error")).value(QLatin1String("code")), QStringLiteral("expired"));
    EXPECT_TRUE(renewing.waitClosed());
}

TEST_F(DevServiceTest, MixerCommandsReachTheDeviceSocket)
{
    startService();
    const Identity identity = pairDevice();
    RelayClient first;
    goOnline(first, identity);

    // A second socket of the same device takes over.
    const QString ticket = post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), identity.key)
                               .body.value(QLatin1String("ticket")).toString();
    RelayClient second;
    goOnline(second, Identity{identity.id, identity.key, ticket});
    EXPECT_FALSE(first.take(QStringLiteral("replaced")).isEmpty());
    EXPECT_TRUE(first.waitClosed());

    ASSERT_TRUE(service.commandAndWait(QStringLiteral("error %1 auth").arg(identity.id)).startsWith(QLatin1String("ok")));
    EXPECT_EQ(second.take(QStringLiteral("error")).value(QLatin1String("code")), QStringLiteral("auth"));
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("replace %1").arg(identity.id)).startsWith(QLatin1String("ok")));
    EXPECT_FALSE(second.take(QStringLiteral("replaced")).isEmpty());
    EXPECT_TRUE(second.waitClosed());

    RelayClient dropped;
    goOnline(dropped, Identity{identity.id, identity.key, ticket});
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("drop *")).startsWith(QLatin1String("ok")));
    EXPECT_TRUE(dropped.waitClosed());
    EXPECT_EQ(service.commandAndWait(QStringLiteral("pick %1 start in").arg(identity.id)),
              QStringLiteral("error pick: device %1 is not online").arg(identity.id));

    // Revoked: the socket is told, the key stops working, and its tickets say so.
    RelayClient revoked;
    goOnline(revoked, Identity{identity.id, identity.key, ticket});
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("revoke %1").arg(identity.id)).startsWith(QLatin1String("ok")));
    EXPECT_FALSE(revoked.take(QStringLiteral("revoked")).isEmpty());
    EXPECT_TRUE(revoked.waitClosed());
    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), identity.key).status, 401);
    RelayClient stale;
    ASSERT_TRUE(stale.open(service.relaySocketUrl()));
    stale.send(hello(ticket));
    EXPECT_EQ(stale.take(QStringLiteral("error")).value(QLatin1String("code")), QStringLiteral("revoked"));
}

TEST_F(DevServiceTest, PeersAreBounded)
{
    startService();
    const Identity identity = pairDevice();

    RelayClient wrongPath;
    QUrl url = service.relaySocketUrl();
    url.setQuery(QString());
    wrongPath.socket.open(url);
    EXPECT_TRUE(wrongPath.waitClosed());
    EXPECT_EQ(wrongPath.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

    RelayClient big;
    goOnline(big, identity);
    big.socket.sendTextMessage(QString(70 * 1024, QLatin1Char('x')));
    EXPECT_TRUE(big.waitClosed());
    EXPECT_EQ(big.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);

    // A request body past the bound cuts the connection; the service goes on answering.
    QJsonObject huge = deviceInfo();
    huge.insert(QStringLiteral("pad"), QString(200 * 1024, QLatin1Char('p')));
    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), huge, identity.key).status, 0);
    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), identity.key).status, 200);
}

TEST_F(DevServiceTest, OutputNeverShowsKeysTicketsOrPins)
{
    startService();
    const QString pin = service.issuePin();
    const HttpReply paired = post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(pin));
    ASSERT_EQ(paired.status, 200);
    const Identity identity{paired.body.value(QLatin1String("device_id")).toString(),
                            paired.body.value(QLatin1String("device_key")).toString(),
                            paired.body.value(QLatin1String("ticket")).toString()};
    const QString renewed = post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), identity.key)
                                .body.value(QLatin1String("ticket")).toString();
    RelayClient client;
    goOnline(client, identity);
    client.send(QJsonObject{{QStringLiteral("t"), QStringLiteral("auth")}, {QStringLiteral("ticket"), renewed}});
    ASSERT_TRUE(service.waitForLine(QRegularExpression(QStringLiteral("ticket renewed"))).hasMatch());
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("reply pair once 200 {\"device_key\":\"dvk_forcedsecret\"}")).startsWith(QLatin1String("ok")));
    ASSERT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(pin)).status, 200);
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("devices")).startsWith(QLatin1String("ok devices 1")));
    service.stop();

    const QString everything = service.lines().join(QLatin1Char('\n')) + service.errorOutput();
    EXPECT_TRUE(everything.contains(identity.id)); // ids are not secret, and show the log is there
    for (const QString &secret : {pin, identity.key, identity.ticket, renewed, QStringLiteral("dvk_forcedsecret")}) {
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(everything.contains(secret)) << "leaked: " << secret.toStdString();
    }
    EXPECT_FALSE(everything.contains(pin.left(4) + QLatin1Char('-') + pin.mid(4)));
}

TEST(DevServiceOptions, RefusesToListenBeyondLoopback)
{
    for (const char *address : {"0.0.0.0", "192.0.2.1", "::", "example.org"}) {
        QProcess process;
        process.start(DevService::toolPath(), {QStringLiteral("--listen"), QString::fromLatin1(address)});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2) << address;
        EXPECT_TRUE(process.readAllStandardError().contains("loopback")) << address;
    }
}

} // namespace
