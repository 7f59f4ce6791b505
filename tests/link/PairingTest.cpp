/*
 * Drives a real link object against a test service whose pairing replies can be scripted, and
 * checks the path from a typed PIN through the HTTP reply to the stored identity and the online
 * state. Each test builds its link with makeLink(), acts on it, then compares three views: the
 * link's state and messages, the lines the service printed, and the secret left on disk. A restart
 * is played by building a second link over the same secrets directory and calling start(), which
 * is what loads the identity. Because service output accumulates, tests call skipOutput() before
 * steps whose requests, or lack of them, they want to judge alone.
 */
#include "LinkFixture.h"

#include "vamu/platform/secrets/SecretStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace orva::sender;

namespace {

// Expected from two sources: the link's own check before any request, and the service's 400 reply
// with error "format". The user reads the same text either way.
const QString kPinText = QStringLiteral("기기 PIN은 8자리입니다 (숫자 0·1과 글자 O·I·L은 쓰지 않습니다).");
const QString kUnreachable = QStringLiteral("ORVA 서버에 연결할 수 없습니다. 인터넷 연결을 확인하세요.");

QString serverError(const QString &detail)
{
    // The detail is the body's error code when there is one ("pin_used"), else the HTTP status
    // ("503" for a body that is not JSON), or "answer" for a 200 whose content is refused.
    return QStringLiteral("ORVA 서버 오류 (%1)").arg(detail);
}

QString tooManyTries(int minutes)
{
    // Minutes are the service's retry_after seconds rounded up, with a minimum of one: 0, 60 or a
    // missing value give 1, and 61 gives 2.
    return QStringLiteral("너무 많이 시도했습니다. %1분 뒤에 다시 하세요.").arg(minutes);
}

class PairingTest : public LinkFixture
{};

} // namespace

