/*
 * Turns the argument list into a ReceiveOptions or a one-line reason. The parser first sorts the
 * words into options and positionals; the values are then checked one by one, and the first bad
 * one ends the reading. Options left out keep the defaults of the struct.
 */
#include "tools/omt-receive/ReceiveOptions.h"

#include <QCommandLineParser>

namespace vamu::omt::receive {

namespace {

// Surrounding blanks and letter case do not matter, so " On" is true. Anything unknown gives no
// value rather than false, which lets the caller tell a typo from a flag that is off.
std::optional<bool> parseFlag(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("on"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// "host:port", "[v6-address]:port".
bool splitHostPort(const QString &text, QString *host, quint16 *port)
{
    // The last colon separates the port, since a v6 address has colons of its own: "[::1]:6400"
    // splits into "[::1]" and "6400", and the brackets then come off. No colon (-1) and an empty
    // host (0) both fail here.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    QString h = text.left(colon);
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    // The number is read as a wider uint, so 70000 parses and is refused by the range check
    // instead of wrapping. The host is tested again because "[]:80" only becomes empty once its
    // brackets are gone. The outputs are written on success only.
    if (!ok || p == 0 || p > 65535 || h.isEmpty())
        return false;
    *host = h;
    *port = quint16(p);
    return true;
}

} // namespace

QString receiveUsage()
{
    return QStringLiteral(
        "usage: omt-receive HOST:PORT [--seconds S | --frames N] [--no-video] [--audio] [--preview]\n"
        "                   [--quality Low|Medium|High] [--tally PREVIEW,PROGRAM] [--save FRAME.png] [--json]\n"
        "       omt-receive --help\n");
}

std::optional<ReceiveOptions> parseReceiveOptions(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    // With this mode "-audio" means the same as "--audio" instead of a cluster of one-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption seconds(QStringLiteral("seconds"), QString(), QStringLiteral("S"));
    const QCommandLineOption frames(QStringLiteral("frames"), QString(), QStringLiteral("N"));
    const QCommandLineOption noVideo(QStringLiteral("no-video"));
    const QCommandLineOption audio(QStringLiteral("audio"));
    const QCommandLineOption preview(QStringLiteral("preview"));
    const QCommandLineOption quality(QStringLiteral("quality"), QString(), QStringLiteral("Q"));
    const QCommandLineOption tally(QStringLiteral("tally"), QString(), QStringLiteral("PREVIEW,PROGRAM"));
    const QCommandLineOption save(QStringLiteral("save"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({seconds, frames, noVideo, audio, preview, quality, tally, save, json, help});
    parser.addPositionalArgument(QStringLiteral("source"), QString());

    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    // parse() only reports a problem, whereas process() would print and exit by itself; the caller
    // keeps control of the output and the exit code.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help is answered before the positional check, because "--help" alone has no HOST:PORT. An
    // unknown option beside it still fails above.
    if (parser.isSet(help)) {
        ReceiveOptions options;
        options.help = true;
        return options;
    }
    if (parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("give exactly one HOST:PORT"));

    ReceiveOptions options;
    if (!splitHostPort(parser.positionalArguments().constFirst(), &options.host, &options.port))
        return fail(QStringLiteral("not a HOST:PORT: %1").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(seconds) && parser.isSet(frames))
        return fail(QStringLiteral("--seconds and --frames exclude each other"));
    if (parser.isSet(seconds)) {
        bool ok = false;
        options.seconds = parser.value(seconds).toDouble(&ok);
        if (!ok || options.seconds <= 0)
            return fail(QStringLiteral("--seconds wants a positive number"));
    }
    if (parser.isSet(frames)) {
        bool ok = false;
        options.frames = parser.value(frames).toLongLong(&ok);
        if (!ok || options.frames <= 0)
            return fail(QStringLiteral("--frames wants a positive whole number"));
    }
    options.video = !parser.isSet(noVideo);
    options.audio = parser.isSet(audio);
    options.preview = parser.isSet(preview);
    if (parser.isSet(quality)) {
        // The -1 is handed in as the fallback for an unknown name, so a negative result means the
        // text was not a quality.
        const int q = qualityFromName(parser.value(quality), -1);
        if (q < 0)
            return fail(QStringLiteral("--quality wants Low, Medium or High"));
        options.quality = q;
    }
    if (parser.isSet(tally)) {
        const QStringList parts = parser.value(tally).split(QLatin1Char(','));
        // A wrong number of parts leaves both flags without a value, so "1" and "1,0,1" end in the
        // same error as "1,x". "1,0" gives preview on and program off.
        const std::optional<bool> onPreview = parts.size() == 2 ? parseFlag(parts[0]) : std::nullopt;
        const std::optional<bool> onProgram = parts.size() == 2 ? parseFlag(parts[1]) : std::nullopt;
        if (!onPreview || !onProgram)
            return fail(QStringLiteral("--tally wants two flags, e.g. 0,1"));
        options.tally = OmtTally{*onPreview, *onProgram};
    }
    options.savePath = parser.value(save);
    options.json = parser.isSet(json);
    return options;
}

} // namespace vamu::omt::receive
