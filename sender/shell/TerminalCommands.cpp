#include "sender/shell/TerminalCommands.h"

#include "sender/capture/PatternCapture.h"
#include "sender/core/SenderCore.h"
#include "sender/shell/CommandLine.h"
#include "sender/shell/LinkSetup.h"
#include "sender/shell/ScreenReach.h"
#include "sender/shell/SingleInstance.h"
#include "sender/shell/TargetListing.h"
#include "sender/shell/TerminalPairing.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <QSettings>

#include <cstdio>

namespace orva::sender {

namespace {

const QByteArray kStatusRequest = QByteArrayLiteral("status\n");
const QByteArray kPairingRequest = QByteArrayLiteral("pairing\n");

bool isSet(const QCommandLineParser &parser, const char *name)
{
    return parser.isSet(QLatin1String(name));
}

bool anyChoiceSet(const QCommandLineParser &parser)
{
    for (const char *name :
         {option::kTarget, option::kName, option::kFps, option::kSound, option::kNoSound, option::kResolution})
        if (isSet(parser, name))
            return true;
    return false;
}

void printOut(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void printLine(FILE *stream, const QString &line)
{
    std::fprintf(stream, "%s\n", line.toUtf8().constData());
    std::fflush(stream);
}

int listTargets(const TerminalContext &context)
{
    if (!context.lists.desktopChooses && context.lists.displays().isEmpty()) {
        printLine(stderr, QStringLiteral("no screen can be reached: the display lists no screens"));
        return kExitRefused;
    }
    if (isSet(context.parser, option::kJson))
        printOut(QString::fromUtf8(QJsonDocument(targetListJson(context.lists, context.stored.target)).toJson()));
    else
        printOut(targetListText(context.lists, context.stored.target));
    return 0;
}

int status(const TerminalContext &context)
{
    QByteArray answer;
    QString why;
    switch (context.instance.ask(kStatusRequest, &answer, &why)) {
    case SingleInstance::Asked::Answered:
        break;
    case SingleInstance::Asked::NotRunning:
        printLine(stderr, why);
        return kExitNotRunning;
    case SingleInstance::Asked::NoAnswer:
        printLine(stderr, why);
        return 1;
    }
    // What another process wrote is printed only as the JSON it must be.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        printLine(stderr, QStringLiteral("the running ORVA Riradi Dezuro gave an answer that is no status"));
        return 1;
    }
    printOut(QString::fromUtf8(document.toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
    return 0;
}

// The running program, if any, takes the new pairing (or its absence) from the store.
QString toldTheRunningOne(const SingleInstance &instance)
{
    QByteArray answer;
    QString why;
    if (instance.ask(kPairingRequest, &answer, &why) != SingleInstance::Asked::Answered)
        return QString();
    if (answer == "ok")
        return QStringLiteral("; the running program uses it now");
    return QStringLiteral(
        "; the running program runs without the ORVA link (--no-link): the change holds from its next start");
}

int pairing(TerminalCommand command, const TerminalContext &context)
{
    // The name the device is listed under, from a core that never sends.
    SenderCore core(std::make_unique<PatternCapture>(QSize(1920, 1080)));
    core.applySettings(context.stored);
    const OrvaLink::Config config = linkConfigFromOptions(context.parser);
    const TerminalOutcome outcome = command == TerminalCommand::Pair
                                        ? pairFromTerminal(core, config,
                                                           context.parser.value(QLatin1String(option::kPair)))
                                        : unpairFromTerminal(core, config);
    if (!outcome.ok) {
        printLine(stderr, outcome.line);
        return 1;
    }
    printLine(stdout, outcome.changed ? outcome.line + toldTheRunningOne(context.instance) : outcome.line);
    return 0;
}

int save(const TerminalContext &context)
{
    QString line;
    if (refuseChoicesWhileRunning(context.instance, &line)) {
        printLine(stderr, line);
        return kExitRefused;
    }
    saveSenderSettings(context.choices.appliedTo(context.stored), *context.store);
    context.store->sync();
    const QString problem = settingsStoreProblem(*context.store, SettingsAccess::Write);
    if (!problem.isEmpty()) {
        printLine(stderr, QStringLiteral("the choices were not saved: %1").arg(problem));
        return 1;
    }
    printLine(stdout, QStringLiteral("the choices are saved"));
    return 0;
}

} // namespace

std::optional<TerminalCommand> terminalCommandFromOptions(const QCommandLineParser &parser, QString *error)
{
    const struct
    {
        const char *name;
        TerminalCommand command;
    } commands[] = {{option::kListTargets, TerminalCommand::ListTargets},
                    {option::kStatus, TerminalCommand::Status},
                    {option::kPair, TerminalCommand::Pair},
                    {option::kUnpair, TerminalCommand::Unpair},
                    {option::kSave, TerminalCommand::Save}};
    TerminalCommand found = TerminalCommand::None;
    QString foundName;
    for (const auto &candidate : commands) {
        if (!isSet(parser, candidate.name))
            continue;
        if (found != TerminalCommand::None) {
            *error =
                QStringLiteral("--%1 and --%2 cannot be given together").arg(foundName, QLatin1String(candidate.name));
            return std::nullopt;
        }
        found = candidate.command;
        foundName = QLatin1String(candidate.name);
    }
    if (isSet(parser, option::kJson) && found != TerminalCommand::ListTargets) {
        *error = QStringLiteral("--json goes with --list-targets");
        return std::nullopt;
    }
    if (found == TerminalCommand::Save && !anyChoiceSet(parser)) {
        *error = QStringLiteral(
            "--save stores --target, --name, --fps, --sound, --no-sound or --resolution: none is given");
        return std::nullopt;
    }
    if (found != TerminalCommand::None && found != TerminalCommand::Save && anyChoiceSet(parser)) {
        *error = QStringLiteral("--%1 takes no choices: give them for a run, or with --save").arg(foundName);
        return std::nullopt;
    }
    return found;
}

bool runsWithoutScreen(TerminalCommand command, const QCommandLineParser &parser)
{
    switch (command) {
    case TerminalCommand::Status:
    case TerminalCommand::Pair:
    case TerminalCommand::Unpair:
        return true;
    case TerminalCommand::Save:
        return !isSet(parser, option::kTarget);
    case TerminalCommand::ListTargets:
    case TerminalCommand::None:
        break;
    }
    return false;
}

std::optional<int> refuseWithoutScreen(TerminalCommand command, const QCommandLineParser &parser)
{
    const bool checksTargets = command == TerminalCommand::ListTargets
                               || (command == TerminalCommand::Save && isSet(parser, option::kTarget));
    if (!checksTargets || qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return std::nullopt;
    const QString reason = unreachableScreenReason();
    if (!reason.isEmpty()) {
        printLine(stderr, QStringLiteral("no screen can be reached: %1").arg(reason));
        return kExitRefused;
    }
    return std::nullopt;
}

int runTerminalCommand(TerminalCommand command, const TerminalContext &context)
{
    switch (command) {
    case TerminalCommand::ListTargets:
        return listTargets(context);
    case TerminalCommand::Status:
        return status(context);
    case TerminalCommand::Pair:
    case TerminalCommand::Unpair:
        return pairing(command, context);
    case TerminalCommand::Save:
        return save(context);
    case TerminalCommand::None:
        break;
    }
    return 0;
}

bool refuseChoicesWhileRunning(const SingleInstance &instance, QString *line)
{
    QByteArray answer;
    QString why;
    if (instance.ask(kStatusRequest, &answer, &why) == SingleInstance::Asked::NotRunning)
        return false;
    *line = QStringLiteral("ORVA Riradi Dezuro is already running: quit it first, or make the choices in its window");
    return true;
}

} // namespace orva::sender
