#include "sender/shell/SenderMain.h"

#include "sender/capture/CaptureLoader.h"
#include "sender/core/SenderCore.h"
#include "sender/core/ApplicationIdentity.h"
#include "sender/system/Autostart.h"
#include "sender/system/ConnectivityWatch.h"
#include "sender/shell/CommandLine.h"
#include "sender/shell/LinkSetup.h"
#include "sender/shell/OpenFileLimit.h"
#include "sender/shell/QuitOnSignal.h"
#include "sender/shell/RunChoices.h"
#include "sender/shell/SingleInstance.h"
#include "sender/shell/StatusReport.h"
#include "sender/shell/TerminalCommands.h"
#include "sender/shell/TrayController.h"
#include "sender/shell/WindowActivation.h"
#include "sender/core/SenderSettings.h"
#include "sender/core/SettingsStore.h"
#include "sender/shell/StatusLog.h"
#include "sender/ui/Theme.h"
#include "sender/ui/UiLanguage.h"
#include "sender/shell/WindowAssembly.h"
#include "sender/ui/SenderWindow.h"

#include <QPushButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace orva::sender {

namespace {

// Without any display the program still runs (a test card source, a headless OMT
// sender): Qt's offscreen platform stands in for a screen.
bool chooseHeadlessPlatform()
{
    // A platform set by the user wins, even an empty one. The display variables below, in
    // contrast, count as missing when they are empty.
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

// What the send button does in a run without a window. Gives back why it failed.
QString startSendingAtLaunch(SenderCore &core)
{
    QString error;
    if (core.startSending(&error))
        return {};
    qWarning("ORVA Riradi Dezuro: cannot start sending: %s", qPrintable(error));
    return error;
}

// The terminal's commands are known before the application object exists: one that needs
// no screen gets none, and one that needs one is refused in its own words when there is
// none (the platform plug-in would end the process with an abort).
QStringList argumentVector(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

std::optional<int> prepareForTerminalCommand(const QStringList &arguments)
{
    QCommandLineParser early;
    addSenderOptions(early);
    if (!early.parse(arguments))
        return std::nullopt; // the real parse says why
    QString ignored;
    const std::optional<TerminalCommand> command = terminalCommandFromOptions(early, &ignored);
    if (!command)
        return std::nullopt;
    if (runsWithoutScreen(*command, early) && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::nullopt;
    }
    return refuseWithoutScreen(*command, early);
}

// Prints one line of refusal and gives the refusal's exit code.
int refuse(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    return kExitRefused;
}

} // namespace

int runSender(int argc, char **argv)
{
    // Before the application object, which takes the X11 startup id away.
    const StartupActivation launch = StartupActivation::fromEnvironment();
    applyApplicationIdentity();
    const QStringList originalArguments = argumentVector(argc, argv);
    if (const std::optional<int> refused = prepareForTerminalCommand(originalArguments))
        return *refused;
    const bool headless = chooseHeadlessPlatform();

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QuitOnSignal quitOnSignal;
    if (headless)
        qInfo("ORVA Riradi Dezuro: no display, running on the offscreen platform");

    QCommandLineParser parser;
    addSenderOptions(parser);
    parser.process(withNameOption(QApplication::arguments(),
                                  originalArguments)); // help, version and unknown options end the process here
    QString refusal;
    const std::optional<TerminalCommand> command = terminalCommandFromOptions(parser, &refusal);
    if (!command)
        return refuse(refusal);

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

    SingleInstance instance;
    // --status asks the running one; it needs nothing of this start.
    if (*command == TerminalCommand::Status)
        return runTerminalCommand(*command, {parser, instance, nullptr, {}, {}, {}});

    CaptureTargetLists lists;
    // Through the screen-sharing portal the desktop's dialog chooses the screen or window.
    if (*command == TerminalCommand::ListTargets || parser.isSet(QLatin1String(option::kTarget)))
        lists.desktopChooses = desktopChoosesTargets(parser.isSet(QLatin1String(option::kFakeCapture)));
    // Every value is checked before anything is stored or started.
    const std::optional<RunChoices> choices = runChoicesFromOptions(parser, lists, &refusal);
    if (!choices)
        return refuse(refusal);
    if (*command == TerminalCommand::None) {
        if (choices->any() && refuseChoicesWhileRunning(instance, &refusal))
            return refuse(refusal);
        // A second start only brings the running sender's window forward.
        if (instance.handOverOrListen(launch))
            return 0;
    }

    SettingsStore store;
    const SenderSettings storedSettings = loadSenderSettings(store);
    logSettingsStoreProblem(store, SettingsAccess::Read);
    const bool hadTarget = store.contains(QStringLiteral("target"));

    // Before any window or terminal text: --lang for this run only, else the stored choice,
    // else the system's.
    const QString requestedLanguage = parser.isSet(QLatin1String(option::kLang))
                                          ? parser.value(QLatin1String(option::kLang))
                                          : storedSettings.language;
    installLanguage(resolveLanguage(requestedLanguage, systemUiLanguages()));
    if (*command != TerminalCommand::None)
        return runTerminalCommand(*command, {parser, instance, &store, storedSettings, *choices, lists});

    SenderSettings startupSettings = choices->appliedTo(storedSettings);
    // The run's own choices stay out of the store unless the user changes them in the window.
    const StoredSettings storedForm = [runOnly = *choices, storedSettings](const SenderSettings &current) {
        return runOnly.storedForm(current, storedSettings);
    };

    applyTheme(app);
    QApplication::setWindowIcon(appIcon());

    std::unique_ptr<CaptureSource> source = createCaptureSource(parser);
    const bool desktopChooses = source->desktopChoosesTarget();
    SenderCore core(std::move(source));
    StatusLog statusLog(&core);

    const PortRange ports = portRangeFromOption(parser.value(QLatin1String(option::kPort)));
    core.setNetwork(listenAddress, ports.lowest, ports.highest, !parser.isSet(QLatin1String(option::kNoAdvertise)));
    // The autostart entry, not the stored flag, says whether the program starts with the system.
    startupSettings.autostart = isAutostartEnabled();
    core.applySettings(startupSettings);
    // What the capture follows (a renamed window, a moved monitor) is what the next start looks for.
    QObject::connect(&core, &SenderCore::targetFollowed, &store, [&core, &store] { saveSettingsNow(core, store); });

    OrvaLink link(&core, linkConfigFromOptions(parser));
    LinkLog linkLog(&link);
    const bool linkWanted = !parser.isSet(QLatin1String(option::kNoLink));

    const bool grab = parser.isSet(QLatin1String(option::kGrab));
    const std::unique_ptr<SenderWindow> window = createMainWindow(core, store, grab, desktopChooses, storedForm);
    if (window) {
        QObject::connect(window.get(), &SenderWindow::settingsChanged, &link, &OrvaLink::reportChange);
        if (linkWanted)
            window->setLink(&link);
        window->setSettingsProblem(settingsStoreProblem(store, SettingsAccess::Read));
    }

    TrayController tray(&core, linkWanted ? &link : nullptr);
    const bool trayAvailable = tray.isTrayAvailable();
    if (window && !trayAvailable)
        qInfo("ORVA Riradi Dezuro: no system tray, closing the window quits");
    const auto showWindow = [&window](const StartupActivation &activation) {
        if (window)
            bringWindowForward(*window, activation);
    };
    QObject::connect(&tray, &TrayController::openRequested, &app, [&showWindow] { showWindow({}); });
    QObject::connect(&tray, &TrayController::quitRequested, &app, &quitApplication);
    QObject::connect(&tray, &TrayController::toggleSendingRequested, &app, [&window, &core] {
        if (window)
            window->sendButton()->click();
        else if (core.isSending())
            core.stopSending();
        else
            startSendingAtLaunch(core);
    });
    if (window) {
        // Closing the window never quits while a tray icon can bring it back.
        QObject::connect(window.get(), &SenderWindow::hideRequested, &app, [&window, &tray] {
            if (tray.isTrayAvailable())
                window->hide();
            else
                quitApplication();
        });
        QObject::connect(window.get(), &SenderWindow::languageChosen, &tray, &TrayController::updateTray);
    }
    QObject::connect(&tray, &TrayController::trayAvailabilityChanged, &app, [&window, showWindow](bool available) {
        if (available) {
            qInfo("ORVA Riradi Dezuro: a system tray appeared, the icon is in it and closing the window hides it");
            return;
        }
        qInfo("ORVA Riradi Dezuro: the system tray went away, closing the window quits");
        // Nothing else could bring a hidden window back.
        if (window && !window->isVisible())
            showWindow({});
    });
    QObject::connect(&instance, &SingleInstance::showRequested, &app, showWindow);
    if (linkWanted)
        QObject::connect(&instance, &SingleInstance::pairingChanged, &link, &OrvaLink::reloadPairing);
    QString launchFailure;
    instance.setStatusAnswer([&core, &link, &window, &store, &launchFailure, linkWanted] {
        const StatusTexts::Problems problems{window ? window->failureText() : launchFailure,
                                             settingsStoreProblem(store, SettingsAccess::Read)};
        return QJsonDocument(statusObject(core, linkWanted ? &link : nullptr, problems)).toJson(QJsonDocument::Compact);
    });

    QObject::connect(&app, &QCoreApplication::aboutToQuit, &core, [&core, &store, &link, storedForm] {
        SenderSettings last = core.settings();
        // Sending the user started resumes at the next launch; a mixer's pick does not.
        last.resume = core.isSending() && !link.startedByMixer();
        core.applySettings(last);
        saveSenderSettings(storedForm(last), store);
        store.sync();
        logSettingsStoreProblem(store, SettingsAccess::Write);
        link.shutdown();
        core.stopSending();
    });

    // Sending at start goes through the send button, exactly as the user's click does.
    if (parser.isSet(QLatin1String(option::kStart)) || (startupSettings.resume && hadTarget)) {
        if (window)
            window->sendButton()->click();
        else
            launchFailure = startSendingAtLaunch(core);
    }
    // Sleep and network changes end relay sockets without telling either end.
    std::unique_ptr<ConnectivityWatch> connectivity;
    if (linkWanted) {
        connectivity = std::make_unique<ConnectivityWatch>();
        link.followConnectivity(connectivity.get());
        link.start();
    }

    const bool trayOnly = (parser.isSet(QLatin1String(option::kAutostart))
                           || parser.isSet(QLatin1String(option::kMinimized)))
                          && trayAvailable;
    // Qt itself gives this start's own launch notification to the window it shows first.
    if (!trayOnly)
        showWindow({});
    if (window && grab)
        grabWindowLater(*window, parser.value(QLatin1String(option::kGrab)));

    if (quitAfterMs)
        QTimer::singleShot(*quitAfterMs, &app, &quitApplication);

    return QApplication::exec();
}

} // namespace orva::sender
