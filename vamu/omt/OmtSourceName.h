#pragma once

#include <QString>

namespace vamu::omt {

// A source's display name: "MACHINE (name)", at most 63 UTF-16 units where the name
// can be shortened to fit.
QString omtSourceName(const QString &machine, const QString &name);

// Splits "MACHINE (name)" into its parts. Returns false when the text does not have
// that form; the out parameters are then left unchanged.
bool splitSourceName(const QString &sourceName, QString *machine, QString *name);

} // namespace vamu::omt