TEST_F(PairingTest, EveryFailedReplySaysWhyAndLeavesTheLinkUnpaired)
{
    makeLink();
    // 4 + 96 = 100 characters. A key this long is refused when it arrives in a pair reply,
    // although StoredIdentitiesFollowTheRules accepts the same length from the store.
    const QString key100 = QStringLiteral("dvk_") + QString(96, QLatin1Char('k'));
    // The 200 rows matter as much as the error statuses: a successful status with a missing,
    // upper-case or too short device id, or a key without the "dvk_" prefix, must still fail the
    // pairing.
    const struct
    {
        QString reply; // the service's scripted answer to the next pair request
        QString message;
    } cases[] = {
        {QStringLiteral("400 {\"error\":\"format\"}"), kPinText},
        {QStringLiteral("400 {\"error\":\"pin_used\"}"), serverError(QStringLiteral("pin_used"))},
        {QStringLiteral("404 {\"error\":\"not_found\"}"),
         QStringLiteral("이 PIN을 가진 계정이 없습니다. ORVA 설정 › 내 기기의 8자리 기기 PIN을 확인하세요.")},
        {QStringLiteral("409 {}"),
         QStringLiteral("이 계정에 연결된 기기가 너무 많습니다. ORVA 설정 › 내 기기에서 쓰지 않는 기기를 해제하세요.")},
        {QStringLiteral("429 {\"retry_after\":0}"), tooManyTries(1)},
        {QStringLiteral("429 {\"retry_after\":60}"), tooManyTries(1)},
        {QStringLiteral("429 {\"retry_after\":61}"), tooManyTries(2)},
        {QStringLiteral("429 {}"), tooManyTries(1)},
        {QStringLiteral("500"), serverError(QStringLiteral("500"))},
        {QStringLiteral("503 not json"), serverError(QStringLiteral("503"))},
        {QStringLiteral("close"), kUnreachable},
        {QStringLiteral("hang"),
         QStringLiteral("ORVA 서버가 제때 답하지 않았습니다. 잠시 뒤에 다시 하세요.")}, // the request's deadline
        {QStringLiteral("200 {}"), serverError(QStringLiteral("answer"))},
        {QStringLiteral("200 {\"device_id\":\"dv_SHOUTING1\",\"device_key\":\"dvk_abc\"}"),
         serverError(QStringLiteral("answer"))},
        {QStringLiteral("200 {\"device_id\":\"dv_short\",\"device_key\":\"dvk_abc\"}"),
         serverError(QStringLiteral("answer"))},
        {QStringLiteral("200 {\"device_id\":\"dv_abcdefgh\",\"device_key\":\"key_abc\"}"),
         serverError(QStringLiteral("answer"))},
        {QStringLiteral("200 {\"device_id\":\"dv_abcdefgh\",\"device_key\":\"%1\"}").arg(key100),
         serverError(QStringLiteral("answer"))},
    };
    for (const auto &c : cases) {
        // The script has to be in place before pair() sends its request, so a failed command ends
        // the test instead of judging the row against the wrong reply.
        ASSERT_TRUE(service.commandAndWait(QStringLiteral("reply pair ") + c.reply).startsWith(QLatin1String("ok")))
            << c.reply.toStdString();
        // A new spy for each row, so the signal count below starts at zero.
        QSignalSpy changed(link.get(), &OrvaLink::changed);
        // Well formed once case and hyphen are ignored, so it passes the local check and the
        // scripted reply decides the outcome.
        const PairOutcome outcome = pair(QStringLiteral("abcd-2345"));
        EXPECT_TRUE(outcome.finished) << c.reply.toStdString();
        EXPECT_EQ(outcome.answers, 1) << c.reply.toStdString();
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message) << c.reply.toStdString();
        EXPECT_EQ(link->lastError(), c.message);
        EXPECT_EQ(link->state(), OrvaLink::Unpaired);
        EXPECT_FALSE(link->isPaired());
        EXPECT_GE(changed.size(), 2); // into Pairing and out again
        // Scripted without "once", so the normal answers are put back before the next row.
        ASSERT_TRUE(service.commandAndWait(QStringLiteral("reply pair normal")).startsWith(QLatin1String("ok")));
    }
    // Checked after all rows, so it also covers the 200 replies that carried an id and a key:
    // nothing from a refused answer may be written.
    EXPECT_TRUE(storedIdentity().isEmpty());
}

TEST_F(PairingTest, ABadPinFailsAtOnceAndASecondPairWhileWaitingIsIgnored)
{
    makeLink();
    service.skipOutput();
    // In order: eight characters but with a forbidden 0, one too few, one too many, and a long run
    // of blanks.
    for (const QString &pin : {QStringLiteral("ABCD0234"), QStringLiteral("ABCD234"), QStringLiteral("ABCD23456"),
                               QString(49, QLatin1Char(' '))}) {
        // Connected before pair(), because the signal is emitted inside that call and a later spy
        // would miss it.
        QSignalSpy finished(link.get(), &OrvaLink::pairFinished);
        link->pair(pin);
        ASSERT_EQ(finished.size(), 1); // synchronously
        EXPECT_EQ(finished[0][1].toString(), kPinText);
        EXPECT_EQ(link->state(), OrvaLink::Unpaired);
    }
    // Silence can only be shown by watching for a while; a request from any of the four PINs would
    // print a matching line.
    EXPECT_TRUE(service.noLineFor(QRegularExpression(QStringLiteral("^http in")), 300));

    // An unanswered request keeps the link in Pairing long enough for the second pair() to arrive
    // in that state.
    ASSERT_TRUE(service.commandAndWait(QStringLiteral("reply pair once hang")).startsWith(QLatin1String("ok")));
    QSignalSpy finished(link.get(), &OrvaLink::pairFinished);
    link->pair(QStringLiteral("ABCD2345"));
    EXPECT_EQ(link->state(), OrvaLink::Pairing);
    // A different but valid PIN, so it is the running attempt and not the PIN check that makes
    // this call do nothing.
    link->pair(QStringLiteral("ABCD2346"));
    ASSERT_TRUE(waitUntil([&] { return finished.size() > 0; }));
    // The condition never holds, so this just runs out the wait and gives a second pairFinished
    // time to show up before the count is checked.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(finished.size(), 1);
    // The rejected PINs above sent nothing, so the single request belongs to the first valid PIN.
    EXPECT_EQ(service.lines().filter(QRegularExpression(QStringLiteral("^http in .*/api/pairing/pair"))).size(), 1);
}

