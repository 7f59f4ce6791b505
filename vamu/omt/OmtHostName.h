#pragma once

#include <QString>

namespace vamu::omt {

// The machine part of a source name: the host name up to its first dot (a leading dot
// is kept), upper-cased, or "ORVA" when there is none.
QString shortHostNameFrom(const QString &hostName);

// shortHostNameFrom() applied to this machine's host name.
QString shortHostName();

} // namespace vamu::omt
