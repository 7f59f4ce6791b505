#include "sender/shell/SenderMain.h"

#include "sender/capture/CaptureLoader.h"
#include "sender/core/SenderCore.h"
#include "sender/core/ApplicationIdentity.h"
#include "sender/shell/Autostart.h"
#include "sender/shell/CommandLine.h"
#include "sender/shell/LinkSetup.h"
#include "sender/shell/OpenFileLimit.h"
#include "sender/shell/QuitOnSignal.h"
#include "sender/core/SenderSettings.h"
#include "sender/shell/StatusLog.h"
#include "sender/ui/Theme.h"
#include "sender/ui/UiLanguage.h"
#include "sender/shell/WindowAssembly.h"
#include "sender/ui/SenderWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QHostAddress>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace orva::sender {

namespace {

// Without any display the program still runs (a test card source, a headless OMT
// sender): Qt's offscreen platform stands in for a screen.
bool chooseHeadlessPlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return false;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

const QSize kTestCardSize(1920, 1080);

std::unique_ptr<CaptureSource> createCaptureSource(const QCommandLineParser &parser)
{
    return loadCaptureSource(parser.isSet(QLatin1String(option::kFakeCapture)), kTestCardSize);
}

// What the send button does. The window takes this over once it exists.
void startSendingAtLaunch(SenderCore &core)
{
    QString error;
    if (!core.startSending(&error))
        qWarning("ORVA Riradi Dezuro: cannot start sending: %s", qPrintable(error));
}

} // namespace

int runSender(int argc, char **argv)
{
    applyApplicationIdentity();
    const bool headless = chooseHeadlessPlatform();

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QuitOnSignal quitOnSignal;
    if (headless)
        qInfo("ORVA Riradi Dezuro: no display, running on the offscreen platform");

    QCommandLineParser parser;
    addSenderOptions(parser);
    parser.process(app); // help, version and unknown options end the process here

    std::optional<int> quitAfterMs;
    if (parser.isSet(QLatin1String(option::kQuitAfter))) {
        const QString value = parser.value(QLatin1String(option::kQuitAfter));
        quitAfterMs = quitAfterMilliseconds(value);
        if (!quitAfterMs) {
            std::fprintf(stderr, "%s\n", qPrintable(invalidOptionValueText(option::kQuitAfter, value)));
            return 1;
        }
    }
    QHostAddress listenAddress(QHostAddress::Any);
    if (parser.isSet(QLatin1String(option::kBind))) {
        const QString value = parser.value(QLatin1String(option::kBind));
        const std::optional<QHostAddress> bind = bindAddressFromOption(value);
        if (!bind) {
            std::fprintf(stderr, "%s\n", qPrintable(invalidOptionValueText(option::kBind, value)));
            return 1;
        }
        listenAddress = *bind;
    }
    raiseOpenFileLimit();

    QSettings store;
    SenderSettings startupSettings = loadSenderSettings(store);
    logSettingsStoreProblem(store, SettingsAccess::Read);
    const bool hadTarget = store.contains(QStringLiteral("target"));

    // Before any window: --lang for this run only, else the stored choice, else the system's.
    const QString requestedLanguage = parser.isSet(QLatin1String(option::kLang))
        ? parser.value(QLatin1String(option::kLang)) : startupSettings.language;
    installLanguage(resolveLanguage(requestedLanguage, systemUiLanguages()));
    applyTheme(app);
    QApplication::setWindowIcon(appIcon());

    SenderCore core(createCaptureSource(parser));
    StatusLog statusLog(&core);

    const PortRange ports = portRangeFromOption(parser.value(QLatin1String(option::kPort)));
    core.setNetwork(listenAddress, ports.lowest, ports.highest,
                    !parser.isSet(QLatin1String(option::kNoAdvertise)));
    // The autostart entry, not the stored flag, says whether the program starts with the system.
    startupSettings.autostart = isAutostartEnabled();
    core.applySettings(startupSettings);

    // Pairing needs the window's PIN field; without it the link runs a stored pairing.
    OrvaLink link(&core, linkConfigFromOptions(parser));
    LinkLog linkLog(&link);
    const bool linkWanted = !parser.isSet(QLatin1String(option::kNoLink));

    const bool grab = parser.isSet(QLatin1String(option::kGrab));
    const std::unique_ptr<SenderWindow> window = createMainWindow(core, store, grab);

    QObject::connect(&app, &QCoreApplication::aboutToQuit, &core, [&core, &store, &link] {
        SenderSettings last = core.settings();
        // Sending the user started resumes at the next launch; a mixer's pick does not.
        last.resume = core.isSending() && !link.startedByMixer();
        core.applySettings(last);
        saveSenderSettings(last, store);
        store.sync();
        logSettingsStoreProblem(store, SettingsAccess::Write);
        link.shutdown();
        core.stopSending();
    });

    if (parser.isSet(QLatin1String(option::kStart)) || (startupSettings.resume && hadTarget))
        startSendingAtLaunch(core);
    if (linkWanted)
        link.start();

    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
        if (grab)
            grabWindowLater(*window, parser.value(QLatin1String(option::kGrab)));
    }

    if (quitAfterMs)
        QTimer::singleShot(*quitAfterMs, &app, &QCoreApplication::quit);

    return QApplication::exec();
}

} // namespace orva::sender