TEST_F(PairingTest, PairingIsStoredSurvivesARestartAndForgetTellsTheService)
{
    makeLink();
    const QString pin = service.issuePin(QStringLiteral("Studio Kim"));
    // Typed in lower case with a hyphen in the middle.
    const QString typed = pin.left(4).toLower() + QLatin1Char('-') + pin.mid(4).toLower();
    QSignalSpy changed(link.get(), &OrvaLink::changed);
    const PairOutcome outcome = pair(typed);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.isEmpty());
    EXPECT_EQ(link->accountLabel(), QStringLiteral("Studio Kim"));
    const QString id = service.waitForOnlineDevice();
    // The service may see the device before the link has handled the reply, so both sides are
    // awaited before they are compared.
    ASSERT_TRUE(waitForState(OrvaLink::Online));
    EXPECT_EQ(id, link->deviceId());
    // The request said who this PC is, without a bearer.
    const QStringList requests = service.lines().filter(
        QRegularExpression(QStringLiteral("^http in r\\d+ POST /api/pairing/pair bearer=no ")));
    // Must hold before first() below, which needs a non-empty list.
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject info = messageOf(requests.first());
    EXPECT_EQ(info.value(QStringLiteral("platform")).toString(), QStringLiteral("linux"));
    EXPECT_EQ(info.value(QStringLiteral("name")).toString(), QStringLiteral("Link Test"));
    EXPECT_EQ(info.value(QStringLiteral("kind")).toString(), QStringLiteral("screen"));
    EXPECT_EQ(info.value(QStringLiteral("app")).toString(), QStringLiteral("ORVA Riradi Dezuro"));
    EXPECT_EQ(info.value(QStringLiteral("app_version")).toString(), QStringLiteral("0.2.0"));

    const QJsonObject identity = QJsonDocument::fromJson(storedIdentity()).object();
    EXPECT_EQ(identity.value(QStringLiteral("v")).toInt(), 1);
    EXPECT_EQ(identity.value(QStringLiteral("device_id")).toString(), id);
    EXPECT_TRUE(identity.value(QStringLiteral("device_key")).toString().startsWith(QLatin1String("dvk_")));
    EXPECT_EQ(identity.value(QStringLiteral("account_label")).toString(), QStringLiteral("Studio Kim"));
    // Kept in a local because forget() removes the stored copy, and the search at the end of the
    // test still needs the value.
    const QString key = identity.value(QStringLiteral("device_key")).toString();

    // A restart: the new link comes back online with the stored identity.
    makeLink(nullptr, config());
    EXPECT_EQ(link->state(), OrvaLink::Unpaired); // the constructor touches nothing
    // Drops the first link's output, so the wait below is about the restarted link.
    service.skipOutput();
    link->start();
    EXPECT_EQ(service.waitForOnlineDevice(), id);
    ASSERT_TRUE(waitForState(OrvaLink::Online));
    EXPECT_EQ(link->accountLabel(), QStringLiteral("Studio Kim"));

    // Forget: the service hears it with the old key, the identity is gone.
    link->forget();
    // Read straight after forget() with no wait: the link turns unpaired locally and does not hold
    // that back for the service's answer.
    EXPECT_EQ(link->state(), OrvaLink::Unpaired);
    EXPECT_FALSE(link->isPaired());
    EXPECT_FALSE(serviceLine(QStringLiteral("^device %1 forgotten$").arg(id)).isEmpty());
    EXPECT_TRUE(storedIdentity().isEmpty());
    EXPECT_FALSE(QFile::exists(secretsDir() + QStringLiteral("/orva-device.dpapi")));
    QSignalSpy quiet(link.get(), &OrvaLink::changed);
    link->forget(); // unpaired: nothing
    EXPECT_EQ(quiet.size(), 0);
    // A second restart shows that the forgotten identity does not come back from disk.
    makeLink(nullptr, config());
    link->start();
    EXPECT_EQ(link->state(), OrvaLink::Unpaired);

    // Nothing secret reached a trace or the log.
    for (const QString &line : traces + logLines) {
        EXPECT_FALSE(line.contains(key)) << line.toStdString();
        // Case is ignored because the PIN was typed in lower case but issued in another form.
        EXPECT_FALSE(line.contains(pin, Qt::CaseInsensitive)) << line.toStdString();
    }
}

