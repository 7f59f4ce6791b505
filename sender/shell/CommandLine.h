#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace orva::sender {

namespace option {
inline constexpr char kAutostart[] = "autostart";
inline constexpr char kMinimized[] = "minimized";
inline constexpr char kFakeCapture[] = "fake-capture";
inline constexpr char kBind[] = "bind";
inline constexpr char kPort[] = "port";
inline constexpr char kNoAdvertise[] = "no-advertise";
inline constexpr char kLang[] = "lang";
inline constexpr char kStart[] = "start";
inline constexpr char kGrab[] = "grab";
inline constexpr char kQuitAfter[] = "quit-after";
inline constexpr char kAccountUrl[] = "account-url";
inline constexpr char kRelayUrl[] = "relay-url";
inline constexpr char kNoLink[] = "no-link";
// What a terminal or a script uses to set the program up without its window.
inline constexpr char kListTargets[] = "list-targets";
inline constexpr char kJson[] = "json";
inline constexpr char kTarget[] = "target";
inline constexpr char kName[] = "name";
inline constexpr char kFps[] = "fps";
inline constexpr char kSound[] = "sound";
inline constexpr char kNoSound[] = "no-sound";
inline constexpr char kResolution[] = "resolution";
inline constexpr char kSave[] = "save";
inline constexpr char kPair[] = "pair";
inline constexpr char kUnpair[] = "unpair";
inline constexpr char kStatus[] = "status";
} // namespace option

// The thirteen options in their fixed order, the terminal's options after them, then help
// and version.
void addSenderOptions(QCommandLineParser &parser);

// The application object takes "-name" and "--name" for the X11 class name before the
// parser sees them; the arguments the parser gets have --name back from `original`, the
// process's own argument vector.
QStringList withNameOption(QStringList remaining, const QStringList &original);

struct PortRange
{
    int lowest = 6400;
    int highest = 6600;
};

// --port: a value of 1 or more is the only port; anything else keeps the default range.
PortRange portRangeFromOption(const QString &value);

// --quit-after: seconds as a decimal number, truncated to whole milliseconds. No value
// when the text is no number or negative.
std::optional<int> quitAfterMilliseconds(const QString &value);

// --bind: an IPv4 or IPv6 address. No value when the text is none, so a mistyped address
// never widens the listening to every interface.
std::optional<QHostAddress> bindAddressFromOption(const QString &value);

// "Invalid value for option 'NAME': VALUE", the refusal shared by every checked option.
QString invalidOptionValueText(const char *option, const QString &value);

} // namespace orva::sender
