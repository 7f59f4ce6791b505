/*
 * Starts the service, wires its parts together and runs the event loop until the console or a
 * signal ends it. Options come first, then the registry with its saved state, the preview folder,
 * the two listeners and the console. Later objects hold references to earlier ones, so the order
 * of the local variables matters: they are destroyed in reverse, users before what they use. Exit
 * status 2 stands for bad arguments and 1 for a failure while starting.
 */
#include "tools/orva-dev-service/AccountHttpServer.h"
#include "tools/orva-dev-service/AccountRegistry.h"
#include "tools/orva-dev-service/ControlConsole.h"
#include "tools/orva-dev-service/PreviewStore.h"
#include "tools/orva-dev-service/RegistryStateFile.h"
#include "tools/orva-dev-service/RelayServer.h"
#include "tools/orva-dev-service/ServiceLog.h"
#include "tools/orva-dev-service/ServiceOptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace orva::devservice;

namespace {

// Carries a signal into the event loop: the handler writes to end 1 and a notifier watches end 0.
// It is global because a signal handler receives no context pointer.
int s_interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop picks the byte up.
    [[maybe_unused]] const ssize_t written = ::write(s_interruptPipe[1], &byte, 1);
}

QUrl baseUrl(const QHostAddress &address, quint16 port)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.toString());
    url.setPort(port);
    return url;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    QString usage;
    ServiceLog log(stdout);
    const std::optional<ServiceOptions> options = parseServiceOptions(app.arguments(), &error, &usage);
    if (!options) {
        // An empty error means help was asked for, so the text goes to stdout with status 0; real
        // usage problems go to stderr.
        if (error.isEmpty()) {
            std::fputs(qUtf8Printable(usage + ControlConsole::help() + QLatin1Char('\n')), stdout);
            return 0;
        }
        std::fprintf(stderr, "orva-dev-service: %s\n%s", qUtf8Printable(error), qUtf8Printable(usage));
        return 2;
    }

    AccountRegistry registry(options->maxDevices, options->ticketTtlSeconds);
    if (!options->stateFile.isEmpty()) {
        const RegistryStateFile stateFile(options->stateFile);
        if (!stateFile.load(registry, &error)) {
            std::fprintf(stderr, "orva-dev-service: --state-file: %s\n", qUtf8Printable(error));
            return 1;
        }
        // Installed after the load, so restoring the saved accounts cannot trigger a save. The
        // state file object is captured by copy because it ends with this block, while registry
        // and log live until main returns. A failed save is logged and the service keeps running.
        registry.setChangeHandler([stateFile, &registry, &log] {
            QString saveError;
            if (!stateFile.save(registry, &saveError))
                log.line(QStringLiteral("error state file: %1").arg(saveError));
        });
    }
    // Must follow the load: accountByPin then finds restored accounts, and starting again with the
    // same --pin is not an error.
    for (const QString &pin : options->pins) {
        if (registry.accountByPin(pin))
            continue; // kept in the state file from an earlier run
        if (!registry.addAccount(pin, QString(), &error)) {
            std::fprintf(stderr, "orva-dev-service: --pin: %s\n", qUtf8Printable(error));
            return 2;
        }
    }
    // Without --preview-dir the folder name carries the process id, so two services running at
    // once do not share one.
    PreviewStore previews(options->previewDir.isEmpty()
                              ? QDir::temp().filePath(QStringLiteral("orva-dev-service-%1").arg(::getpid()))
                              : options->previewDir);
    if (!previews.prepare(&error)) {
        std::fprintf(stderr, "orva-dev-service: %s\n", qUtf8Printable(error));
        return 1;
    }

    AccountHttpServer account(registry, log, options->pairFailuresPerMinute);
    RelayServer relay(registry, previews, log);
    if (!account.listenOn(options->listen, options->accountPort, &error)) {
        std::fprintf(stderr, "orva-dev-service: account port: %s\n", qUtf8Printable(error));
        return 1;
    }
    if (!relay.listenOn(options->listen, options->relayPort, &error)) {
        std::fprintf(stderr, "orva-dev-service: relay port: %s\n", qUtf8Printable(error));
        return 1;
    }
    // A device forgotten on the account side is passed on to the relay, which closes its open
    // socket.
    QObject::connect(&account, &AccountHttpServer::deviceForgotten, &relay, &RelayServer::deviceRemoved);

    ControlConsole console(registry, account, relay, log);
    // Queued, so the quit is handled inside the running loop; calling quit() before exec() has
    // started would have no effect.
    QObject::connect(&console, &ControlConsole::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    console.listen(STDIN_FILENO);

    // The pipe has to exist before the handlers are installed below, otherwise an early signal
    // would write to descriptor -1 and be lost.
    if (::pipe(s_interruptPipe) != 0) {
        std::perror("orva-dev-service: pipe");
        return 1;
    }
    QSocketNotifier interruptNotifier(s_interruptPipe[0], QSocketNotifier::Read);
    QObject::connect(&interruptNotifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        // Takes the byte out of the pipe; left there, it would keep the descriptor readable and
        // the notifier firing.
        [[maybe_unused]] const ssize_t read = ::read(s_interruptPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    // The ports are asked from the servers, not taken from the options, because option 0 lets the
    // system choose. Printed once both listen, this line tells a waiting program where to connect.
    log.line(QStringLiteral("ready account=%1 relay=%2 previews=%3")
                 .arg(baseUrl(options->listen, account.port()).toString(),
                      baseUrl(options->listen, relay.port()).toString(), previews.directory()));
    const int status = app.exec();
    log.line(QStringLiteral("stopped"));
    return status;
}
