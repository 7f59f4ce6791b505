/*
 * Builds message texts from Avahi error codes and parses the code back out of a register message,
 * so both directions depend on the same prefix and the space after the number.
 */
#include "vamu/platform/dnssd/AvahiErrors.h"

#include <avahi-common/error.h>

namespace vamu::platform::dnssd {

namespace {

const QString kRegisterErrorPrefix = QStringLiteral("DNS-SD register error ");

} // namespace

QString registerErrorText(int code)
{
    return kRegisterErrorPrefix + QStringLiteral("%1 (%2)").arg(code).arg(QString::fromUtf8(avahi_strerror(code)));
}

QString browseErrorText(int code)
{
    return QStringLiteral("DNS-SD browse error %1 (%2)").arg(code).arg(QString::fromUtf8(avahi_strerror(code)));
}

bool isNoDaemonRegisterError(const QString &message)
{
    if (!message.startsWith(kRegisterErrorPrefix))
        return false;
    const QString rest = message.mid(kRegisterErrorPrefix.size());
    bool ok = false;
    // "-26 (text)" gives "-26"; without a space, indexOf returns -1 and left keeps everything.
    const int code = rest.left(rest.indexOf(QLatin1Char(' '))).toInt(&ok);
    return ok && (code == AVAHI_ERR_NO_DAEMON || code == AVAHI_ERR_DISCONNECTED || code == AVAHI_ERR_DBUS_ERROR);
}

int daemonError(int clientError)
{
    // A 0 passed on would be worded as Avahi's success text.
    return clientError != 0 ? clientError : AVAHI_ERR_NO_DAEMON;
}

} // namespace vamu::platform::dnssd
