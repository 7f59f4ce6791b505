/*
 * Runs the development service as a separate program and checks, from outside, what it answers
 * over HTTP, sends over WebSockets, and prints. The fixture holds the service and one network
 * access manager; its tests start the service, trade a PIN for an identity (id, key and ticket)
 * and open relay sockets with the ticket. Replies and socket messages are delivered on the test's
 * own thread while an event loop turns there, which waitUntil does, so waiting is what moves the
 * traffic. Mixer actions are text commands to the service, and their effect is looked for in a
 * client's inbox or in the printed lines.
 */
#include "tests/common/DevService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

using Json = QJsonObject;

// Turns the event loop until the condition holds. A plain sleep would not do: QWebSocket and
// QNetworkReply make progress only while events of this thread are processed. The condition is
// tested before the deadline, so it is tried at least once, even with a time-out of 0, and one
// that has just come true still counts.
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

// A member that is missing or is not a string reads as an empty string, so comparing with "" means
// "absent or empty".
QString text(const Json &object, const char *member)
{
    return object.value(QLatin1String(member)).toString();
}

// Takes the members by value and adds "t" last, so a "t" among them would be replaced.
// message("ping") gives {"t":"ping"}.
Json message(const char *type, Json members = {})
{
    members.insert(QStringLiteral("t"), QLatin1String(type));
    return members;
}

// The sound device description that goes with both pair and ticket requests. Tests of refusals
// change one member of it at a time.
Json deviceInfo()
{
    return Json{{QStringLiteral("name"), QStringLiteral("Studio PC")},
                {QStringLiteral("kind"), QStringLiteral("screen")},
                {QStringLiteral("platform"), QStringLiteral("linux")},
                {QStringLiteral("app"), QStringLiteral("ORVA Riradi Dezuro")},
                {QStringLiteral("app_version"), QStringLiteral("0.2.0")}};
}

Json pairBody(const QString &pin)
{
    Json body = deviceInfo();
    body.insert(QStringLiteral("pin"), pin);
    return body;
}

// The first message a device has to send on a relay socket. Just the ticket varies between tests;
// "probe" is sent as an explicit null, not left out.
Json hello(const QString &ticket)
{
    const Json omt{{QStringLiteral("name"), QStringLiteral("HOST (Studio PC)")}, {QStringLiteral("port"), 0}};
    return message("hello", {{QStringLiteral("ticket"), ticket},
                             {QStringLiteral("version"), QStringLiteral("0.2.0")},
                             {QStringLiteral("name"), QStringLiteral("Studio PC")},
                             {QStringLiteral("net"), QStringLiteral("ethernet")},
                             {QStringLiteral("preview"), true},
                             {QStringLiteral("sending"), QString()},
                             {QStringLiteral("omt"), omt},
                             {QStringLiteral("probe"), QJsonValue::Null}});
}

// The body is empty when the answer is not a JSON object; raw keeps the bytes as they came, for
// the failure messages.
struct HttpReply
{
    int status = 0; // 0: no answer (refused, cut or timed out)
    Json body;
    QByteArray raw;
};

