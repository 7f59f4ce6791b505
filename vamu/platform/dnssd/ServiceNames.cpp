/*
 * Builds and parses DNS-SD instance names and words the backend's failure texts.
 * serviceInstanceName and instanceLabelOf share suffixFor, so the suffix put on a name is the one
 * looked for on receipt. The functions keep no state and can run on several threads at once.
 */
#include "vamu/platform/dnssd/ServiceNames.h"

namespace vamu::platform::dnssd {

namespace {

QString suffixFor(const QString &type)
{
    return QLatin1Char('.') + type + QStringLiteral(".local");
}

// A plain ASCII range, so neither the locale nor the bytes of a multi-byte UTF-8 character can
// pass as a digit.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

QString serviceInstanceName(const QString &name, const QString &type)
{
    QString label = name;
    label.remove(QLatin1Char('.'));
    return label + suffixFor(type);
}

QString registrationHostName(const QByteArray &computerName)
{
    const QString host = QString::fromLocal8Bit(computerName);
    return (host.isEmpty() ? QStringLiteral("localhost") : host) + QStringLiteral(".local");
}

QString escapeInstanceLabel(const QString &label)
{
    QString escaped;
    escaped.reserve(label.size());
    for (const QChar c : label) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('.'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QString unescapeInstanceLabel(const QString &label)
{
    const QByteArray in = label.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // The second test keeps the read of in[i + 1] below inside the text.
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        if (i + 3 < in.size() && isDigit(in[i + 1]) && isDigit(in[i + 2]) && isDigit(in[i + 3])) {
            const int value = (in[i + 1] - '0') * 100 + (in[i + 2] - '0') * 10 + (in[i + 3] - '0');
            // "\195\169" gives the bytes C3 A9, which are read as "é" at the end; a value above
            // 255 wraps, so "\256" gives byte 0.
            out += static_cast<char>(value & 0xff);
            i += 3;
        } else {
            out += in[++i];
        }
    }
    return QString::fromUtf8(out);
}

QString instanceLabelOf(const QString &fullName, const QString &type)
{
    const qsizetype at = fullName.lastIndexOf(suffixFor(type));
    // Covers both a missing suffix (-1) and a name that is nothing but the suffix (0).
    if (at <= 0)
        return {};
    return unescapeInstanceLabel(fullName.left(at));
}

QString registerErrorText(quint32 status)
{
    return QStringLiteral("DnsServiceRegister error %1").arg(status);
}

QString registerRefusedText(quint32 status)
{
    return QStringLiteral("DnsServiceRegister failed (%1)").arg(status);
}

QString browseErrorText(quint32 status)
{
    return QStringLiteral("DNS-SD browse error %1").arg(status);
}

QString browseRequestFailedText(quint32 status)
{
    return QStringLiteral("DnsServiceBrowse failed (%1)").arg(status);
}

} // namespace vamu::platform::dnssd
