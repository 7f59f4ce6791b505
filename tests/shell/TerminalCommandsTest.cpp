// The program set up from a terminal: on a private X display with two RandR monitors and a
// window, against the development account service, and asked for its status.

#include "sender/capture/x11/XcbConnection.h"
#include "tests/capture/TestWindow.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/DevService.h"
#include "tests/common/XvfbDisplay.h"
#include "tests/sender/ProgramRunner.h"
#include "tests/sender/RunningProgram.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

using orva::sender::x11::XcbConnection;
using orva::testing::TestWindow;

// Starts the program the way a user at a terminal does and compares its exit code, stdout and
// stderr with what is expected, along with the settings file and the answers of a running
// instance. runProgram makes one finished run into an Outcome, and terminalLines takes the log out
// of its stderr. The runs of one test share the fixture's environment, so a run sees what an
// earlier one saved and finds the program the test keeps running. A test that needs monitors and a
// window calls startDesktop first; the others run without an X display. The dash in this title is
// outside ASCII, so it also tests the text encoding on the way through arguments, output and
// settings.
const QString kWindowTitle = QStringLiteral("Notes — Lab");

// The -1 stays for a run that did not start, crashed or was killed after its timeout, and so
// differs from the codes 0 to 3 the tests expect. In the cases of no start and of a timeout both
// texts stay empty too.
struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the run is over: up to ten seconds for the start, then up to timeoutMs for the end.
// A run that hangs is killed and waited for, so no process is left behind to disturb the next run.
Outcome runProgram(const QProcessEnvironment &env, const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(ProgramRunner::programPath(), arguments);
    Outcome outcome;
    if (!process.waitForStarted(10000))
        return outcome;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return outcome;
    }
    // After a crash the exit code has no meaning, so the way the process ended is asked first.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// The lines the program wrote to stderr that are not its log.
QString terminalLines(const QString &err)
{
    // The colon in the log prefix matters: "ORVA Riradi Dezuro is not running" is a message to the
    // user and has to stay, while "ORVA Riradi Dezuro: ..." is a log line and goes. Qt's own
    // warnings about standard paths are dropped as well.
    QStringList kept;
    for (const QString &line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("ORVA Riradi Dezuro: "))
            && !line.startsWith(QLatin1String("QStandardPaths")))
            kept.append(line);
    return kept.join(QLatin1Char('\n'));
}

