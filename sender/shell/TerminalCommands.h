#pragma once

#include "sender/shell/RunChoices.h"

#include <QString>

#include <optional>

class QCommandLineParser;
class QSettings;

namespace orva::sender {

class SingleInstance;

// What a terminal or a script asks for instead of a run of the program. Each prints its
// outcome and ends the process.
enum class TerminalCommand {
    None,
    ListTargets, // --list-targets [--json]
    Status,      // --status
    Pair,        // --pair PIN
    Unpair,      // --unpair
    Save,        // --save with the choices to store
};

// The exit codes besides 0 (done) and 1 (failed).
inline constexpr int kExitRefused = 2;    // a bad value or combination; nothing was changed
inline constexpr int kExitNotRunning = 3; // --status: no program of this user runs

// Which command the options ask for; none when they ask for two at once or for a part
// that belongs to another (then `error` says so).
std::optional<TerminalCommand> terminalCommandFromOptions(const QCommandLineParser &parser, QString *error);

// The command needs no screen at all: it may run on the offscreen platform.
bool runsWithoutScreen(TerminalCommand command, const QCommandLineParser &parser);

// Before the application object: exit code 2 and why when the command needs a screen and
// none can be reached (the platform would end the process on its own words otherwise).
std::optional<int> refuseWithoutScreen(TerminalCommand command, const QCommandLineParser &parser);

struct TerminalContext
{
    const QCommandLineParser &parser;
    SingleInstance &instance;
    QSettings *store;      // none for --status
    SenderSettings stored; // as loaded
    RunChoices choices;    // checked already
    CaptureTargetLists lists;
};

// Runs the command and gives the process's exit code.
int runTerminalCommand(TerminalCommand command, const TerminalContext &context);

// True, with a line for the user, when a program of this user runs already: a new start
// with choices would only show its window, the choices unused.
bool refuseChoicesWhileRunning(const SingleInstance &instance, QString *line);

} // namespace orva::sender
