#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace vamu::platform {

// Where the per-user master key lives and what binds it to this machine. Production code
// always uses defaultKeySite(); tests point the store at a private one.
struct KeySite
{
    QString keyDirectory;  // created 0700; holds the key file
    QString machineIdPath; // first line mixed into every derived key; empty when the
                           // system has none
};

KeySite defaultKeySite();
// The site every store operation uses. Replaced only by tests (setKeySiteForTesting).
KeySite currentKeySite();
void setKeySiteForTesting(const KeySite &site);
void resetKeySiteForTesting();

inline constexpr int kMasterKeyBytes = 32;
using DerivedKey = std::array<std::uint8_t, kMasterKeyBytes>;

// The key that protects secrets for this user on this machine: the master key (created
// once, 32 random bytes, mode 0600) hashed together with the machine id. Fails, with a
// reason, when the key file cannot be created, is not a private regular file of this
// user, has the wrong size, or no machine id can be read. create=false never writes.
bool deriveSecretKey(const KeySite &site, bool create, DerivedKey *key, QString *error);

} // namespace vamu::platform