// Runs xrandr with these arguments on the given display. A tool that is not installed makes
// waitForFinished return false, so it counts as a failure like any nonzero exit code.
bool runTool(const QString &display, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xrandr"), arguments);
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

// There is no SetUp here on purpose of the tests without a screen: the desktop exists only after a
// test calls startDesktop, and until then environment() adds no DISPLAY.
class TerminalSetUp : public testing::Test
{
protected:
    // The order counts: the server comes first, then the monitors, then the connection and the
    // window, so that the program later finds the complete desktop when it lists its targets.
    void startDesktop()
    {
        if (const QString reason = orva::testing::XvfbDisplay::unavailableReason(); !reason.isEmpty()) {
            if (qEnvironmentVariableIsSet("ORVA_REQUIRE_XVFB"))
                FAIL() << reason.toStdString();
            GTEST_SKIP() << reason.toStdString();
        }
        QString error;
        // The screen is 2560 wide to hold two monitors of 1280 each. The window manager is wanted
        // from the start here, since the window below waits to be managed.
        ASSERT_TRUE(xvfb.start({QStringLiteral("2560x800x24")}, true, &error)) << error.toStdString();
        // Two monitors side by side on the one screen, as a two-headed desktop has them; the
        // first takes the place of the one the output had.
        ASSERT_TRUE(runTool(xvfb.display(), {"--setmonitor", "A", "1280/338x800/211+0+0", "screen"}));
        // The geometry reads as width in pixels/millimetres x height in pixels/millimetres + x +
        // y, so B begins at x 1280, right where A ends. "none" ties it to no output.
        ASSERT_TRUE(runTool(xvfb.display(), {"--setmonitor", "B", "1280/338x800/211+1280+0", "none"}));
        // The connection below is opened without a display name, so this process's own DISPLAY
        // must already point to the private server.
        qputenv("DISPLAY", xvfb.display().toLocal8Bit());
        connection = XcbConnection::open(nullptr);
        ASSERT_TRUE(connection);
        window = std::make_unique<TestWindow>(*connection, kWindowTitle, orva::testing::patternPicture(64, 48));
        // Waited for because the listing follows at once and is expected to contain this window.
        ASSERT_TRUE(window->waitUntilManaged());
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = runner.environment();
        // Without startDesktop the display name is empty and the runner's own platform setting is
        // left as it is.
        if (!xvfb.display().isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), xvfb.display());
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        env.insert(QStringLiteral("USER"), QStringLiteral("tester"));
        return env;
    }

    // The stored value of a key; none while nothing was ever stored.
    std::optional<QString> stored(const QString &key) const
    {
        // This tells "no settings file" from "file without this key": the second gives an empty
        // string, not nullopt. A row that expects nullopt therefore proves that the refused run
        // did not even create the file.
        if (!QFile::exists(runner.settingsFile()))
            return std::nullopt;
        return QSettings(runner.settingsFile(), QSettings::IniFormat).value(key).toString();
    }

    // The end of the name is the USER that environment() sets. If one of the two changes, the
    // other must follow, or the listener of the other user would wait at a path the program does
    // not use.
    QString socketPath() const
    {
        return QDir(environment().value(QStringLiteral("XDG_RUNTIME_DIR")))
            .filePath(QStringLiteral("orva.RiradiDezuro-tester"));
    }

    ProgramRunner runner;
    orva::testing::XvfbDisplay xvfb;
    // Members are destroyed in reverse order, so the window goes before the connection it was made
    // on, and both go before the server.
    std::unique_ptr<XcbConnection> connection;
    std::unique_ptr<TestWindow> window;
};

} // namespace

