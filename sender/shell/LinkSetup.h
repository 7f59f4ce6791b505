#pragma once

#include "sender/link/OrvaLink.h"

#include <QObject>

class QCommandLineParser;

namespace vamu::platform {
class LogLineThrottle;
}

namespace orva::sender {

// The link's configuration: the build's deployment addresses, replaced by --account-url
// and --relay-url; --bind also sets where the probe listens.
OrvaLink::Config linkConfigFromOptions(const QCommandLineParser &parser);

// What a headless run shows of the account link: a line for every change of its state
// or of its error text, counted instead of written when they come in a storm. Never the
// key, a ticket or a PIN.
class LinkLog : public QObject
{
    Q_OBJECT
public:
    explicit LinkLog(const OrvaLink *link, QObject *parent = nullptr);

private:
    void onChanged();

    const OrvaLink *m_link;
    vamu::platform::LogLineThrottle *m_log;
    OrvaLink::State m_lastState = OrvaLink::Unpaired;
    QString m_lastError;
    bool m_lastRemote = false;
};

} // namespace orva::sender
