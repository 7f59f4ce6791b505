#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace orva::devservice {

struct ServiceOptions
{
    QHostAddress listen = QHostAddress::LocalHost;
    quint16 accountPort = 0; // 0: a free port the system picks
    quint16 relayPort = 0;
    QString previewDir; // empty: a folder named after the process in the temporary folder
    int ticketTtlSeconds = 1800;
    int maxDevices = 5;
    int pairFailuresPerMinute = 20;
    QStringList pins;  // accounts to create at start
    QString stateFile; // empty: accounts and devices live as long as the process
};

// Reads the command line; on a usage problem returns nothing and puts the reason into error.
// Only loopback addresses are taken: the service speaks plain HTTP and ws, and what it
// hands out (device keys, tickets) must not cross a network in the clear.
std::optional<ServiceOptions> parseServiceOptions(const QStringList &arguments, QString *error, QString *usage);

} // namespace orva::devservice
