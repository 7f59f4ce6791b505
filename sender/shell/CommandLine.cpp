/*
 * Declares the sender's command-line options and turns the text of some of them into checked
 * values. The converters keep no state and print nothing: a bad value gives an empty optional, or
 * the default range for the port, and the caller decides whether to stop.
 */
#include "sender/shell/CommandLine.h"

#include <QCommandLineParser>

#include <cmath>
#include <limits>

namespace orva::sender {

void addSenderOptions(QCommandLineParser &parser)
{
    using O = QCommandLineOption;
    const auto name = [](const char *text) { return QString::fromLatin1(text); };
    // An option with a third argument, the value's name, expects a value; the others are plain
    // switches.
    parser.addOptions({
        O(name(option::kAutostart), QStringLiteral("started at sign-in")),
        O(name(option::kMinimized), QStringLiteral("tray only")),
        O(name(option::kFakeCapture), QStringLiteral("test card instead of the screen")),
        O(name(option::kBind), QStringLiteral("OMT listening address"), QStringLiteral("address")),
        O(name(option::kPort), QStringLiteral("OMT port"), QStringLiteral("port")),
        O(name(option::kNoAdvertise), QStringLiteral("no DNS-SD registration")),
        O(name(option::kLang), QStringLiteral("UI language"), QStringLiteral("code")),
        O(name(option::kStart), QStringLiteral("start sending")),
        O(name(option::kGrab), QStringLiteral("save the window as PNG and quit"), QStringLiteral("file")),
        O(name(option::kQuitAfter), QStringLiteral("quit after seconds"), QStringLiteral("seconds")),
        O(name(option::kAccountUrl), QStringLiteral("account service (device PIN)"), QStringLiteral("url")),
        O(name(option::kRelayUrl), QStringLiteral("relay (device socket)"), QStringLiteral("url")),
        O(name(option::kNoLink), QStringLiteral("no pairing with ORVA this run")),
    });
    parser.addHelpOption();
    parser.addVersionOption();
}

PortRange portRangeFromOption(const QString &value)
{
    bool ok = false;
    const int port = value.toInt(&ok, 10);
    // An absent option arrives as an empty string, fails the conversion and so gives the default
    // range, as do "0" and "abc".
    if (ok && port >= 1)
        return {port, port};
    return {};
}

std::optional<int> quitAfterMilliseconds(const QString &value)
{
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return std::nullopt;
    const double ms = std::trunc(seconds * 1000.0);
    // Clamped before the cast, since converting a double beyond int's range is undefined. "1.5"
    // gives 1500, while "3000000" would be 3000000000 ms and becomes 2147483647.
    if (ms > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(ms);
}

std::optional<QHostAddress> bindAddressFromOption(const QString &value)
{
    const QHostAddress address(value);
    // Text that is no address literal, a host name included, leaves the address null.
    if (address.isNull())
        return std::nullopt;
    return address;
}

QString invalidOptionValueText(const char *option, const QString &value)
{
    // Both values go into one arg() call, so a "%1" typed by the user is printed as it is.
    return QStringLiteral("Invalid value for option '%1': %2").arg(QLatin1String(option), value);
}

} // namespace orva::sender
