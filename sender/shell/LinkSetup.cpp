/*
 * Connects the account link to the command line and to the log. linkConfigFromOptions() overrides
 * the default configuration only where an option was given, and LinkLog listens to the link's
 * change signal and writes a line when something it shows is different.
 */
#include "sender/shell/LinkSetup.h"

#include "sender/shell/CommandLine.h"
#include "vamu/platform/log/LogLineThrottle.h"

#include <QCommandLineParser>
#include <QMetaEnum>

namespace orva::sender {

OrvaLink::Config linkConfigFromOptions(const QCommandLineParser &parser)
{
    OrvaLink::Config config;
    if (parser.isSet(QLatin1String(option::kAccountUrl)))
        config.accountUrl = QUrl(parser.value(QLatin1String(option::kAccountUrl)));
    if (parser.isSet(QLatin1String(option::kRelayUrl)))
        config.relayUrl = QUrl(parser.value(QLatin1String(option::kRelayUrl)));
    // No check is needed here, because runSender() refuses an unreadable --bind before it asks for
    // this configuration.
    if (parser.isSet(QLatin1String(option::kBind)))
        config.bindAddress = QHostAddress(parser.value(QLatin1String(option::kBind)));
    return config;
}

LinkLog::LinkLog(const OrvaLink *link, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_log(new vamu::platform::LogLineThrottle(this))
{
    connect(link, &OrvaLink::changed, this, &LinkLog::onChanged);
}

void LinkLog::onChanged()
{
    const OrvaLink::State state = m_link->state();
    const QString error = m_link->lastError();
    const bool remote = m_link->remoteSending();
    // The signal may also fire for things not logged here. The first comparison is against
    // Unpaired with no error, so a link that merely stays that way writes nothing.
    if (state == m_lastState && error == m_lastError && remote == m_lastRemote)
        return;
    m_lastState = state;
    m_lastError = error;
    m_lastRemote = remote;
    const char *name = QMetaEnum::fromType<OrvaLink::State>().valueToKey(state);
    // Unpaired with the error "timeout" ends in "link Unpaired: timeout"; without an error the
    // colon is left out too.
    m_log->write(QtInfoMsg, QStringLiteral("ORVA Riradi Dezuro: link %1%2%3%4")
                                .arg(QLatin1String(name), remote ? QStringLiteral(", picked by the mixer") : QString(),
                                     error.isEmpty() ? QString() : QStringLiteral(": "), error));
}

} // namespace orva::sender