// Covers the listing as text and as JSON, then a table of runs that choose and save. The table
// starts from an empty store, so the listing before it must not save anything either.
TEST_F(TerminalSetUp, ListsChoosesRefusesAndSavesOnlyWhatIsChecked)
{
    startDesktop();
    const Outcome listing = runProgram(environment(), {"--list-targets", "--lang", "en"});
    EXPECT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    // The first column has the form that --target takes: the rows below pass display:1, the
    // window's title and a region written as display:x,y,width,height. The whole of stdout is
    // compared, so a stray log line there would fail the test.
    EXPECT_EQ(listing.out, QStringLiteral("display:0\tDisplay 1 (1280×800)\n"
                                          "display:1\tDisplay 2 (1280×800)\n"
                                          "window:Notes — Lab\tWindow: Notes — Lab\n"
                                          "region:0:0,0,1280,720\tRegion (Display 1)\n"));

    const Outcome json = runProgram(environment(), {"--list-targets", "--json", "--lang", "en"});
    ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
    const QJsonArray entries = QJsonDocument::fromJson(json.out.toUtf8()).array();
    // Fatal, because the entries are read by fixed positions below.
    ASSERT_EQ(entries.size(), 4) << json.out.toStdString();
    const QJsonObject second = entries.at(1).toObject();
    EXPECT_EQ(second.value("kind").toString(), QStringLiteral("display"));
    // Indexes count from 0 while the names shown to the user count from 1: index 1 is "Display 2",
    // on monitor B at x 1280.
    EXPECT_EQ(second.value("index").toInt(), 1);
    EXPECT_EQ(second.value("monitor").toString(), QStringLiteral("B"));
    EXPECT_EQ(second.value("geometry").toObject(),
              QJsonObject({{"x", 1280}, {"y", 0}, {"width", 1280}, {"height", 800}}));
    EXPECT_EQ(entries.at(2).toObject().value("title").toString(), kWindowTitle);
    EXPECT_EQ(entries.at(3).toObject().value("kind").toString(), QStringLiteral("region"));

    // In order: each row sees the store the rows before it left. A refused row changes nothing.
    const struct
    {
        // Given after "--lang en". Since targets count from 0, display:2 is the third display, and
        // the message for it says "display 3". The name of 49 characters is one over the limit of
        // 48.
        QStringList arguments;
        int exitCode;
        QString says; // on stdout for exit 0, else the one line on stderr
        // What the store holds after the row, not what the row saves: a refused row repeats the
        // values of the last accepted one. The name given as "  Lab 2 front " is expected back
        // without its outer spaces.
        std::optional<QString> storedTarget;
        std::optional<QString> storedName;
    } rows[] = {
        {{"--target", "display:2", "--save"}, 2, "display 3 not found", std::nullopt, std::nullopt},
        {{"--target", "window:Gone", "--save"}, 2, "window not found: Gone", std::nullopt, std::nullopt},
        {{"--target", "display:x", "--save"},
         2,
         "Invalid value for option 'target': display:x",
         std::nullopt,
         std::nullopt},
        {{"--target", "region:1:10,10,8,8", "--save"},
         2,
         "Invalid value for option 'target': region:1:10,10,8,8",
         std::nullopt,
         std::nullopt},
        {{"--fps", "50", "--save"}, 2, "Invalid value for option 'fps': 50 (30 or 60)", std::nullopt, std::nullopt},
        {{"--resolution", "4k", "--save"},
         2,
         "Invalid value for option 'resolution': 4k (native or 1080p)",
         std::nullopt,
         std::nullopt},
        {{"--sound", "--no-sound", "--save"},
         2,
         "--sound and --no-sound cannot be given together",
         std::nullopt,
         std::nullopt},
        {{"--name", QString(49, QLatin1Char('n')), "--save"},
         2,
         "Invalid value for option 'name': " + QString(49, QLatin1Char('n'))
             + " (at most 48 characters, no control characters)",
         std::nullopt,
         std::nullopt},
        {{"--save"},
         2,
         "--save stores --target, --name, --fps, --sound, --no-sound or --resolution: none is given",
         std::nullopt,
         std::nullopt},
        {{"--json"}, 2, "--json goes with --list-targets", std::nullopt, std::nullopt},
        {{"--status", "--unpair"}, 2, "--status and --unpair cannot be given together", std::nullopt, std::nullopt},
        {{"--list-targets", "--fps", "60"},
         2,
         "--list-targets takes no choices: give them for a run, or with --save",
         std::nullopt,
         std::nullopt},
        {{"--target", "display:1", "--name", "  Lab 2 front ", "--fps", "60", "--sound", "--resolution", "native",
          "--save"},
         0,
         "the choices are saved",
         "display:1",
         "Lab 2 front"},
        // A good name beside a bad rate: neither is stored.
        {{"--name", "Other", "--fps", "50", "--save"},
         2,
         "Invalid value for option 'fps': 50 (30 or 60)",
         "display:1",
         "Lab 2 front"},
        {{"--target", "window:" + kWindowTitle, "--save"},
         0,
         "the choices are saved",
         "window:" + kWindowTitle,
         "Lab 2 front"},
        // Without --save the choices are this run's only, even though the run ends normally.
        {{"--target", "display:0", "--name", "Run only", "--no-link", "--no-advertise", "--quit-after", "1"},
         0,
         QString(),
         "window:" + kWindowTitle,
         "Lab 2 front"},
        {{"--target", "region:1:10,20,640,360", "--save"},
         0,
         "the choices are saved",
         "region:1:10,20,640,360",
         "Lab 2 front"},
    };
    for (const auto &row : rows) {
        const std::string label = row.arguments.join(QLatin1Char(' ')).toStdString();
        const Outcome outcome = runProgram(environment(), QStringList{"--lang", "en"} + row.arguments);
        EXPECT_EQ(outcome.exitCode, row.exitCode) << label << "\n" << outcome.err.toStdString();
        // A refusal is looked for on stderr with the log taken out, a success on stdout as it is.
        // For the row that only runs, the empty text means that nothing may be printed to stdout.
        if (row.exitCode == 0)
            EXPECT_EQ(outcome.out.trimmed(), row.says) << label;
        else
            EXPECT_EQ(terminalLines(outcome.err), row.says) << label;
        EXPECT_EQ(stored(QStringLiteral("target")), row.storedTarget) << label;
        EXPECT_EQ(stored(QStringLiteral("name")), row.storedName) << label;
    }
    // As the window does: a region remembers the monitor of its display.
    EXPECT_EQ(stored(QStringLiteral("targetMonitor")), QStringLiteral("B"));
    // These three come from the one accepted row that gave them. The saves after it named only a
    // target, so they also show that saving one choice leaves the others alone; "native" is stored
    // as fullHd false.
    EXPECT_EQ(stored(QStringLiteral("fps")), QStringLiteral("60"));
    EXPECT_EQ(stored(QStringLiteral("audio")), QStringLiteral("true"));
    EXPECT_EQ(stored(QStringLiteral("fullHd")), QStringLiteral("false"));
}

