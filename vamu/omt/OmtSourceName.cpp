/*
 * Builds and takes apart display names made of a machine part and a name in parentheses.
 */
#include "vamu/omt/OmtSourceName.h"

namespace vamu::omt {

namespace {
constexpr qsizetype kMaxSourceNameLength = 63;
}

QString omtSourceName(const QString &machine, const QString &name)
{
    QString trimmed = name.trimmed();
    QString full = machine + QStringLiteral(" (") + trimmed + QLatin1Char(')');
    const qsizetype excess = full.size() - kMaxSourceNameLength;
    // Only the name is cut: a 6-unit machine and a 60-unit name make 69, so the name loses 6.
    if (excess > 0 && excess < trimmed.size()) {
        trimmed = trimmed.left(trimmed.size() - excess).trimmed();
        full = machine + QStringLiteral(" (") + trimmed + QLatin1Char(')');
    }
    return full;
}

bool splitSourceName(const QString &sourceName, QString *machine, QString *name)
{
    // Splitting at the first parenthesis keeps later ones: "PC (Cam (2))" gives "PC" and "Cam
    // (2)".
    const qsizetype open = sourceName.indexOf(QLatin1Char('('));
    if (open <= 0 || !sourceName.contains(QLatin1Char(')')))
        return false;
    QString rest = sourceName.mid(open + 1);
    if (rest.endsWith(QLatin1Char(')')))
        rest.chop(1);
    if (machine)
        *machine = sourceName.left(open).trimmed();
    if (name)
        *name = rest;
    return true;
}

} // namespace vamu::omt