TEST_F(PairingTest, PairingAgainForgetsTheOldDeviceFirst)
{
    makeLink();
    const QString first = pairAndGoOnline();
    const QString pin = service.issuePin();
    // The first pairing already printed a pair request; without this skip it could satisfy the
    // check below.
    service.skipOutput();
    const PairOutcome outcome = pair(pin);
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    // Forgetting is authorised with a bearer, while the pair request that follows carries none,
    // since the new device has no key yet.
    EXPECT_FALSE(serviceLine(QStringLiteral("^http in r\\d+ POST /api/pairing/forget bearer=yes")).isEmpty());
    EXPECT_FALSE(serviceLine(QStringLiteral("^http in r\\d+ POST /api/pairing/pair bearer=no")).isEmpty());
    EXPECT_NE(link->deviceId(), first);
}

TEST_F(PairingTest, StoredIdentitiesFollowTheRules)
{
    makeLink();
    // Each %1 becomes 96 characters, so "dvk_%1" is exactly 100 long and "dvk_%1x" is 101 and
    // refused. The version and the account label may be absent; the id's length and the key's
    // prefix may not be wrong.
    const struct
    {
        const char *identity;
        bool accepted;
    } cases[] = {
        {R"({"v":1,"device_id":"dv_abcdefgh","device_key":"dvk_%1","account_label":"A"})", true},
        {R"({"device_id":"dv_abcdefgh","device_key":"dvk_%1"})", true},
        {R"({"device_id":"dv_abc","device_key":"dvk_%1"})", false},
        {R"({"device_id":"dv_abcdefgh","device_key":"key_%1"})", false},
        {R"({"device_id":"dv_abcdefgh","device_key":"dvk_%1x"})", false},
        {R"(not json)", false},
    };
    for (const auto &c : cases) {
        // 96 + 4 = exactly 100 characters: accepted from the store.
        const QByteArray text = QString::fromLatin1(c.identity).arg(QString(96, QLatin1Char('k'))).toUtf8();
        // Written directly to the store under the name the link reads, bypassing pairing and its
        // stricter checks on a reply.
        ASSERT_TRUE(vamu::platform::writeSecret(secretsDir(), QStringLiteral("orva-device"), text));
        makeLink(nullptr, config());
        link->start();
        EXPECT_EQ(link->isPaired(), c.accepted) << c.identity;
        // Checked before events are processed again, so an accepted identity is seen in Connecting
        // and has not yet moved on.
        EXPECT_EQ(link->state(), c.accepted ? OrvaLink::Connecting : OrvaLink::Unpaired) << c.identity;
        link->shutdown();
        // A refused identity is left where it is.
        EXPECT_FALSE(storedIdentity().isEmpty());
    }
}

