/*
 * Runs a pulseaudio process in a temporary runtime folder and points this process's environment at
 * it. start() saves two variables, replaces them and calls launchDaemon(), which polls with pactl
 * until the daemon answers; pactl and paplay find the server through those variables, so they must
 * be set before either runs. stopDaemon() and startDaemonAgain() replace the daemon but keep the
 * folder, while stop() also restores the variables and deletes the folder.
 */
#include "tests/common/PulseAudioServer.h"

#include "tests/common/ChildProcess.h"

#include <QFile>
#include <QProcess>

#include <chrono>
#include <thread>

namespace orva::testing {

namespace {

constexpr int kStartMs = 10000;

// A null value stands for a variable that was not set at all, which differs from one set to an
// empty text, so it is removed rather than set to nothing.
void restoreVariable(const char *name, const QByteArray &value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

PulseAudioServer::~PulseAudioServer()
{
    stop();
}

QString PulseAudioServer::unavailableReason()
{
    for (const char *program : {"pulseaudio", "pactl", "paplay", "sox"})
        if (findProgram(QLatin1String(program)).isEmpty())
            return QStringLiteral("%1 is not installed (packages pulseaudio, pulseaudio-utils, sox)")
                .arg(QLatin1String(program));
    return {};
}

bool PulseAudioServer::isRequired()
{
    // Being set is enough: any value counts, even an empty one or 0.
    return qEnvironmentVariableIsSet("ORVA_REQUIRE_PULSEAUDIO");
}

// A time-out, a crash and a non-zero status all count as failure. The error pointer may be null,
// as in the start-up poll, where failures are expected.
bool PulseAudioServer::pactl(const QStringList &arguments, QString *error) const
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pactl %1: %2")
                         .arg(arguments.join(QLatin1Char(' ')),
                              QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

bool PulseAudioServer::start(QString *error)
{
    // An earlier run is ended first, so that the values saved below are the process's own and not
    // those of the previous server.
    stop();
    m_runtime = std::make_unique<QTemporaryDir>();
    if (!m_runtime->isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Access for the owner alone (0700), as is required of an XDG runtime folder.
    QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_oldServer = qgetenv("PULSE_SERVER");
    qputenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit());
    // The socket lies at pulse/native below the runtime folder: for /tmp/x the value is
    // unix:/tmp/x/pulse/native.
    qputenv("PULSE_SERVER", QByteArray("unix:") + m_runtime->path().toLocal8Bit() + "/pulse/native");
    if (!launchDaemon(error)) {
        stop();
        return false;
    }
    return true;
}

void PulseAudioServer::stopDaemon()
{
    // The player goes first because it is a client of the daemon.
    terminate(m_playerPid);
    terminate(m_pid);
}

bool PulseAudioServer::startDaemonAgain(QString *error)
{
    if (!m_runtime) {
        *error = QStringLiteral("the server was never started");
        return false;
    }
    stopDaemon();
    return launchDaemon(error);
}

bool PulseAudioServer::launchDaemon(QString *error)
{
    // -n leaves out the default start-up script, so the modules to load are named here;
    // --exit-idle-time=-1 keeps the daemon alive while no client is connected.
    const Spawned daemon = spawn(
        {QStringLiteral("pulseaudio"), QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
         QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
         QStringLiteral("--log-target=stderr"),
         QStringLiteral("--load=module-null-sink sink_name=%1 rate=48000 channels=2").arg(QLatin1String(kSinkName)),
         QStringLiteral("--load=module-native-protocol-unix")},
        -1, -1);
    if (daemon.pid < 0) {
        *error = daemon.error;
        return false;
    }
    m_pid = daemon.pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    // An answer to "pactl info" counts as up. One such call may itself take up to 5 s, so the
    // whole wait can run past kStartMs.
    while (!pactl({QStringLiteral("info")}, nullptr)) {
        if (waitForExit(m_pid, 0) || std::chrono::steady_clock::now() >= deadline) {
            *error = QStringLiteral("pulseaudio did not start");
            terminate(m_pid);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!pactl({QStringLiteral("set-default-sink"), QLatin1String(kSinkName)}, error)) {
        terminate(m_pid);
        return false;
    }
    return true;
}

bool PulseAudioServer::switchDefaultSink(const QString &name, QString *error)
{
    return pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                  QStringLiteral("sink_name=%1").arg(name), QStringLiteral("rate=48000"), QStringLiteral("channels=2")},
                 error)
           && pactl({QStringLiteral("set-default-sink"), name}, error);
}

bool PulseAudioServer::playTone(double hertz, double amplitude, double seconds, QString *error)
{
    // The previous player is ended before sox rewrites tone.wav, the file it may still be reading.
    terminate(m_playerPid);
    const QString tone = m_runtime->filePath(QStringLiteral("tone.wav"));
    QProcess synth;
    // The tone is written in full before paplay starts. For 440 Hz, amplitude 0.5 and 2 seconds
    // the effects are "synth 2 sine 440 vol 0.5", giving 2 x 48000 = 96000 stereo frames.
    synth.start(QStringLiteral("sox"),
                {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                 QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                 QString::number(seconds), QStringLiteral("sine"), QString::number(hertz), QStringLiteral("vol"),
                 QString::number(amplitude)});
    if (!synth.waitForFinished(10000) || synth.exitCode() != 0) {
        *error = QStringLiteral("sox: %1").arg(QString::fromLocal8Bit(synth.readAllStandardError()));
        return false;
    }
    // paplay plays through the server this process points at.
    const Spawned player = spawn({QStringLiteral("paplay"), tone}, -1, -1);
    if (player.pid < 0) {
        *error = player.error;
        return false;
    }
    m_playerPid = player.pid;
    return true;
}

void PulseAudioServer::stop()
{
    stopDaemon();
    // The first stop() resets m_runtime, so a later one, the destructor's included, does not touch
    // the variables again.
    if (m_runtime) {
        restoreVariable("XDG_RUNTIME_DIR", m_oldRuntime);
        restoreVariable("PULSE_SERVER", m_oldServer);
        m_runtime.reset();
    }
}

} // namespace orva::testing
