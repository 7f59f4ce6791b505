#include "tests/dnssd/AvahiBrowse.h"

#include <gtest/gtest.h>

namespace orva::testing {

QStringList avahiBrowseResolved(const ConfinedAvahi &avahi, const QString &serviceType)
{
    const ConfinedAvahi::Result result =
        avahi.run({QStringLiteral("avahi-browse"), QStringLiteral("-rtp"), serviceType});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    QStringList lines;
    for (const QString &line : QString::fromUtf8(result.output).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("=;")))
            lines.append(line);
    }
    return lines;
}

bool avahiBrowseShows(const ConfinedAvahi &avahi, const QString &serviceType, const QString &instance)
{
    const QString field = QLatin1Char(';') + avahiBrowseLabel(instance) + QLatin1Char(';');
    for (const QString &line : avahiBrowseResolved(avahi, serviceType)) {
        if (line.contains(field))
            return true;
    }
    return false;
}

QString avahiBrowseLabel(const QString &instance)
{
    QString label;
    for (const QChar c : instance) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('(') || c == QLatin1Char(')'))
            label += QStringLiteral("\\%1").arg(c.unicode(), 3, 10, QLatin1Char('0'));
        else
            label += c;
    }
    return label;
}

} // namespace orva::testing
