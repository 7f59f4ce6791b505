#pragma once

#include <QString>

namespace vamu::platform::dnssd {

// The Avahi backend's failure texts: Avahi's error code and its own words for it.
QString registerErrorText(int code);
QString browseErrorText(int code);

// Whether a registerErrorText means that no daemon answers.
bool isNoDaemonRegisterError(const QString &message);

// Why a request could not reach the daemon, for messages: a client that waits for the
// daemon has no error of its own.
int daemonError(int clientError);

} // namespace vamu::platform::dnssd
