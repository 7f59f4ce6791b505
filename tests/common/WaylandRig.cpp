/*
 * Brings up and takes down a private Wayland session through shell scripts that share one
 * temporary folder, and gives tests the environment for reaching it. start() clears leftovers of
 * dead test processes, creates the folder, runs up.sh and reads the variables from rig.env, which
 * environment() lays over a base environment for child programs. Files in the same folder carry
 * the chooser's answer and calls, and the logs. stop() runs down.sh before it deletes the folder,
 * and the test fixture wraps both around each test.
 */
#include "tests/common/WaylandRig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

namespace orva::testing {

namespace {

const QString kScripts = QStringLiteral(ORVA_WAYLAND_RIG_DIR);
const QString kPatternWindow = QStringLiteral(ORVA_BIN_DIR "/orva-pattern-window");
// Folder names are this prefix, the pid of the test process and a random part, as in
// orva-wlrig-1234-aB3xYz. start() builds them and stopOrphans() takes them apart, so the two must
// agree.
const QString kPrefix = QStringLiteral("orva-wlrig-");
// The one xdg-desktop-portal-wlr build the rig knows how to patch (Debian 12, 0.7.0-1 amd64).
const QByteArray kPortalBackendSha256 = "0d42d4419042dc7b2865f8c6c474a92fc7028f26752d6adac01793325685f3c6";
constexpr int kScriptTimeoutMs = 30000;

// Returns an empty text on success, else the reason with what the script printed. The script
// learns the rig's folder from the variable RIG.
QString runScript(const QString &script, const QString &rigDir, const QStringList &arguments = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RIG"), rigDir);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/bash"), QStringList{kScripts + QLatin1Char('/') + script} + arguments);
    if (!process.waitForFinished(kScriptTimeoutMs)) {
        // The wait after the kill lets the process end before its output is collected.
        process.kill();
        process.waitForFinished();
        return script + QStringLiteral(" did not finish: ") + QString::fromUtf8(process.readAll());
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return script + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll());
    return {};
}

// Rigs whose test process died without stopping them.
void stopOrphans()
{
    const QDir tmp = QDir::temp();
    for (const QString &name : tmp.entryList({kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // From orva-wlrig-1234-aB3xYz, mid() leaves 1234-aB3xYz and the first section is 1234.
        const pid_t pid = name.mid(kPrefix.size()).section(QLatin1Char('-'), 0, 0).toInt(&ok);
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone shows that
        // it is gone; EPERM means it lives under another user, so that rig is left alone. A pid of
        // 0 must not get this far, as kill() would take it for the caller's own process group.
        if (!ok || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        // down.sh is given the folder, so it runs before the folder is removed.
        runScript(QStringLiteral("down.sh"), tmp.filePath(name));
        QDir(tmp.filePath(name)).removeRecursively();
    }
}

} // namespace

WaylandRig::WaylandRig() = default;

WaylandRig::~WaylandRig()
{
    stop();
}

QString WaylandRig::unavailableReason()
{
    // Worked out once per process, as it hashes a whole program file; something installed later
    // goes unnoticed until the next run.
    static const QString reason = []() -> QString {
        if (::geteuid() != 0)
            return QStringLiteral("needs root (the compositor runs as a user of its own)");
        for (const char *program : {"sway", "swaymsg", "pipewire", "wireplumber", "pw-cli", "dbus-daemon", "dbus-send",
                                    "setpriv", "useradd"}) {
            // The second search covers /usr/sbin, which PATH may lack and where useradd usually
            // lies.
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()
                && QStandardPaths::findExecutable(QString::fromLatin1(program), {QStringLiteral("/usr/sbin")})
                       .isEmpty())
                return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(program));
        }
        for (const QString &file :
             {QStringLiteral("/usr/libexec/xdg-desktop-portal"), QStringLiteral("/usr/libexec/xdg-permission-store"),
              QStringLiteral("/usr/bin/python3"), kPatternWindow}) {
            if (!QFileInfo(file).isExecutable())
                return QStringLiteral("%1 is missing").arg(file);
        }
        QFile backend(QStringLiteral("/usr/libexec/xdg-desktop-portal-wlr"));
        if (!backend.open(QIODevice::ReadOnly))
            return QStringLiteral("xdg-desktop-portal-wlr is not installed");
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&backend);
        if (hash.result().toHex() != kPortalBackendSha256)
            return QStringLiteral("xdg-desktop-portal-wlr is not the 0.7.0-1 build the rig patches");
        return {};
    }();
    return reason;
}

