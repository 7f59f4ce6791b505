#pragma once

#include <QByteArrayList>
#include <QString>

#include <optional>

namespace orva::testing {

// Asks the daemon on the loopback of the socket's namespace for the TXT record of one
// service instance, the way a plain (one-shot) mDNS querier does, and returns its strings
// in the order they came on the wire; nullopt without an answer within timeoutMs.
std::optional<QByteArrayList> queryTxtRecord(int udpSocket, const QString &instance, const QString &serviceType,
                                             int timeoutMs = 3000);

} // namespace orva::testing
