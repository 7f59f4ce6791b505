#pragma once

#include "vamu/platform/secrets/MasterKey.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vamu::platform {

// The data-protection contract the secret store is built on: protect gives an opaque
// blob, unprotect gives the bytes back only for the same user, machine, description and
// entropy, and only when not one byte of the blob changed.
// Blob: magic "ORVS", version 1, 24-byte nonce, XChaCha20-Poly1305 ciphertext and tag;
// header, description and entropy are authenticated with it.
std::optional<QByteArray> protectData(const QByteArray &plaintext, const QString &description,
                                      const QByteArray &entropy, const KeySite &site);
std::optional<QByteArray> unprotectData(const QByteArray &blob, const QString &description, const QByteArray &entropy,
                                        const KeySite &site);

// Overwrites the bytes of a buffer that held a secret.
void wipe(QByteArray &bytes);

} // namespace vamu::platform
