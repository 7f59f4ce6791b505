#pragma once

#include "sender/ui/StatusTexts.h"

#include <QJsonObject>

namespace orva::sender {

class OrvaLink;
class SenderCore;

// What --status prints of a running program: sending or not, the target, picture size and
// rate, receivers, tally, the account link's state, the DNS-SD outcome and the problem the
// user would be shown first. `link` is null in a run without the account link. Never a key,
// a ticket or a PIN.
QJsonObject statusObject(const SenderCore &core, const OrvaLink *link, const StatusTexts::Problems &problems);

} // namespace orva::sender
