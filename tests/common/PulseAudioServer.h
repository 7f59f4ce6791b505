#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

#include <memory>

namespace orva::testing {

// A private PulseAudio daemon in a runtime folder of its own, with a null sink as the
// default output, so tests can play into it and record its monitor. While it runs this
// process's XDG_RUNTIME_DIR and PULSE_SERVER point at it (children inherit them); stop()
// or the destructor ends it and puts them back.
class PulseAudioServer
{
public:
    PulseAudioServer() = default;
    ~PulseAudioServer();

    PulseAudioServer(const PulseAudioServer &) = delete;
    PulseAudioServer &operator=(const PulseAudioServer &) = delete;

    // Empty when this machine can run it, else why not.
    static QString unavailableReason();
    // Whether tests must fail rather than skip without it (ORVA_REQUIRE_PULSEAUDIO, as in CI).
    static bool isRequired();

    static constexpr char kSinkName[] = "orva_null";

    bool start(QString *error);
    void stop();
    bool isRunning() const { return m_pid > 0; }
    // The daemon alone, as a restart of the user's sound server does it: the runtime
    // folder, its socket path and this process's variables stay.
    void stopDaemon();
    bool startDaemonAgain(QString *error);

    // Adds a second null sink and makes it the default output.
    bool switchDefaultSink(const QString &name, QString *error);
    // Plays `seconds` of a sine tone of `hertz` at `amplitude` (0..1) into the default sink,
    // in the background; stopped with the server at the latest.
    bool playTone(double hertz, double amplitude, double seconds, QString *error);

private:
    bool launchDaemon(QString *error);
    bool pactl(const QStringList &arguments, QString *error) const;

    std::unique_ptr<QTemporaryDir> m_runtime;
    pid_t m_pid = -1;
    pid_t m_playerPid = -1;
    QByteArray m_oldRuntime;
    QByteArray m_oldServer;
};

} // namespace orva::testing
