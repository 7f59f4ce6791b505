/*
 * Shortens a host name to its upper-case machine part: "studio.local" becomes "STUDIO", ".local"
 * becomes ".LOCAL" and an empty name "ORVA".
 */
#include "vamu/omt/OmtHostName.h"

#include <QSysInfo>

namespace vamu::omt {

QString shortHostNameFrom(const QString &hostName)
{
    QString name = hostName;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    if (name.isEmpty())
        name = QStringLiteral("ORVA");
    return name.toUpper();
}

QString shortHostName()
{
    return shortHostNameFrom(QSysInfo::machineHostName());
}

} // namespace vamu::omt