// What pairing hands out. The id names the device in commands and printed lines, the key is the
// bearer of account requests until it is forgotten or revoked, and the ticket opens a relay socket
// for a limited time.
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
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &received) {
            // Text that is not a JSON object goes in as an empty object. Its type reads as "", so
            // take() passes over it.
            inbox.append(QJsonDocument::fromJson(received.toUtf8()).object());
        });
        // This is not set back to false anywhere, so one client stands for one connection; a
        // reconnect takes a new RelayClient.
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    }

    // A disconnect ends the wait early. The last test of closed covers a relay that accepts and
    // closes within the same turn of the event loop: that counts as not open.
    bool open(const QUrl &url)
    {
        socket.open(url);
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) && !closed;
    }

    void send(const Json &object)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }

    // The first message of this type not yet taken; empty on time-out.
    Json take(const char *type, int timeoutMs = 5000)
    {
        Json found;
        waitUntil(
            [&] {
                // Searches from the oldest message and leaves other types in the inbox, so a test
                // may take messages in another order than they arrived. With "pong" and "start"
                // waiting, take("start") leaves "pong" for later.
                for (qsizetype i = 0; i < inbox.size(); ++i) {
                    if (text(inbox.at(i), "t") == QLatin1String(type)) {
                        found = inbox.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        // A message that was taken holds at least its "t", so isEmpty() on the result is enough to
        // tell a time-out.
        return found;
    }

    // Takes the error out of the inbox, so a second call waits for another one. On time-out the
    // result is empty and matches no expected code.
    QString errorCode() { return text(take("error"), "code"); }
    bool waitClosed(int timeoutMs = 5000)
    {
        // Returns at once when the socket has already closed. Where a test expects the socket to
        // stay open, the whole time-out is spent.
        return waitUntil([this] { return closed; }, timeoutMs);
    }

    QWebSocket socket;
    QList<Json> inbox;
    bool closed = false;
};

class DevServiceTest : public ::testing::Test
{
protected:
    // A test that has stopped the service itself is left alone here, so it has to check for a
    // clean exit on its own if that matters to it.
    void TearDown() override
    {
        if (!service.isRunning())
            return;
        service.stop();
        EXPECT_TRUE(service.exitedCleanly()) << service.errorOutput().toStdString();
    }

    void startService(const QStringList &arguments = {})
    {
        // ASSERT macros return from the function they stand in, so a failure here ends this helper
        // and not the test that called it. The same holds for goOnline.
        ASSERT_TRUE(service.start(arguments)) << service.lastError().toStdString();
    }

    // One account request, sent as the program sends it.
    HttpReply post(const QString &request, const Json &body, const QString &bearer = QString(), int timeoutMs = 5000)
    {
        QUrl url = service.accountUrl();
        url.setPath(QStringLiteral("/api/pairing/") + request);
        QNetworkRequest http(url);
        http.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        http.setRawHeader("Accept", "application/json");
        http.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("ORVA-Riradi-Dezuro/0.2.0"));
        // Without a bearer the header is left out altogether, not sent with an empty value.
        if (!bearer.isEmpty())
            http.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
        // Lets Qt abort a request on which nothing moves for this long. This is what ends a
        // request the service leaves hanging.
        http.setTransferTimeout(timeoutMs);
        QNetworkReply *reply = network.post(http, QJsonDocument(body).toJson(QJsonDocument::Compact));
        // The outer wait is 5 s longer, so that Qt's own time-out comes first and the reply is
        // finished when it is read. With 1500 ms the abort is due after 1.5 s without progress,
        // while the wait would last until 6.5 s.
        waitUntil([reply] { return reply->isFinished(); }, timeoutMs + 5000);
        HttpReply result;
        // A request that got no answer has no status attribute; the invalid QVariant converts to
        // 0, the "no answer" of HttpReply.
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.raw = reply->readAll();
        result.body = QJsonDocument::fromJson(result.raw).object();
        // Deleted once control is back in the event loop, so everything needed has to be copied
        // into the result before.
        reply->deleteLater();
        return result;
    }

    HttpReply ticketFor(const QString &key) { return post(QStringLiteral("ticket"), deviceInfo(), key); }

    // Pairs one more device under a PIN issued for it. It returns a value, so it can use EXPECT
    // but not ASSERT: after a failure the caller goes on with empty strings and has to look at
    // them where that matters.
    Identity pairDevice()
    {
        const HttpReply reply = post(QStringLiteral("pair"), pairBody(service.issuePin()));
        EXPECT_EQ(reply.status, 200) << reply.raw.toStdString();
        return Identity{text(reply.body, "device_id"), text(reply.body, "device_key"), text(reply.body, "ticket")};
    }

    // A device socket that said hello and was welcomed.
    void goOnline(RelayClient &client, const Identity &identity)
    {
        ASSERT_TRUE(client.open(service.relaySocketUrl()));
        client.send(hello(identity.ticket));
        ASSERT_FALSE(client.take("welcome").isEmpty());
        // The welcome shows that the device's end is ready; this waits until the service's side
        // reports the device online too, which commands naming the id depend on.
        ASSERT_EQ(service.waitForOnlineDevice(), identity.id);
    }

    // Runs a command and tells whether the service took it.
    bool run(const QString &command) { return service.commandAndWait(command).startsWith(QLatin1String("ok ")); }

    bool printed(const QString &pattern) { return service.waitForLine(QRegularExpression(pattern)).hasMatch(); }

    QNetworkAccessManager network;
    DevService service;
};

// Follows one key through its life: pairing issues it, it buys a second ticket that differs from
// the first, and after "forget" it buys none.
TEST_F(DevServiceTest, PairingIssuesAnIdentityThatTicketsAndForgetAccept)
{
    startService();
    const QString pin = service.issuePin(QStringLiteral("Studio account"));
    ASSERT_FALSE(pin.isEmpty());

    const HttpReply paired = post(QStringLiteral("pair"), pairBody(pin));
    ASSERT_EQ(paired.status, 200) << paired.raw.toStdString();
    const QString key = text(paired.body, "device_key");
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^dv_[a-z0-9_-]{8,40}$")).match(text(paired.body, "device_id")).hasMatch());
    EXPECT_TRUE(key.startsWith(QLatin1String("dvk_")));
    EXPECT_LT(key.size(), 100);
    EXPECT_EQ(text(paired.body, "account_label"), QStringLiteral("Studio account"));
    EXPECT_FALSE(text(paired.body, "ticket").isEmpty());
    EXPECT_EQ(paired.body.value(QLatin1String("ticket_ttl")).toInt(), 1800);

    const HttpReply ticket = ticketFor(key);
    ASSERT_EQ(ticket.status, 200);
    EXPECT_FALSE(text(ticket.body, "ticket").isEmpty());
    EXPECT_NE(text(ticket.body, "ticket"), text(paired.body, "ticket"));
    EXPECT_EQ(text(ticket.body, "account_label"), QStringLiteral("Studio account"));

    // A key that was never issued, though it has the right prefix, gets the same 401 as the
    // forgotten key below.
    EXPECT_EQ(ticketFor(QStringLiteral("dvk_wrong")).status, 401);
    EXPECT_EQ(post(QStringLiteral("forget"), Json(), key).status, 200);
    EXPECT_EQ(ticketFor(key).status, 401);
}

// A restarted service with the same state file still knows the accounts and the devices
// paired with them, so no program is un-paired by a restart; tickets start afresh.
TEST_F(DevServiceTest, AStateFileKeepsAccountsAndDevicesAcrossARestart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString stateFile = folder.filePath(QStringLiteral("state.json"));
    startService({QStringLiteral("--state-file"), stateFile});
    const QString pin = service.issuePin(QStringLiteral("Kept account"));
    const Identity identity = pairDevice();
    // With an empty key the later requests would go out without an Authorization header, and their
    // statuses would say nothing about the state file.
    ASSERT_FALSE(identity.key.isEmpty());
    const Identity forgotten = pairDevice();
    // The second device is paired just to be forgotten, which shows that the file records removals
    // as well as additions.
    ASSERT_EQ(post(QStringLiteral("forget"), Json(), forgotten.key).status, 200);
    service.stop();
    // The mask keeps the read bits of group and others. Mode 0600 gives 0; mode 0640 would leave
    // ReadGroup and fail.
    EXPECT_EQ(QFile::permissions(stateFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    startService({QStringLiteral("--state-file"), stateFile});
    const HttpReply ticket = ticketFor(identity.key);
    EXPECT_EQ(ticket.status, 200);
    EXPECT_EQ(ticketFor(forgotten.key).status, 401);
    EXPECT_EQ(post(QStringLiteral("pair"), pairBody(pin)).status, 200); // the PIN's account is still there
    // The old ticket is not: a restarted relay asks for a new one.
    RelayClient client;
    ASSERT_TRUE(client.open(service.relaySocketUrl()));
    client.send(hello(identity.ticket));
    EXPECT_EQ(client.errorCode(), QStringLiteral("auth"));
}

struct PairCase
{
    const char *name;
    const char *setup; // a command run before the request, or empty
    const char *pin;   // "*": the registered PIN
    int status;        // 0: no answer
    const char *error; // the "error" member expected, or empty
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PairCase. It makes the parameter print as its name and not as raw bytes.
void PrintTo(const PairCase &c, std::ostream *out)
{
    *out << c.name;
}

// Each row gets a fixture and a service of its own, so a forced reply that is not "once" cannot
// reach into the next row.
class PairReplyTest : public DevServiceTest, public ::testing::WithParamInterface<PairCase>
{};

// The replies the program has to tell apart, each one as the service gives it.
TEST_P(PairReplyTest, AnswersAsTold)
{
    const PairCase &c = GetParam();
    startService();
    const QString pin = service.issuePin();
    if (qstrlen(c.setup) != 0) {
        ASSERT_TRUE(run(QString::fromUtf8(c.setup)));
    }
    const QString sent = qstrcmp(c.pin, "*") == 0 ? pin : QString::fromUtf8(c.pin);
    // The short time-out keeps the hanging row brief, as that row waits it out in full before it
    // ends with status 0.
    const HttpReply reply = post(QStringLiteral("pair"), pairBody(sent), QString(), 1500);
    EXPECT_EQ(reply.status, c.status) << reply.raw.toStdString();
    // An answer without a JSON body reads as "", which is what the rows without an error code
    // expect.
    EXPECT_EQ(text(reply.body, "error"), QString::fromUtf8(c.error));
}

// The PINs fail for different reasons: "ABCD234" has seven characters where eight are wanted,
// "abcd2345" has eight in the wrong case, and "ZZZZ2222" is well formed but belongs to no account,
// hence 404 and not 400. The row's name becomes part of the test's name, so it has to be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Replies, PairReplyTest,
    ::testing::Values(PairCase{"Registered", "", "*", 200, ""}, PairCase{"Malformed", "", "ABCD234", 400, "format"},
                      PairCase{"LowerCase", "", "abcd2345", 400, "format"},
                      PairCase{"Unknown", "", "ZZZZ2222", 404, "pin_unknown"},
                      PairCase{"Forced429", "reply pair once 429 {\"error\":\"rate_limited\",\"retry_after\":61}", "*",
                               429, "rate_limited"},
                      PairCase{"Forced503WithoutBody", "reply pair once 503", "*", 503, ""},
                      // Not "once": the network access manager sends a cut request a second time.
                      PairCase{"ForcedClose", "reply pair close", "*", 0, ""},
                      PairCase{"ForcedHang", "reply pair hang", "*", 0, ""}),
    [](const ::testing::TestParamInfo<PairCase> &param) { return std::string(param.param.name); });

TEST_F(DevServiceTest, AccountLimitsAndGuessingAnswerConflictAndTooMany)
{
    startService(
        {QStringLiteral("--max-devices"), QStringLiteral("1"), QStringLiteral("--pair-failures"), QStringLiteral("3")});
    const QString pin = service.issuePin();
    ASSERT_EQ(post(QStringLiteral("pair"), pairBody(pin)).status, 200);
    // The same PIN again: pairing does not use it up, so what stops the second device is the limit
    // of one.
    const HttpReply second = post(QStringLiteral("pair"), pairBody(pin));
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(text(second.body, "error"), QStringLiteral("device_limit"));

    // Each of the three guesses has to get 404, so the 409 above must not count as a failure. If
    // it did, the limit of 3 would be reached after two guesses and the third would answer 429.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(post(QStringLiteral("pair"), pairBody(QStringLiteral("ZZZZ2222"))).status, 404);
    // Even the right PIN waits once the guesses ran out.
    const HttpReply throttled = post(QStringLiteral("pair"), pairBody(pin));
    EXPECT_EQ(throttled.status, 429);
    // A missing member reads as 0 and fails the lower bound, so this also checks that the wait is
    // given at all.
    const int retryAfter = throttled.body.value(QLatin1String("retry_after")).toInt();
    EXPECT_GE(retryAfter, 1);
    EXPECT_LE(retryAfter, 60);
}

// Each body differs from a good one in a single member, so the refusal can be laid to that member.
// The last request has a good body and fails on its path alone.
TEST_F(DevServiceTest, RequestsWithoutSoundDeviceInfoAreRefused)
{
    startService();
    const QString pin = service.issuePin();
    Json windowKind = pairBody(pin);
    windowKind.insert(QStringLiteral("kind"), QStringLiteral("window"));
    EXPECT_EQ(text(post(QStringLiteral("pair"), windowKind).body, "error"), QStringLiteral("device_info"));
    Json longName = pairBody(pin);
    longName.insert(QStringLiteral("name"), QString(41, QLatin1Char('n')));
    EXPECT_EQ(post(QStringLiteral("pair"), longName).status, 400);
    EXPECT_EQ(post(QStringLiteral("elsewhere"), pairBody(pin)).status, 404);
}

// Takes one device through a whole session: ping, start and stop, previews before and during a
// watch, then a reconnect. The steps build on each other, so their order matters.
TEST_F(DevServiceTest, RelaySessionWelcomesPongsPicksAndKeepsWatchedPreviews)
{
    startService();
    const Identity identity = pairDevice();
    RelayClient client;
    goOnline(client, identity);

    client.send(message("ping"));
    EXPECT_FALSE(client.take("pong").isEmpty());
    ASSERT_TRUE(run(QStringLiteral("pongs off")));
    client.send(message("ping"));
    // The printed note shows that the ping has arrived and was held back. Without it, the short
    // wait for no pong could pass merely because the service was slow.
    EXPECT_TRUE(printed(QStringLiteral("^relay note c\\d+ ping left unanswered")));
    EXPECT_TRUE(client.take("pong", 300).isEmpty());

    ASSERT_TRUE(run(QStringLiteral("pick %1 start input-7").arg(identity.id)));
    // Comparing whole objects also catches members that should not be there, which comparing one
    // by one would miss.
    EXPECT_EQ(client.take("start"), message("start", {{QStringLiteral("kind"), QStringLiteral("screen")},
                                                      {QStringLiteral("transport"), QStringLiteral("omt")},
                                                      {QStringLiteral("input"), QStringLiteral("input-7")}}));
    // "*" stands in for the id here; just one device is online to receive it.
    ASSERT_TRUE(run(QStringLiteral("pick * stop")));
    EXPECT_EQ(client.take("stop"), message("stop"));

    // A preview is kept only while the mixer watches.
    QImage picture(320, 180, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before it is encoded.
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG", 70));
    // The same message is sent twice, first unwatched and then watched, so only the watch can
    // explain the different outcome.
    const Json preview = message("preview", {{QStringLiteral("jpeg"), QString::fromLatin1(jpeg.toBase64())}});
    client.send(preview);
    EXPECT_TRUE(printed(QStringLiteral("^relay note c\\d+ a preview nobody asked for")));

    ASSERT_TRUE(run(QStringLiteral("watch %1 on 5 640 360").arg(identity.id)));
    EXPECT_EQ(client.take("watch"), message("watch", {{QStringLiteral("on"), true},
                                                      {QStringLiteral("everyS"), 5},
                                                      {QStringLiteral("w"), 640},
                                                      {QStringLiteral("h"), 360}}));
    client.send(preview);
    // The size printed is the picture's own 320x180, not the 640x360 the watch asked for. The
    // captures are the byte count and the path of the saved file.
    const QRegularExpressionMatch saved = service.waitForLine(
        QRegularExpression(QStringLiteral("^preview saved %1 320x180 (\\d+) bytes (.+)$").arg(identity.id)));
    ASSERT_TRUE(saved.hasMatch());
    EXPECT_EQ(saved.captured(1).toInt(), jpeg.size());
    EXPECT_TRUE(saved.captured(2).startsWith(service.previewDir()));
    QFile file(saved.captured(2));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), jpeg);

    client.send(message("preview", {{QStringLiteral("jpeg"), QStringLiteral("bm90IGEgcGljdHVyZQ==")}}));
    EXPECT_TRUE(printed(QStringLiteral("^relay note c\\d+ preview refused: not a JPEG")));

    // The welcome of the next connection tells the device it is still watched.
    client.send(message("bye"));
    // The offline line is awaited before the next connection opens; otherwise the new socket could
    // arrive as a takeover of one still online.
    client.socket.close();
    EXPECT_TRUE(printed(QStringLiteral("^relay c\\d+ device %1 offline$").arg(identity.id)));
    RelayClient again;
    ASSERT_TRUE(again.open(service.relaySocketUrl()));
    again.send(hello(identity.ticket));
    // The value has to be the boolean true: a missing member is undefined and compares unequal.
    EXPECT_EQ(again.take("welcome").value(QLatin1String("watch")), QJsonValue(true));
}

TEST_F(DevServiceTest, TicketsAreCheckedAtHelloAndWhileOpen)
{
    startService();
    const Identity identity = pairDevice();

    RelayClient stranger;
    ASSERT_TRUE(stranger.open(service.relaySocketUrl()));
    stranger.send(hello(QStringLiteral("tk_forged")));
    EXPECT_EQ(stranger.errorCode(), QStringLiteral("auth"));
    // The close code can be read only once the close has happened, so this is an ASSERT and comes
    // first.
    ASSERT_TRUE(stranger.waitClosed());
    EXPECT_EQ(stranger.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

    RelayClient early;
    ASSERT_TRUE(early.open(service.relaySocketUrl()));
    // Any type but "hello" will do here: a message sent before the hello is answered like a bad
    // ticket.
    early.send(message("state"));
    EXPECT_EQ(early.errorCode(), QStringLiteral("auth"));
    EXPECT_TRUE(early.waitClosed());

    // Short tickets: one that has ended is "expired" at hello, and an open socket lives on
    // past its ticket's end only by renewing it.
    ASSERT_TRUE(run(QStringLiteral("ticket-ttl 1")));
    const QString shortTicket = text(ticketFor(identity.key).body, "ticket");
    RelayClient renewing;
    // The hello has to arrive within the one second this ticket lasts, so nothing slow belongs
    // between getting the ticket and this line.
    goOnline(renewing, Identity{identity.id, identity.key, shortTicket});
    // The longer life is set before the renewal is asked for, as it is meant for the ticket issued
    // next.
    ASSERT_TRUE(run(QStringLiteral("ticket-ttl 60")));
    const HttpReply renewal = ticketFor(identity.key);
    EXPECT_EQ(renewal.body.value(QLatin1String("ticket_ttl")).toInt(), 60);
    renewing.send(message("auth", {{QStringLiteral("ticket"), text(renewal.body, "ticket")}}));
    EXPECT_TRUE(printed(QStringLiteral("^relay note c\\d+ ticket renewed$")));
    // Waits 1.5 s, past the one second of the first ticket, so a socket still open is living on
    // the renewed one. The wait also makes sure that shortTicket has ended when the next client
    // presents it.
    EXPECT_FALSE(renewing.waitClosed(1500));

    RelayClient late;
    ASSERT_TRUE(late.open(service.relaySocketUrl()));
    late.send(hello(shortTicket));
    EXPECT_EQ(late.errorCode(), QStringLiteral("expired"));

    // Ends the session although its renewed ticket has most of its 60 s left.
    ASSERT_TRUE(run(QStringLiteral("expire %1").arg(identity.id)));
    EXPECT_EQ(renewing.errorCode(), QStringLiteral("expired"));
    EXPECT_TRUE(renewing.waitClosed());
}

TEST_F(DevServiceTest, MixerCommandsReachTheDeviceSocket)
{
    startService();
    const Identity identity = pairDevice();
    RelayClient first;
    goOnline(first, identity);

    // A second socket of the same device takes over.
    const Identity renewed{identity.id, identity.key, text(ticketFor(identity.key).body, "ticket")};
    RelayClient second;
    // Returns after the second socket's welcome. The first is told why before it is closed, so its
    // inbox is searched as well as its state.
    goOnline(second, renewed);
    EXPECT_FALSE(first.take("replaced").isEmpty());
    EXPECT_TRUE(first.waitClosed());

    ASSERT_TRUE(run(QStringLiteral("error %1 auth").arg(identity.id)));
    EXPECT_EQ(second.errorCode(), QStringLiteral("auth"));
    // Reaches the same socket as the error above, so an error sent by command does not by itself
    // close the connection.
    ASSERT_TRUE(run(QStringLiteral("replace %1").arg(identity.id)));
    EXPECT_FALSE(second.take("replaced").isEmpty());
    EXPECT_TRUE(second.waitClosed());

    RelayClient dropped;
    goOnline(dropped, renewed);
    ASSERT_TRUE(run(QStringLiteral("drop *")));
    EXPECT_TRUE(dropped.waitClosed());
    // The dropped device is offline, so the command is refused; the exact line is compared because
    // run() would tell just that it failed.
    EXPECT_EQ(service.commandAndWait(QStringLiteral("pick %1 start in").arg(identity.id)),
              QStringLiteral("error pick: device %1 is not online").arg(identity.id));

    // Revoked: the socket is told, the key stops working, and its tickets say so.
    RelayClient revoked;
    goOnline(revoked, renewed);
    ASSERT_TRUE(run(QStringLiteral("revoke %1").arg(identity.id)));
    EXPECT_FALSE(revoked.take("revoked").isEmpty());
    EXPECT_TRUE(revoked.waitClosed());
    EXPECT_EQ(ticketFor(identity.key).status, 401);
    RelayClient stale;
    ASSERT_TRUE(stale.open(service.relaySocketUrl()));
    // A ticket of a revoked device is told apart from a forged one, which gets "auth".
    stale.send(hello(renewed.ticket));
    EXPECT_EQ(stale.errorCode(), QStringLiteral("revoked"));
}

TEST_F(DevServiceTest, PeersAreBounded)
{
    startService();
    const Identity identity = pairDevice();

    RelayClient wrongPath;
    QUrl url = service.relaySocketUrl();
    url.setQuery(QString());
    // Opens the socket directly, because RelayClient::open would report failure or success
    // depending on when the close arrives. Here just the close and its code count.
    wrongPath.socket.open(url);
    EXPECT_TRUE(wrongPath.waitClosed());
    EXPECT_EQ(wrongPath.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

    RelayClient big;
    goOnline(big, identity);
    // 70 * 1024 is 71680 characters, sent as plain text and not JSON, so that the size is what
    // ends the connection.
    big.socket.sendTextMessage(QString(70 * 1024, QLatin1Char('x')));
    EXPECT_TRUE(big.waitClosed());
    EXPECT_EQ(big.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);

    // Sockets count from their first byte: silent ones fill the relay until they go.
    std::vector<std::unique_ptr<QTcpSocket>> silent;
    // These connect over TCP and send no WebSocket handshake. With all 64 held open, the next
    // client is the 65th connection and is refused.
    for (int i = 0; i < 64; ++i) {
        silent.push_back(std::make_unique<QTcpSocket>());
        silent.back()->connectToHost(service.relayUrl().host(), quint16(service.relayUrl().port()));
        ASSERT_TRUE(silent.back()->waitForConnected(5000));
    }
    RelayClient crowded;
    crowded.socket.open(service.relaySocketUrl());
    EXPECT_TRUE(crowded.waitClosed());
    EXPECT_TRUE(printed(QStringLiteral("^relay refused: more than 64 connections$")));
    // Destroying the sockets closes them, which makes room for the device that connects next.
    silent.clear();
    RelayClient room;
    goOnline(room, identity);

    // A request past the bound is cut; the service goes on answering.
    Json huge = deviceInfo();
    huge.insert(QStringLiteral("pad"), QString(200 * 1024, QLatin1Char('p')));
    // Status 0 means the connection was cut without any HTTP answer. The same key works right
    // after, so the cut costs the device nothing.
    EXPECT_EQ(post(QStringLiteral("ticket"), huge, identity.key).status, 0);
    EXPECT_EQ(ticketFor(identity.key).status, 200);
}

TEST_F(DevServiceTest, OutputNeverShowsKeysTicketsOrPins)
{
    startService();
    const QString pin = service.issuePin();
    const HttpReply paired = post(QStringLiteral("pair"), pairBody(pin));
    ASSERT_EQ(paired.status, 200);
    const Identity identity{text(paired.body, "device_id"), text(paired.body, "device_key"),
                            text(paired.body, "ticket")};
    const QString renewed = text(ticketFor(identity.key).body, "ticket");
    RelayClient client;
    goOnline(client, identity);
    client.send(message("auth", {{QStringLiteral("ticket"), renewed}}));
    ASSERT_TRUE(printed(QStringLiteral("ticket renewed")));
    // The command itself carries a secret, so this covers the echo of commands and forced replies
    // as well as the service's own keys.
    ASSERT_TRUE(run(QStringLiteral("reply pair once 200 {\"device_key\":\"dvk_forcedsecret\"}")));
    ASSERT_EQ(post(QStringLiteral("pair"), pairBody(pin)).status, 200);
    ASSERT_TRUE(run(QStringLiteral("devices")));
    // Stopped before the output is read, so lines printed on the way out are searched too.
    service.stop();
    EXPECT_TRUE(service.exitedCleanly()) << service.errorOutput().toStdString();

    const QString everything = service.lines().join(QLatin1Char('\n')) + service.errorOutput();
    EXPECT_TRUE(everything.contains(identity.id)); // ids are not secret; the log is there
    for (const QString &secret : {pin, identity.key, identity.ticket, renewed, QStringLiteral("dvk_forcedsecret")}) {
        // Every string contains the empty one, so an empty secret would be reported as a leak.
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(everything.contains(secret)) << "leaked: " << secret.toStdString();
    }
    // The PIN could also be printed in two groups: ABCD2345 would be looked for as ABCD-2345.
    EXPECT_FALSE(everything.contains(pin.left(4) + QLatin1Char('-') + pin.mid(4)));
}

// Starts the tool without the fixture, as it is expected to give up by itself. One that went on to
// listen would not exit, and waitForFinished would fail after 10 s.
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
