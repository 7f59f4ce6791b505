/*
 * Checks and converts the values that cross the link: typed PINs, device ids and keys, display
 * texts, addresses and numbers from a peer. The functions keep no state between calls apart from
 * the compiled patterns, and they report bad input through an empty result, false, a fault or a
 * fallback.
 */
#include "sender/link/LinkRules.h"

#include <QHostAddress>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace orva::sender {

namespace {
constexpr int kPinLength = 8;
constexpr int kPinMaxInput = 48;
constexpr char16_t kPinAlphabet[] = u"23456789ABCDEFGHJKMNPQRSTUVWXYZ";
} // namespace

QString normalizePin(const QString &typed)
{
    if (typed.size() > kPinMaxInput)
        return {};
    QString pin;
    for (QChar c : typed) {
        char16_t unit = c.unicode();
        // Separators are skipped wherever they stand, the no-break and the ideographic space
        // included.
        if (unit == u'\t' || unit == u' ' || unit == u'-' || unit == 0x00A0 || unit == 0x3000)
            continue;
        // Fullwidth forms lie at a fixed distance from ASCII: 0xFF21 becomes 0x41, "A". This comes
        // before the case step so that a fullwidth small letter is raised too.
        if (unit >= 0xFF01 && unit <= 0xFF5E)
            unit = static_cast<char16_t>(unit - 0xFF01 + 0x21);
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - u'a' + u'A');
        // The view ends before the array's terminator, so a NUL in the input is refused like any
        // other foreign character.
        if (std::u16string_view(kPinAlphabet).find(unit) == std::u16string_view::npos)
            return {};
        pin.append(QChar(unit));
    }
    return pin.size() == kPinLength ? pin : QString();
}

bool isValidDeviceId(const QString &id)
{
    // Anchored as a whole: "$" alone would also accept a trailing line feed.
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(
        QStringLiteral("%1[a-z0-9_-]{8,40}").arg(QRegularExpression::escape(QLatin1String(kDeviceIdPrefix)))));
    return rule.match(id).hasMatch();
}

bool isAcceptableDeviceKey(const QString &key, bool fromStore)
{
    // The key goes into an Authorization header as a bearer token: only the token
    // characters, so no line break or other byte can add a header of its own.
    static const QRegularExpression rule(QRegularExpression::anchoredPattern(
        QStringLiteral("%1[A-Za-z0-9._~+/-]+=*").arg(QRegularExpression::escape(QLatin1String(kDeviceKeyPrefix)))));
    if (!rule.match(key).hasMatch())
        return false;
    // A key of exactly 100 characters passes from the store but not from a pair reply.
    return fromStore ? key.size() <= kDeviceKeyMaxLength : key.size() < kDeviceKeyMaxLength;
}

QString cutText(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    QString cut = text.left(length);
    // A cut between the two halves of a pair drops the first half as well, so the result may be
    // one unit shorter than length.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

QString plainText(const QString &text, int length)
{
    QString plain = cutText(text, length);
    for (QChar &c : plain) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return plain;
}

QString deviceName(const QString &sourceName)
{
    // Whitespace is collapsed before the cut, so that runs of spaces do not use up the 40
    // characters.
    return cutText(sourceName.simplified(), kDeviceNameMaxLength);
}

QUrl relaySocketUrl(const QUrl &relayUrl)
{
    QUrl url = relayUrl;
    const bool plain = relayUrl.scheme() == QLatin1String("http") || relayUrl.scheme() == QLatin1String("ws");
    url.setScheme(plain ? QStringLiteral("ws") : QStringLiteral("wss"));
    url.setPath(QStringLiteral("/ws"));
    url.setQuery(QStringLiteral("device=1"));
    url.setFragment(QString());
    return url;
}

bool isLoopbackHost(const QString &host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || (!address.isNull() && address.isLoopback());
}

AddressFault addressFault(const QUrl &url, AddressUse use)
{
    if (!url.isValid() || url.host().isEmpty())
        return AddressFault::Unusable;
    const QString scheme = url.scheme();
    const bool encrypted = scheme == QLatin1String("https")
                           || (use == AddressUse::Relay && scheme == QLatin1String("wss"));
    const bool plain = scheme == QLatin1String("http") || (use == AddressUse::Relay && scheme == QLatin1String("ws"));
    if (encrypted)
        return AddressFault::None;
    if (plain)
        return isLoopbackHost(url.host()) ? AddressFault::None : AddressFault::NotEncrypted;
    return AddressFault::WrongScheme;
}

qint64 integerMember(const QJsonObject &object, const char *name, qint64 fallback)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // A peer's number may be anything a double holds; only a sane range is converted.
    if (!std::isfinite(number))
        return fallback;
    // Converting a double outside the qint64 range is undefined, hence the clamp first: 1e300
    // gives 10^15, and 2.9 gives 2.
    return static_cast<qint64>(std::clamp(number, -1e15, 1e15));
}

int retryMinutes(qint64 retryAfterSeconds)
{
    // 0 counts as 1 second and gives 1 minute, 61 gives (61 + 59) / 60 = 2; the upper bound keeps
    // the result within int.
    const qint64 seconds = std::clamp<qint64>(retryAfterSeconds, 1, 1000000000);
    return static_cast<int>((seconds + 59) / 60);
}

} // namespace orva::sender
