#pragma once

#include "sender/capture/CaptureTypes.h"
#include "sender/core/SenderSettings.h"
#include "sender/ui/TargetComboBox.h"

#include <QString>

#include <optional>

class QCommandLineParser;

namespace orva::sender {

// The choices --target, --name, --fps, --sound/--no-sound and --resolution make for one
// run. Unless they are saved, the store keeps what it held: each is put back before the
// settings are written, as long as the run still uses the value the command line gave.
struct RunChoices
{
    std::optional<CaptureTarget> target;
    std::optional<QString> name;
    std::optional<int> fps;
    std::optional<bool> audio;
    std::optional<bool> fullHd;

    bool any() const;
    // `settings` with every choice made.
    SenderSettings appliedTo(SenderSettings settings) const;
    // What the store gets while the run's `current` settings hold choices not to be kept:
    // those fields as `stored` has them.
    SenderSettings storedForm(SenderSettings current, const SenderSettings &stored) const;
};

// Reads and checks every choice the way the window would allow it: a target must be one
// the window offers (else "display N not found" / "window not found: TITLE"), a name fits
// the name field. On a refusal nothing is returned and `error` holds one line for the user.
// The target lists are asked only when there is a --target.
std::optional<RunChoices> runChoicesFromOptions(const QCommandLineParser &parser, const CaptureTargetLists &lists,
                                                QString *error);

} // namespace orva::sender