// Works without startDesktop, so the first run has no display variable at all and the second gets
// one that leads nowhere.
TEST_F(TerminalSetUp, ListingWithoutAScreenSaysSo)
{
    QProcessEnvironment env = environment();
    const Outcome none = runProgram(env, {"--list-targets"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(terminalLines(none.err),
              QStringLiteral("no screen can be reached: neither DISPLAY nor WAYLAND_DISPLAY is set"));
    // An X display nobody serves: the program's own words, not the platform plug-in's abort.
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":65000"));
    // With --json too, the reason goes to stderr and stdout stays empty, so a script reading it
    // gets no half-made answer.
    const Outcome gone = runProgram(env, {"--list-targets", "--json"});
    EXPECT_EQ(gone.exitCode, 2);
    EXPECT_TRUE(terminalLines(gone.err).startsWith(QLatin1String("no screen can be reached: ")))
        << gone.err.toStdString();
    EXPECT_TRUE(gone.out.isEmpty());
}

// First come runs with no program in the background, then the same pairing with one running. The
// rows depend on their order: the fourth pairs, the fifth forgets that pairing, and the sixth
// finds none, which leaves the store unpaired for the second part.
TEST_F(TerminalSetUp, PairsThroughTheAccountServiceAndTellsTheRunningProgram)
{
    DevService service;
    ASSERT_TRUE(service.start()) << service.lastError().toStdString();
    const QString pin = service.issuePin(QStringLiteral("Lab account"));
    ASSERT_FALSE(pin.isEmpty());
    const QString account = service.accountUrl().toString();
    // Changes only the first character, to B if it was A and otherwise to A. The length and the
    // letters stay valid, so it is the service that has to refuse this PIN and not the check of
    // its form.
    const QString wrongPin = pin.at(0) == QLatin1Char('A') ? QStringLiteral("B") + pin.mid(1)
                                                           : QStringLiteral("A") + pin.mid(1);
    // Nothing listens on this port, so the pairing fails at the connection and not at an answer of
    // the service.
    const quint16 closedPort = freeLoopbackPort();

    const struct
    {
        // The accepted row writes the PIN as a person might, with a dash in the middle and the
        // second half in lower case: ABCDEFGH would be given as ABCD-efgh.
        QStringList arguments;
        int exitCode;
        // Empty where the reason comes from the failed connection: then only the beginning "not
        // paired: " is checked.
        QString line;
    } rows[] = {
        {{"--pair", "12", "--account-url", account},
         1,
         "not paired: A device PIN has 8 characters (never the digits 0 and 1 or the letters O, I and L)."},
        {{"--pair", wrongPin, "--account-url", account},
         1,
         "not paired: No account has this PIN. Check the 8-character device PIN in ORVA Settings › My devices."},
        {{"--pair", pin, "--account-url", QStringLiteral("http://127.0.0.1:%1").arg(closedPort)}, 1, QString()},
        {{"--pair", pin.left(4) + "-" + pin.mid(4).toLower(), "--account-url", account},
         0,
         "paired with ORVA (account: Lab account)"},
        {{"--unpair", "--account-url", account}, 0, "the pairing with ORVA is forgotten on this PC"},
        {{"--unpair", "--account-url", account}, 0, "not paired with ORVA"},
    };
    for (const auto &row : rows) {
        const std::string label = row.arguments.join(QLatin1Char(' ')).toStdString();
        const Outcome outcome = runProgram(environment(), QStringList{"--lang", "en"} + row.arguments);
        EXPECT_EQ(outcome.exitCode, row.exitCode) << label << "\n" << outcome.err.toStdString();
        const QString line = row.exitCode == 0 ? outcome.out.trimmed() : terminalLines(outcome.err);
        if (row.line.isEmpty())
            EXPECT_TRUE(line.startsWith(QLatin1String("not paired: "))) << label << ": " << line.toStdString();
        else
            EXPECT_EQ(line, row.line) << label;
        // The PIN is no one's business: not in the program's output, not in the service's.
        EXPECT_FALSE(outcome.err.contains(pin, Qt::CaseInsensitive) || outcome.out.contains(pin, Qt::CaseInsensitive))
            << label;
    }
    EXPECT_FALSE(service.lines().join('\n').contains(pin));

    // A program already runs: the new pairing goes to it, no second program starts.
    RunningProgram program(environment(), {"--fake-capture", "--no-advertise", "--start", "--lang", "en", "--bind",
                                           "127.0.0.1", "--port", "0", "--quit-after", "60", "--account-url", account,
                                           "--relay-url", service.relayUrl().toString()});
    // The program has to be up before the next run, or that run would find nobody to hand the
    // pairing to.
    ASSERT_TRUE(program.waitForLog(QStringLiteral("listening on"))) << program.log().toStdString();
    // The PIN that was used and forgotten above is taken again, so pairing once does not use it
    // up.
    const Outcome paired = runProgram(environment(), {"--lang", "en", "--pair", pin, "--account-url", account});
    EXPECT_EQ(paired.exitCode, 0) << paired.err.toStdString();
    EXPECT_EQ(paired.out.trimmed(),
              QStringLiteral("paired with ORVA (account: Lab account); the running program uses it now"));
    // The pairing run can end before the link is up, so this is awaited before the status below is
    // expected to say "online".
    EXPECT_TRUE(program.waitForLog(QStringLiteral("link Online"))) << program.log().toStdString();
    const Outcome status = runProgram(environment(), {"--status"});
    ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(status.out.toUtf8()).object();
    EXPECT_EQ(report.value("link").toString(), QStringLiteral("online"));
    EXPECT_EQ(report.value("account").toString(), QStringLiteral("Lab account"));
    EXPECT_FALSE(program.log().contains(pin, Qt::CaseInsensitive));
}

