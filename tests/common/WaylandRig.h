#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace orva::testing {

// A headless Wayland desktop with a real screen-cast portal, made from the scripts in
// tests/rigs/wayland: sway on a 1920x1080 headless output, a private session bus,
// pipewire and wireplumber, and the portal (its wlroots backend in a copy patched to
// cast from shared memory). Everything lives in a private folder and runtime directory,
// so rigs of parallel tests do not meet. The desktop's chooser is a script whose answer
// the test sets and whose calls it counts.
//
// Everything it started is stopped by stop() or the destructor; the leftovers of a test
// process that died are stopped by the next start().
class WaylandRig
{
public:
    WaylandRig();
    ~WaylandRig();
    WaylandRig(const WaylandRig &) = delete;
    WaylandRig &operator=(const WaylandRig &) = delete;

    // Empty when this machine can host it, else why not.
    static QString unavailableReason();

    bool start(QString *error);
    void stop();

    // `base` with what a client of the desktop needs (display, bus, runtime directory).
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    QString busAddress() const;

    // The chooser picks this output; empty: the user declines.
    void setChooserAnswer(const QString &outputName);
    int chooserCalls() const;

    // Changes the headless output's mode, as a user changing the screen resolution would.
    bool setOutputSize(QSize size, QString *error) const;

    // Restarts a part of the desktop under running casts (restart.sh): the media server
    // (the casts' streams break) or the portal's backend (the casts' nodes go away). A new
    // cast works once this returns.
    enum class RigPart { PipeWire, PortalBackend };
    bool restart(RigPart part, QString *error) const;

    // Shows the full-screen pattern window (see PatternWindow.cpp); null on failure.
    std::unique_ptr<QProcess> showPattern(double blinkHz, QString *error) const;

    // The rig's logs, for a failing test's message.
    QString logs() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QProcessEnvironment m_clientVariables;
    bool m_running = false;
};

// Test fixture: a running rig for every test, skipped with a clear message where the
// machine cannot host it, unless ORVA_REQUIRE_WAYLAND_RIG is set (as in CI): then that
// is a failure.
class WaylandRigTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    WaylandRig rig;
};

} // namespace orva::testing
