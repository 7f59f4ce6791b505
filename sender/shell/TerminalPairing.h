#pragma once

#include "sender/link/OrvaLink.h"

#include <QString>

namespace orva::sender {

class SenderCore;

// --pair and --unpair: what the window's link panel does, without the window. The outcome is
// one line for the user; the PIN appears in neither it nor the log.
struct TerminalOutcome
{
    bool ok = false;
    QString line;
    bool changed = false; // the stored pairing is another now
};

// Pairs with the account service by device PIN (the link's own PIN rules and texts) and
// stores the pairing. `core` gives the name the device is listed under.
TerminalOutcome pairFromTerminal(SenderCore &core, const OrvaLink::Config &config, const QString &pin);

// Forgets the stored pairing here and, when the service can be reached, there too.
TerminalOutcome unpairFromTerminal(SenderCore &core, const OrvaLink::Config &config);

} // namespace orva::sender
