/*
 * Reads the options, then runs one receiver in the Qt event loop until it finishes or is
 * interrupted, and returns its exit code.
 */
#include "tools/omt-receive/Interrupts.h"
#include "tools/omt-receive/OmtReceiver.h"
#include "tools/omt-receive/ReceiveOptions.h"

#include <QCoreApplication>

#include <cstdio>

using vamu::omt::receive::OmtReceiver;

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
    // The signal's code becomes the return value of exec(): ExitNothingArrived ends the process
    // with 3.
    QObject::connect(&receiver, &OmtReceiver::finished, &app, &QCoreApplication::exit);

    // A failure here returns 2, as a usage error does, before the receiver is started.
    if (!vamu::omt::receive::finishOnInterrupt(&receiver, [&receiver] { receiver.finish(); }))
        return OmtReceiver::ExitUsage;

    receiver.start();
    return app.exec();
}
