/*
 * Runs the avahi-browse tool through a ConfinedAvahi and turns what it prints into something a
 * test can check. The output is cut down to its resolved lines, and a lookup then searches those
 * for the instance name after escaping it the way the tool does.
 */
#include "tests/dnssd/AvahiBrowse.h"

#include <gtest/gtest.h>

namespace orva::testing {

QStringList avahiBrowseResolved(const ConfinedAvahi &avahi, const QString &serviceType)
{
    const ConfinedAvahi::Result result = avahi.run(
        {QStringLiteral("avahi-browse"), QStringLiteral("-rtp"), serviceType});
    // A failed run is recorded against the test but does not stop it; the lines printed so far are
    // still returned.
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
    // The semicolons on both sides make this a whole-field match, so "PC" does not match a longer
    // name that begins with it.
    const QString field = QLatin1Char(';') + avahiBrowseLabel(instance) + QLatin1Char(';');
    for (const QString &line : avahiBrowseResolved(avahi, serviceType)) {
        if (line.contains(field))
            return true;
    }
    return false;
}

QString avahiBrowseLabel(const QString &instance)
{
    // avahi-browse -p escapes a label byte by byte: letters, digits, "-" and "_" stay, "."
    // and "\\" get a backslash, every other byte (UTF-8 ones too) becomes \ddd in decimal.
    QString label;
    for (const char c : instance.toUtf8()) {
        // Plain char may be signed; UTF-8 bytes above 127 would then turn negative and print
        // wrongly. "PC (Screen 1)" becomes PC\032\040Screen\0321\041.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '_')
            label += QLatin1Char(c);
        else if (byte == '.' || byte == '\\')
            label += QStringLiteral("\\") + QLatin1Char(c);
        else
            label += QStringLiteral("\\%1").arg(unsigned(byte), 3, 10, QLatin1Char('0'));
    }
    return label;
}

} // namespace orva::testing
