#pragma once

#include "vamu/platform/secrets/SecretWipe.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vamu::platform {

// The data-protection API of Windows under the current user (no machine-wide scope, never a
// prompt). The blob is DPAPI's own; unprotect gives the bytes back only to the same user, with
// the same entropy, and only when the blob carries the same description, so a blob made for
// another purpose is refused too. `error` (when given) says why, never with the secret in it.
std::optional<QByteArray> protectWithDpapi(const QByteArray &plaintext, const QString &description,
                                           const QByteArray &entropy, QString *error = nullptr);
std::optional<QByteArray> unprotectWithDpapi(const QByteArray &blob, const QString &description,
                                             const QByteArray &entropy, QString *error = nullptr);

} // namespace vamu::platform