TEST_F(PairingTest, PlainHttpToAnotherHostIsRefusedAndNothingIsSent)
{
    // Also the account service's own port under a scheme that is not the account's.
    for (const QString &address : {QStringLiteral("http://192.0.2.1:%1"), QStringLiteral("wss://127.0.0.1:%1"),
                                   QStringLiteral("ws://localhost:%1")}) {
        OrvaLink::Config unsafe = config();
        // The port is the service's real one, so for the two loopback addresses a request that did
        // go out would reach the service and be noticed.
        unsafe.accountUrl = QUrl(address.arg(service.accountUrl().port()));
        makeLink(unsafe);
        service.skipOutput();
        const PairOutcome outcome = pair(QStringLiteral("ABCD2345"));
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.message.contains(address.section(QLatin1Char(':'), 0, 1))) << outcome.message.toStdString();
        EXPECT_EQ(link->state(), OrvaLink::Unpaired);
        EXPECT_TRUE(service.noLineFor(QRegularExpression(QStringLiteral("^http in")), 300)) << address.toStdString();
    }

    // A stored pairing with a relay that is neither encrypted nor local is not used.
    makeLink();
    // Pairs with the working configuration first, so an identity is stored and only the relay
    // address differs in the next link.
    pairAndGoOnline();
    OrvaLink::Config unsafeRelay = config();
    unsafeRelay.relayUrl = QUrl(QStringLiteral("http://192.0.2.1:%1").arg(service.relayUrl().port()));
    link->shutdown();
    makeLink(nullptr, unsafeRelay);
    service.skipOutput();
    link->start();
    EXPECT_TRUE(link->lastError().contains(QStringLiteral("http://192.0.2.1"))) << link->lastError().toStdString();
    // Offline rather than Unpaired: the identity is still valid, only the configured relay is
    // refused.
    EXPECT_EQ(link->state(), OrvaLink::Offline);
    // Covers both kinds of traffic, so not even a ticket request to the account service may go
    // out.
    EXPECT_TRUE(service.noLineFor(QRegularExpression(QStringLiteral("^http in|^relay c\\d+ open")), 500))
        << service.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PairingTest, TheKeyAndTicketsNeverReachATraceOrTheLog)
{
    // A pairing with credentials the test knows: the relay refuses the ticket, the
    // account service refuses the key, and the link still shows neither.
    const QString key = QStringLiteral("dvk_KNOWNKEYknownkey0123456789");
    const QString ticket = QStringLiteral("tk_KNOWNTICKETknownticket0123");
    makeLink();
    // The credentials are made up by the script, so the service does not recognise them later;
    // that is what leads to the refusals below.
    ASSERT_TRUE(service
                    .commandAndWait(
                        QStringLiteral("reply pair once 200 {\"device_id\":\"dv_knowndevice01\",\"device_key\":\"%1\","
                                       "\"ticket\":\"%2\",\"ticket_ttl\":1800}")
                            .arg(key, ticket))
                    .startsWith(QLatin1String("ok")));
    const PairOutcome outcome = pair(QStringLiteral("WXYZ2345"));
    ASSERT_TRUE(outcome.ok) << outcome.message.toStdString();
    // hello with the known ticket → "auth" error, then a ticket request with the known key → 401.
    ASSERT_TRUE(waitForState(OrvaLink::Revoked, 10000)) << service.lines().join(QLatin1Char('\n')).toStdString();
    // This and the next check prove that the ticket and the key were really put to use; otherwise
    // the search below could pass simply because neither was ever sent.
    EXPECT_FALSE(traces.filter(QStringLiteral("\"t\":\"hello\"")).isEmpty());
    EXPECT_FALSE(
        service.lines().filter(QRegularExpression(QStringLiteral("/api/pairing/ticket bearer=yes"))).isEmpty());
    for (const QString &line : traces + logLines) {
        // The marker occurs in the key in both cases, so ignoring case also catches a trace that
        // shows only one part of it.
        EXPECT_FALSE(line.contains(QStringLiteral("KNOWNKEY"), Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("KNOWNTICKET"), Qt::CaseInsensitive)) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("WXYZ2345"))) << line.toStdString();
    }
}
