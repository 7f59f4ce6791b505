#include "sender/shell/TerminalPairing.h"

#include "sender/link/AccountRequest.h"

#include <QEventLoop>
#include <QTimer>

namespace orva::sender {

namespace {

// A request ends by its own time-out; this only keeps a stuck event loop from hanging.
constexpr int kMarginMs = 5000;

} // namespace

TerminalOutcome pairFromTerminal(SenderCore &core, const OrvaLink::Config &config, const QString &pin)
{
    OrvaLink link(&core, config);
    TerminalOutcome outcome{false, QStringLiteral("no answer from the ORVA account service")};
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&link, &OrvaLink::pairFinished, &loop, [&](bool ok, const QString &message) {
        finished = true;
        outcome.ok = ok;
        outcome.changed = ok;
        outcome.line = ok ? QStringLiteral("paired with ORVA (account: %1)").arg(link.accountLabel())
                          : QStringLiteral("not paired: %1").arg(message);
        loop.quit();
    });
    QTimer::singleShot(config.requestTimeoutMs + kMarginMs, &loop, &QEventLoop::quit);
    link.pair(pin);
    // A PIN refused before any request answers at once.
    if (!finished)
        loop.exec();
    link.shutdown();
    return outcome;
}

TerminalOutcome unpairFromTerminal(SenderCore &core, const OrvaLink::Config &config)
{
    OrvaLink link(&core, config);
    link.start();
    if (!link.isPaired()) {
        link.shutdown();
        return {true, QStringLiteral("not paired with ORVA"), false};
    }
    link.forget();
    // The service is told with a request of the link's own; the pairing here is gone already.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &link] {
        if (link.findChildren<AccountRequest *>().isEmpty())
            loop.quit();
    });
    poll.start(50);
    QTimer::singleShot(config.requestTimeoutMs + kMarginMs, &loop, &QEventLoop::quit);
    loop.exec();
    link.shutdown();
    return {true, QStringLiteral("the pairing with ORVA is forgotten on this PC"), true};
}

} // namespace orva::sender
