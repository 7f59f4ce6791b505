#pragma once

#include "tests/common/ConfinedAvahi.h"

#include <QString>
#include <QStringList>

namespace orva::testing {

// The resolved lines ("=;...") that `avahi-browse -rtp TYPE` prints.
QStringList avahiBrowseResolved(const ConfinedAvahi &avahi, const QString &serviceType);

// Whether avahi-browse lists the instance (its name as given, not escaped).
bool avahiBrowseShows(const ConfinedAvahi &avahi, const QString &serviceType, const QString &instance);

// An instance name the way avahi-browse -p prints it (most punctuation and every non-ASCII
// byte as \ddd).
QString avahiBrowseLabel(const QString &instance);

} // namespace orva::testing