// Asks once with no program running, once with one, and then tries a second start beside it.
TEST_F(TerminalSetUp, StatusOfTheRunningProgramAsOneJsonObject)
{
    const Outcome none = runProgram(environment(), {"--status"});
    // 3 stands for "not running", apart from the 2 of a refused command line and the 1 of a failed
    // pairing.
    EXPECT_EQ(none.exitCode, 3);
    EXPECT_EQ(terminalLines(none.err), QStringLiteral("ORVA Riradi Dezuro is not running"));
    EXPECT_TRUE(none.out.isEmpty());

    RunningProgram program(environment(),
                           {"--fake-capture", "--no-link", "--no-advertise", "--start", "--name", "Lobby", "--fps",
                            "60", "--bind", "127.0.0.1", "--port", "0", "--quit-after", "60"});
    ASSERT_TRUE(program.waitForLog(QStringLiteral("listening on"))) << program.log().toStdString();
    const Outcome status = runProgram(environment(), {"--status"});
    ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
    // Exactly one line break: the object is on a single line, so a script can read it as one line.
    EXPECT_EQ(status.out.count(QLatin1Char('\n')), 1);
    const QJsonObject report = QJsonDocument::fromJson(status.out.toUtf8()).object();
    EXPECT_EQ(report.value("sending"), QJsonValue(true)) << status.out.toStdString();
    // No target was given and nothing is stored, so this is the default, the first display.
    EXPECT_EQ(report.value("target").toString(), QStringLiteral("display:0"));
    EXPECT_EQ(report.value("name").toString(), QStringLiteral("Lobby"));
    EXPECT_EQ(report.value("chosenFps").toInt(), 60);
    // The program was started with port 0, which lets the system pick one. The report has to give
    // the port really in use.
    EXPECT_GT(report.value("port").toInt(), 0);
    EXPECT_EQ(report.value("receivers").toInt(), 0);
    EXPECT_EQ(report.value("tally").toObject(), QJsonObject({{"program", false}, {"preview", false}}));
    // Off because of --no-link, and the next one because of --no-advertise.
    EXPECT_EQ(report.value("link").toString(), QStringLiteral("off"));
    EXPECT_EQ(report.value("dnssd").toString(), QStringLiteral("off"));
    // Only the presence of these two keys is checked, not their values.
    EXPECT_TRUE(report.contains("problem"));
    EXPECT_TRUE(report.contains("size"));

    // Choices for a new start while one runs would be lost in the hand-over: refused.
    const Outcome second = runProgram(environment(), {"--name", "Other"});
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_TRUE(terminalLines(second.err).startsWith(QLatin1String("ORVA Riradi Dezuro is already running")));
    // The refusal has to come before anything reaches the running program, so its log shows no
    // trace of the second start.
    EXPECT_FALSE(program.log().contains(QStringLiteral("another start asked for the window")));
}

