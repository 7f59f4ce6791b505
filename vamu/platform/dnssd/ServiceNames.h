#pragma once

#include <QByteArray>
#include <QString>

namespace vamu::platform::dnssd {

// Names and texts of DNS-SD as the DNS service API of Windows takes and gives them; plain
// text work, so that it is the same wherever it is checked.

// The full instance name to publish: the name with every "." removed (a dot would split the
// label), then "." + type + ".local". "A.B (x)" and "_omt._tcp" give "AB (x)._omt._tcp.local".
QString serviceInstanceName(const QString &name, const QString &type);

// The host a registration names: the computer's name (COMPUTERNAME, in the local 8-bit code
// page) + ".local", or "localhost.local" when it has none.
QString registrationHostName(const QByteArray &computerName);

// A label in DNS presentation form: every backslash doubled, every "." after a backslash.
QString escapeInstanceLabel(const QString &label);
// The reverse, on the UTF-8 bytes: "\DDD" (three decimal digits) is that byte, "\c" is c, a
// backslash at the very end stays; the result is read as UTF-8.
QString unescapeInstanceLabel(const QString &label);
// The instance label of a full name as received ("My\.Source._omt._tcp.local" gives
// "My.Source"): the text before the last "." + type + ".local", unescaped; empty when that
// suffix is not there after at least one character.
QString instanceLabelOf(const QString &fullName, const QString &type);

// The failure texts of the backend, with the system's status code in decimal.
QString registerErrorText(quint32 status);       // the system reported a failed registration
QString registerRefusedText(quint32 status);     // the register request was not accepted
QString browseErrorText(quint32 status);         // a running browse failed
QString browseRequestFailedText(quint32 status); // the browse request was not accepted

} // namespace vamu::platform::dnssd
