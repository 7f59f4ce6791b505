#include "sender/shell/CommandLine.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace orva::sender {

void addSenderOptions(QCommandLineParser &parser)
{
    using O = QCommandLineOption;
    const auto name = [](const char *text) { return QString::fromLatin1(text); };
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
        O(name(option::kListTargets), QStringLiteral("print what can be sent and quit")),
        O(name(option::kJson), QStringLiteral("with --list-targets: as JSON")),
        O(name(option::kTarget), QStringLiteral("what to send (display:N, window:TITLE, region:N:X,Y,W,H)"),
          QStringLiteral("target")),
        O(name(option::kName), QStringLiteral("source name"), QStringLiteral("name")),
        O(name(option::kFps), QStringLiteral("frame rate (30 or 60)"), QStringLiteral("fps")),
        O(name(option::kSound), QStringLiteral("also send the computer's sound")),
        O(name(option::kNoSound), QStringLiteral("send no sound")),
        O(name(option::kResolution), QStringLiteral("native or 1080p"), QStringLiteral("resolution")),
        O(name(option::kSave), QStringLiteral("store the given choices and quit")),
        O(name(option::kPair), QStringLiteral("pair with ORVA by device PIN and quit"), QStringLiteral("PIN")),
        O(name(option::kUnpair), QStringLiteral("forget the pairing with ORVA and quit")),
        O(name(option::kStatus), QStringLiteral("print the running program's status as JSON")),
    });
    parser.addHelpOption();
    parser.addVersionOption();
}

QStringList withNameOption(QStringList remaining, const QStringList &original)
{
    const QString option = QStringLiteral("--") + QLatin1String(option::kName);
    if (remaining.contains(option) || remaining.filter(QRegularExpression(QStringLiteral("^--name="))).size() > 0)
        return remaining;
    for (qsizetype i = 1; i < original.size(); ++i) {
        const QString &argument = original.at(i);
        if (argument == QLatin1String("--"))
            break;
        if (argument == option && i + 1 < original.size())
            remaining.append(option + QLatin1Char('=') + original.at(i + 1));
        else if (argument.startsWith(option + QLatin1Char('=')))
            remaining.append(argument);
        else
            continue;
        break;
    }
    return remaining;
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
