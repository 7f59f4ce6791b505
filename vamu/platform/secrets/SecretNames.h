#pragma once

#include <QByteArray>
#include <QString>

namespace vamu::platform {

// What every platform's secret store shares: how a secret's file is named and what its
// protection is bound to.

// The description every secret is protected with.
inline constexpr char kSecretDescription[] = "ORVA";

// The fixed prefix and then the secret's name: a file renamed to another secret's name does
// not open.
QByteArray secretEntropy(const QString &name);
// The directory joined with name + ".dpapi".
QString secretFilePath(const QString &directory, const QString &name);

} // namespace vamu::platform