bool WaylandRig::start(QString *error)
{
    stop();
    stopOrphans();
    // The pid in the name lets a later run see whether the owner is still alive; QTemporaryDir
    // replaces the XXXXXX.
    m_dir = std::make_unique<QTemporaryDir>(
        QDir::temp().filePath(kPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX")));
    if (!m_dir->isValid()) {
        *error = QStringLiteral("no folder for the rig: ") + m_dir->errorString();
        return false;
    }
    m_running = true; // from here on, stop() has something to undo
    const QString failure = runScript(QStringLiteral("up.sh"), m_dir->path());
    if (!failure.isEmpty()) {
        *error = failure + logs();
        stop();
        return false;
    }
    QFile variables(m_dir->filePath(QStringLiteral("rig.env")));
    if (!variables.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("up.sh wrote no rig.env");
        stop();
        return false;
    }
    m_clientVariables.clear();
    // Each line is split at its first equals sign only, since values may hold more: A=unix:path=/x
    // gives the key A and the value unix:path=/x. Lines with no sign, or nothing before it, are
    // passed over.
    for (const QByteArray &line : variables.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            m_clientVariables.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return true;
}

void WaylandRig::stop()
{
    // Does nothing when no rig was started, so it may be called repeatedly. The client variables
    // stay as they were until the next successful start() replaces them.
    if (m_running && m_dir)
        runScript(QStringLiteral("down.sh"), m_dir->path());
    m_running = false;
    m_dir.reset();
}

QProcessEnvironment WaylandRig::environment(QProcessEnvironment base) const
{
    // DISPLAY could lead a client to an X server outside the rig, and an inherited QT_QPA_PLATFORM
    // such as offscreen would keep a Qt program off Wayland. They go before the rig's own
    // variables are added, so whatever rig.env sets wins.
    base.remove(QStringLiteral("DISPLAY"));
    base.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString &key : m_clientVariables.keys())
        base.insert(key, m_clientVariables.value(key));
    return base;
}

QString WaylandRig::busAddress() const
{
    return m_clientVariables.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
}

// Needs a started rig, as the file lies in its folder. Each call replaces the whole file, so the
// last name given is the one that stands.
void WaylandRig::setChooserAnswer(const QString &outputName)
{
    QFile answer(m_dir->filePath(QStringLiteral("chooser-answer")));
    if (answer.open(QIODevice::WriteOnly | QIODevice::Truncate))
        answer.write(outputName.toUtf8() + '\n');
}

// Counts line ends, so three finished lines give 3; a file that does not exist yet gives 0.
int WaylandRig::chooserCalls() const
{
    QFile calls(m_dir->filePath(QStringLiteral("chooser-calls")));
    if (!calls.open(QIODevice::ReadOnly))
        return 0;
    return int(calls.readAll().count('\n'));
}

bool WaylandRig::setOutputSize(QSize size, QString *error) const
{
    QProcess swaymsg;
    swaymsg.setProcessEnvironment(environment());
    swaymsg.setProcessChannelMode(QProcess::MergedChannels);
    // HEADLESS-1 is the name sway gives its first headless output. A size of 1280 by 720 becomes
    // "output HEADLESS-1 resolution 1280x720".
    swaymsg.start(QStringLiteral("swaymsg"),
                  {QStringLiteral("output"), QStringLiteral("HEADLESS-1"), QStringLiteral("resolution"),
                   QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
    if (swaymsg.waitForFinished(10000) && swaymsg.exitStatus() == QProcess::NormalExit && swaymsg.exitCode() == 0)
        return true;
    *error = QStringLiteral("swaymsg: ") + QString::fromUtf8(swaymsg.readAll());
    return false;
}

// The error text doubles as the result: runScript() leaves it empty on success, so the pointer
// must not be null and an older message is cleared.
bool WaylandRig::restart(RigPart part, QString *error) const
{
    if (!m_dir) {
        *error = QStringLiteral("the rig is not running");
        return false;
    }
    *error = runScript(QStringLiteral("restart.sh"), m_dir->path(),
                       {part == RigPart::PipeWire ? QStringLiteral("pipewire") : QStringLiteral("portal-backend")});
    if (!error->isEmpty())
        *error += logs();
    return error->isEmpty();
}

// Returns only once the window reports that it is shown; the caller then owns the running process.
// On failure the process is ended and the result is null.
std::unique_ptr<QProcess> WaylandRig::showPattern(double blinkHz, QString *error) const
{
    auto window = std::make_unique<QProcess>();
    QProcessEnvironment env = environment();
    // environment() has removed this variable, so it is set again here to hold the window to
    // Wayland.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    window->setProcessEnvironment(env);
    window->setProcessChannelMode(QProcess::MergedChannels);
    window->start(kPatternWindow, {QStringLiteral("--blink"), QString::number(blinkHz)});
    QByteArray output;
    // At most 300 rounds of up to 50 ms each, about 15 s. Output ends a round early, so a
    // talkative program uses the rounds up sooner.
    for (int waited = 0; waited < 15000; waited += 50) {
        output += window->readAll();
        // The search runs over all output so far, because the message may arrive split between two
        // reads.
        if (output.contains("pattern: shown 1920x1080"))
            return window;
        if (window->state() == QProcess::NotRunning)
            break;
        window->waitForReadyRead(50);
    }
    *error = QStringLiteral("the pattern window did not show: ") + QString::fromUtf8(output);
    window->kill();
    window->waitForFinished();
    return nullptr;
}

QString WaylandRig::logs() const
{
    if (!m_dir)
        return {};
    QString text;
    const QDir logDir(m_dir->filePath(QStringLiteral("logs")));
    for (const QString &name : logDir.entryList(QDir::Files)) {
        QFile log(logDir.filePath(name));
        // Only the last 2000 bytes of each log are kept, which holds the error message to a
        // readable length.
        if (log.open(QIODevice::ReadOnly))
            text += QStringLiteral("\n--- %1\n").arg(name) + QString::fromUtf8(log.readAll().right(2000));
    }
    return text;
}

void WaylandRigTest::SetUp()
{
    const QString reason = WaylandRig::unavailableReason();
    if (!reason.isEmpty()) {
        // An empty value counts as not set. FAIL and GTEST_SKIP both return from SetUp(), so the
        // rig is not started after either.
        if (!qEnvironmentVariableIsEmpty("ORVA_REQUIRE_WAYLAND_RIG"))
            FAIL() << "Wayland rig required but unavailable: " << reason.toStdString();
        GTEST_SKIP() << "Wayland rig: " << reason.toStdString();
    }
    QString error;
    ASSERT_TRUE(rig.start(&error)) << error.toStdString();
}

void WaylandRigTest::TearDown()
{
    // GoogleTest also calls TearDown() after a SetUp() that failed or skipped; stop() then finds
    // nothing to undo.
    rig.stop();
}

} // namespace orva::testing
