#pragma once

#include <QByteArray>
#include <QString>

namespace vamu::platform {

// Small named secrets, one protected file each ("<name>.dpapi"). Only the same user on
// the same machine can read them back; a renamed or altered file reads as empty.

// The configured directory, or the per-user local data directory + "/secrets".
QString secretsDirectory(const QString &configured);
// 1 to 64 characters: a lower-case letter or digit, then lower-case letters, digits, "-".
bool isValidSecretName(const QString &name);
// The plaintext; empty on every failure (bad name, no file, damaged, another user). A file
// that is there but refused (not a regular file of this user, a link, altered, its key
// refused) sets `refusal` to why, never with the secret in it; no file leaves it empty.
QByteArray readSecret(const QString &directory, const QString &name, QString *refusal = nullptr);
// Atomically replaces the secret: the folder made 0700 and the file 0600 whatever the
// umask, and never written through a link or into anything but a regular file. On
// failure the previous file stays as it was.
bool writeSecret(const QString &directory, const QString &name, const QByteArray &plaintext, QString *error = nullptr);
// True when the secret does not exist afterwards.
bool removeSecret(const QString &directory, const QString &name);

} // namespace vamu::platform
