#pragma once

#include "vamu/platform/secrets/MasterKey.h"
#include "vamu/platform/secrets/SecretWipe.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vamu::platform {

// The data-protection contract the secret store is built on: protect gives an opaque
// blob, unprotect gives the bytes back only for the same user, machine, description and
// entropy, and only when not one byte of the blob changed.
// Blob: magic "ORVS", version 1, 24-byte nonce, XChaCha20-Poly1305 ciphertext and tag;
// header, description and entropy are authenticated with it.
// On failure `error` (when given) says why, never with any of the secret's bytes.
std::optional<QByteArray> protectData(const QByteArray &plaintext, const QString &description,
                                      const QByteArray &entropy, const KeySite &site, QString *error = nullptr);
std::optional<QByteArray> unprotectData(const QByteArray &blob, const QString &description, const QByteArray &entropy,
                                        const KeySite &site, QString *error = nullptr);

} // namespace vamu::platform
