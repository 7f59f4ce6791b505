/*
 * Runs one receiver inside a Qt event loop and ends the process with the code the receiver
 * reports. Signals reach the loop through a pipe: the handler writes a byte, a notifier wakes up
 * on it, and finish() then runs as ordinary code.
 */
#include "tools/omt-receive/OmtReceiver.h"
#include "tools/omt-receive/ReceiveOptions.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using vamu::omt::receive::OmtReceiver;

namespace {

// Read end first, write end second. It is global because a signal handler gets no context pointer.
int s_interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop picks the byte up.
    [[maybe_unused]] const ssize_t written = ::write(s_interruptPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<vamu::omt::receive::ReceiveOptions> options =
        vamu::omt::receive::parseReceiveOptions(app.arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "omt-receive: %s\n%s", qUtf8Printable(error),
                     qUtf8Printable(vamu::omt::receive::receiveUsage()));
        return OmtReceiver::ExitUsage;
    }
    if (options->help) {
        std::fputs(qUtf8Printable(vamu::omt::receive::receiveUsage()), stdout);
        return 0;
    }

    OmtReceiver receiver(*options, stdout);
    QObject::connect(&receiver, &OmtReceiver::finished, &app, &QCoreApplication::exit);

    if (::pipe(s_interruptPipe) != 0) {
        std::perror("omt-receive: pipe");
        return OmtReceiver::ExitUsage;
    }
    QSocketNotifier interruptNotifier(s_interruptPipe[0], QSocketNotifier::Read);
    QObject::connect(&interruptNotifier, &QSocketNotifier::activated, &receiver, [&receiver] {
        char byte;
        // The byte has to be taken out, or the pipe stays readable and the notifier fires again.
        [[maybe_unused]] const ssize_t read = ::read(s_interruptPipe[0], &byte, 1);
        receiver.finish();
    });
    // Installed only after the pipe exists, so the handler has a valid descriptor to write to.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    receiver.start();
    return app.exec();
}