// A forked child takes the program's socket path under another user id and reports over a pipe
// what it receives. The status run must recognise the foreign owner and leave without sending it a
// byte.
TEST_F(TerminalSetUp, StatusNeverAsksASocketOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    // The runtime folder as a careless set-up leaves it: open to everyone.
    const QString runtime = environment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    // 0711 lets other users pass through the home folder without listing it. In the runtime
    // folder, 01777 then lets the child create its socket.
    ASSERT_EQ(::chmod(QFile::encodeName(environment().value(QStringLiteral("HOME"))).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 01777), 0);
    // Made before the fork, because building it allocates memory and the child may only use system
    // calls.
    const QByteArray path = QFile::encodeName(socketPath());

    // The child writes to report[1] and the parent reads from report[0]. The parent closes its
    // copy of the writing end, so if the child dies its read ends with 0 instead of blocking.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // System calls only: a child of a threaded process. It says "r" when it listens,
        // then how many bytes the one client it takes sent within five seconds.
        const int listening = orva::testing::listenAsAnotherUser(path.constData(), 4);
        // Leaves without writing "r", so the parent's first read fails its check. _exit skips the
        // clean-up that the copied test process would otherwise run a second time.
        if (listening < 0)
            ::_exit(2);
        (void)!::write(report[1], "r", 1);
        const int client = ::accept(listening, nullptr, nullptr);
        char bytes[64];
        pollfd wait{client, POLLIN, 0};
        // A client that hangs up without sending also wakes poll, and read then returns 0, the
        // same as when five seconds pass in silence.
        const ssize_t got = ::poll(&wait, 1, 5000) > 0 ? ::read(client, bytes, sizeof bytes) : 0;
        // Squeezes the count into one digit: 0 bytes or a read error give '0', 5 give '5', 40 give
        // '9'. The parent only needs to tell zero from more.
        const char count = char('0' + (got > 9 ? 9 : got < 0 ? 0 : got));
        (void)!::write(report[1], &count, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    char byte = 0;
    // Blocks until the child listens, so the status run cannot come too early and find no socket.
    ASSERT_EQ(::read(report[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'r');

    const Outcome status = runProgram(environment(), {"--status"});
    // The same code as with no program at all: a socket held by someone else does not count as
    // this user's running program.
    EXPECT_EQ(status.exitCode, 3);
    EXPECT_TRUE(terminalLines(status.err).contains(QStringLiteral("held by user 65534"))) << status.err.toStdString();
    EXPECT_TRUE(status.out.isEmpty());
    // Waits for the child's second byte, which comes once the client has hung up, sent something
    // or stayed silent for five seconds.
    ASSERT_EQ(::read(report[0], &byte, 1), 1);
    EXPECT_EQ(byte, '0') << "the other user's listener was sent a request";
    ::close(report[0]);
    ::waitpid(other, nullptr, 0);
}
