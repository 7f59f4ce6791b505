/*
 * Calls the link's rule functions directly and compares their results with fixed expectations:
 * typed PINs, device ids, keys and names, account and relay addresses, and numbers from JSON or
 * retry waits. Larger sets of inputs are tables walked by a loop, and the failure text prints the
 * input that broke the rule. No link, core or network is made and no state is shared, so the tests
 * can run in any order.
 */
#include "sender/link/LinkRules.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace orva::sender;

TEST(LinkRulesTest, PinNormalisation)
{
    // Spaces and hyphens go, letters become upper case and full-width characters fold to ASCII;
    // exactly eight characters must then remain. The raw text has a length limit too: 2 + 40 + 6 =
    // 48 units still pass, while 2 + 46 + 6 = 54 are refused although the same eight characters
    // would remain.
    const struct
    {
        QString typed;
        QString pin; // empty: refused
    } cases[] = {
        {QStringLiteral("ABCD2345"), QStringLiteral("ABCD2345")},
        {QStringLiteral("abcd-2345"), QStringLiteral("ABCD2345")},
        {QStringLiteral(" abcd 2345\t"), QStringLiteral("ABCD2345")},
        {QString::fromUtf16(u"ａｂｃｄ\u3000２３４５"), QStringLiteral("ABCD2345")},
        {QString::fromUtf16(u"ABCD\u00A02345"), QStringLiteral("ABCD2345")},
        {QStringLiteral("ABCD0345"), QString()},  // 0
        {QStringLiteral("ABCD1345"), QString()},  // 1
        {QStringLiteral("ABCDO345"), QString()},  // O
        {QStringLiteral("ABCDI345"), QString()},  // I
        {QStringLiteral("abcdl345"), QString()},  // l → L
        {QStringLiteral("ABCD234"), QString()},   // 7
        {QStringLiteral("ABCD23456"), QString()}, // 9
        {QString::fromUtf16(u"ABCD234é"), QString()},
        {QString::fromUtf16(u"ABCD2345\u00DF"), QString()},
        {QString(49, QLatin1Char(' ')), QString()},
        {QStringLiteral("AB") + QString(46, QLatin1Char(' ')) + QStringLiteral("CD2345"), QString()}, // 54 units
        {QStringLiteral("AB") + QString(40, QLatin1Char(' ')) + QStringLiteral("CD2345"), QStringLiteral("ABCD2345")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizePin(c.typed), c.pin) << c.typed.toStdString();
}

TEST(LinkRulesTest, IdentityRules)
{
    // After "dv_" come 8 to 40 characters; this id has exactly 8 and the next one exactly 40.
    EXPECT_TRUE(isValidDeviceId(QStringLiteral("dv_abcdefgh")));
    EXPECT_TRUE(isValidDeviceId(QStringLiteral("dv_") + QString(40, QLatin1Char('a'))));
    EXPECT_TRUE(isValidDeviceId(QStringLiteral("dv_a-b_c0123")));
    // Just outside the limits are 7 and 41 characters. The id with a final newline matters because
    // "$" in a regular expression also matches before one, so a pattern anchored that way would
    // let it through.
    for (const QString &id :
         {QStringLiteral("dv_abcdefg"), QStringLiteral("dv_") + QString(41, QLatin1Char('a')),
          QStringLiteral("dv_ABCDEFGH"), QStringLiteral("xx_abcdefgh"), QStringLiteral(" dv_abcdefgh"),
          QStringLiteral("dv_abcdefgh\n"), QStringLiteral("dv_abcd.efgh"), QString()})
        EXPECT_FALSE(isValidDeviceId(id)) << id.toStdString();

    // The limit counts the prefix: 4 + 95 = 99 characters pass with false, 100 need true, and 101
    // fail even then.
    const QString key99 = QStringLiteral("dvk_") + QString(95, QLatin1Char('k'));
    const QString key100 = key99 + QLatin1Char('k');
    EXPECT_TRUE(isAcceptableDeviceKey(key99, false));
    EXPECT_FALSE(isAcceptableDeviceKey(key100, false));
    EXPECT_TRUE(isAcceptableDeviceKey(key100, true));
    EXPECT_FALSE(isAcceptableDeviceKey(key100 + QLatin1Char('k'), true));
    EXPECT_FALSE(isAcceptableDeviceKey(QStringLiteral("dv_key"), true));
    EXPECT_TRUE(isAcceptableDeviceKey(QStringLiteral("dvk_aZ09-_.~+/=="), false));
    // Tried with the longer limit, so what refuses these keys is their content and not their size.
    // A line break inside a header value would end that header early.
    for (const QString &key : {QStringLiteral("dvk_abc\r\nX-Injected: 1"), QStringLiteral("dvk_abc\n"),
                               QStringLiteral("dvk_a b"), QStringLiteral("dvk_"), QStringLiteral("dvk_\u00e9")})
        EXPECT_FALSE(isAcceptableDeviceKey(key, true)) << key.toStdString();

    // Runs of white space become one space and the ends are trimmed before the limit of 40
    // applies.
    EXPECT_EQ(deviceName(QStringLiteral("  studio \t  left\n cam ")), QStringLiteral("studio left cam"));
    EXPECT_EQ(deviceName(QString(50, QLatin1Char('n'))).size(), 40);
    // Control characters turn into "?" one for one, so the newline and the escape character stay
    // visible as two marks.
    EXPECT_EQ(plainText(QStringLiteral("bad\ncode\x1b[1m"), 40), QStringLiteral("bad?code?[1m"));
    EXPECT_EQ(plainText(QString(50, QLatin1Char('c')), 40).size(), 40);
    // A cut never leaves half of a surrogate pair.
    EXPECT_EQ(deviceName(QString(39, QLatin1Char('n')) + QString::fromUtf16(u"\U0001F600")).size(), 39);
}

TEST(LinkRulesTest, AddressesThatMayCarryTheKey)
{
    // Path, query and fragment of the configured address are replaced, while host and port are
    // kept.
    EXPECT_EQ(relaySocketUrl(QUrl(QStringLiteral("http://127.0.0.1:8080/x?y=1#f"))),
              QUrl(QStringLiteral("ws://127.0.0.1:8080/ws?device=1")));
    // A ws relay stays ws: a TLS handshake to a plain port would hang silently.
    EXPECT_EQ(relaySocketUrl(QUrl(QStringLiteral("ws://127.0.0.1:8080"))),
              QUrl(QStringLiteral("ws://127.0.0.1:8080/ws?device=1")));
    EXPECT_EQ(relaySocketUrl(QUrl(QStringLiteral("https://relay.example/"))),
              QUrl(QStringLiteral("wss://relay.example/ws?device=1")));

    using enum AddressFault;
    const struct
    {
        const char *url;
        AddressFault account;
        AddressFault relay;
    } cases[] = {
        {"https://account.example", None, None},
        {"wss://relay.example/ws", WrongScheme, None},
        {"http://127.0.0.1:1234", None, None},
        {"http://[::1]:80", None, None},
        {"ws://localhost:9/ws", WrongScheme, None},
        {"http://LocalHost:9", None, None},
        {"http://127.8.9.10", None, None},
        {"http://account.example", NotEncrypted, NotEncrypted},
        {"ws://192.168.1.2/ws", WrongScheme, NotEncrypted},
        {"http://10.0.0.1", NotEncrypted, NotEncrypted},
        {"http://127.0.0.1.example.com", NotEncrypted, NotEncrypted},
        {"ftp://127.0.0.1", WrongScheme, WrongScheme},
        {"wss://127.0.0.1:443", WrongScheme, None},
        {"file:///etc/passwd", Unusable, Unusable},
        {"not a url", Unusable, Unusable},
        {"", Unusable, Unusable},
    };
    for (const auto &c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        EXPECT_EQ(addressFault(url, AddressUse::Account), c.account) << c.url;
        EXPECT_EQ(addressFault(url, AddressUse::Relay), c.relay) << c.url;
    }
}

TEST(LinkRulesTest, NumbersFromPeers)
{
    // A number inside a string counts as absent and gives the fallback 7. 1e300 is held at 1e15,
    // because converting a double beyond the range of qint64 is undefined. Fractions are cut, so
    // 2.9 gives 2.
    const QJsonObject object = QJsonDocument::fromJson(R"({"a":61,"b":"61","c":1e300,"d":-5,"e":2.9})").object();
    EXPECT_EQ(integerMember(object, "a", 7), 61);
    EXPECT_EQ(integerMember(object, "b", 7), 7);
    EXPECT_EQ(integerMember(object, "missing", 7), 7);
    EXPECT_EQ(integerMember(object, "c", 7), qint64(1e15));
    EXPECT_EQ(integerMember(object, "d", 7), -5);
    EXPECT_EQ(integerMember(object, "e", 7), 2);

    // Seconds round up to whole minutes with a minimum of one: 61 gives 2, while 0 and -3 give 1.
    const struct
    {
        qint64 seconds;
        int minutes;
    } retries[] = {{0, 1}, {1, 1}, {60, 1}, {61, 2}, {-3, 1}, {3600, 60}};
    for (const auto &r : retries)
        EXPECT_EQ(retryMinutes(r.seconds), r.minutes) << r.seconds;
}
