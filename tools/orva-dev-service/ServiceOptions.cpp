/*
 * Turns the command line into a ServiceOptions value, or into a reason for not starting. The
 * parser first checks the option names, then help and stray words are dealt with, and last each
 * value is checked and copied over the defaults of the struct. The first problem found ends the
 * work, so error holds one message.
 */
#include "tools/orva-dev-service/ServiceOptions.h"

#include <QCommandLineParser>

namespace orva::devservice {

namespace {

// An absent option counts as success and leaves *value alone, which is how the defaults already in
// ServiceOptions survive. On failure *value is also untouched and the message names the accepted
// range.
bool readNumber(const QCommandLineParser &parser, const QString &name, int min, int max, int *value, QString *error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int number = parser.value(name).toInt(&ok);
    // toInt clears ok for empty text, trailing letters and numbers too large for an int, so these
    // get the same message as a number outside the range.
    if (!ok || number < min || number > max) {
        *error = QStringLiteral("--%1 takes a number from %2 to %3").arg(name).arg(min).arg(max);
        return false;
    }
    *value = number;
    return true;
}

} // namespace

std::optional<ServiceOptions> parseServiceOptions(const QStringList &arguments, QString *error, QString *usage)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Development account service and relay for ORVA Riradi Dezuro, on loopback only.\n"
                       "Commands are read from the standard input; type help."));
    parser.addHelpOption();
    // The third text names the value in the help, and a non-empty name is also what makes the
    // parser expect a value after the option.
    const auto option = [](const char *name, const char *description, const char *value) {
        return QCommandLineOption(QLatin1String(name), QLatin1String(description), QLatin1String(value));
    };
    parser.addOptions({
        option("listen", "Loopback address to listen on (127.0.0.1).", "address"),
        option("account-port", "Port of the account requests (0: any free port).", "port"),
        option("relay-port", "Port of the relay socket (0: any free port).", "port"),
        option("preview-dir", "Folder the previews are saved in.", "folder"),
        option("ticket-ttl", "Lifetime of relay tickets in seconds (1800).", "seconds"),
        option("max-devices", "Devices one account may pair (5).", "count"),
        option("pair-failures", "Failed pairings a minute before 429 (20).", "count"),
        option("pin", "Create an account with this device PIN (repeatable).", "pin"),
        option("state-file", "Keep accounts and devices in this file across restarts.", "file"),
    });
    *usage = parser.helpText();
    // parse() reports a problem by its return value, where process() would print and exit by
    // itself. The usage text is filled in before this, so the caller has it on failure as well.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Help returns nothing, like a failure, but with an empty error; main tells the two apart by
    // that and exits with 0.
    if (parser.isSet(QStringLiteral("help"))) {
        *error = QString();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    ServiceOptions options;
    if (parser.isSet(QStringLiteral("listen"))) {
        // The text must be a numeric address: a host name such as "localhost" gives a null address
        // and is refused below.
        const QHostAddress address(parser.value(QStringLiteral("listen")));
        if (address.isNull() || !address.isLoopback()) {
            *error = QStringLiteral("--listen takes a loopback address only (127.0.0.1 or ::1), not %1")
                         .arg(parser.value(QStringLiteral("listen")));
            return std::nullopt;
        }
        options.listen = address;
    }
    // readNumber writes an int, so the ports are read into ints first. The limit of 65535 makes
    // the later narrowing to quint16 lossless.
    int accountPort = 0, relayPort = 0;
    // The || chain stops at the first failure, keeping its message from being overwritten. The
    // ticket lifetime may be 0 and goes up to 30 * 86400 = 2592000 seconds.
    if (!readNumber(parser, QStringLiteral("account-port"), 0, 65535, &accountPort, error)
        || !readNumber(parser, QStringLiteral("relay-port"), 0, 65535, &relayPort, error)
        || !readNumber(parser, QStringLiteral("ticket-ttl"), 0, 30 * 86400, &options.ticketTtlSeconds, error)
        || !readNumber(parser, QStringLiteral("max-devices"), 1, 1000, &options.maxDevices, error)
        || !readNumber(parser, QStringLiteral("pair-failures"), 1, 100000, &options.pairFailuresPerMinute, error))
        return std::nullopt;
    options.accountPort = quint16(accountPort);
    options.relayPort = quint16(relayPort);
    // An option that was not given yields an empty string here, which the struct defines as the
    // default for both paths; values() collects each --pin in the order given.
    options.previewDir = parser.value(QStringLiteral("preview-dir"));
    options.pins = parser.values(QStringLiteral("pin"));
    options.stateFile = parser.value(QStringLiteral("state-file"));
    return options;
}

} // namespace orva::devservice
