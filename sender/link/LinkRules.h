#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

namespace orva::sender {

// The fixed parts of the account service's device credentials.
inline constexpr char kDeviceIdPrefix[] = "dv_";
inline constexpr char kDeviceKeyPrefix[] = "dvk_";
// A pair reply's key must be shorter than this; a stored key may have exactly this many.
inline constexpr int kDeviceKeyMaxLength = 100;
inline constexpr int kAccountLabelMaxLength = 80;
inline constexpr int kDeviceNameMaxLength = 40;

// The typed PIN as the service expects it (8 characters of "23456789ABCDEFGHJKMNPQRSTUVWXYZ"),
// tolerating spaces, hyphens, lower case and fullwidth forms; empty when it is no PIN.
QString normalizePin(const QString &typed);

// "dv_" followed by 8 to 40 of a-z, 0-9, "_" and "-".
bool isValidDeviceId(const QString &id);
// The key's prefix followed by bearer-token characters only, and a length within the limit
// (exclusive for a pair reply).
bool isAcceptableDeviceKey(const QString &key, bool fromStore);

// The first `length` UTF-16 units, never ending in half a surrogate pair.
QString cutText(const QString &text, int length);
// A peer's short text made safe for one line of a log or a message: cut, and every
// control character replaced by "?".
QString plainText(const QString &text, int length);
// The device name the service and the mixer list: the source name with whitespace
// runs collapsed, trimmed, at most 40 characters.
QString deviceName(const QString &sourceName);

// The relay's device socket: ws for an http or ws relay, wss for an https or wss one; path
// "/ws", query "device=1". Only for a relay address that addressFault() lets through.
QUrl relaySocketUrl(const QUrl &relayUrl);

// The device key and tickets are bearer secrets: they travel only encrypted, or in the clear
// to a service on this very PC, and only in the one protocol each address is for. The
// account address is https (http to this PC); the relay address is https or wss (http or ws
// to this PC). Anything else is refused before a byte is sent.
enum class AddressUse { Account, Relay };
enum class AddressFault {
    None,
    Unusable,     // no host, or not a URL at all
    NotEncrypted, // http or ws to another computer
    WrongScheme,  // a scheme the address is not for (wss:// as the account address, ftp://, ...)
};
AddressFault addressFault(const QUrl &url, AddressUse use);
// Whether the host is this PC: "localhost" or a loopback address.
bool isLoopbackHost(const QString &host);

// An integer member of a peer's JSON object, truncated and bounded; fallback when the
// member is absent or no number.
qint64 integerMember(const QJsonObject &object, const char *name, qint64 fallback);

// Whole minutes, rounded up, of a retry-after in seconds (at least one second).
int retryMinutes(qint64 retryAfterSeconds);

} // namespace orva::sender
