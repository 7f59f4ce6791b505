/*
 * Seals and opens secrets with XChaCha20-Poly1305 under a key that deriveSecretKey supplies for
 * the given site. Both directions rebuild the same associated data from header, description and
 * entropy, so a blob opens only with the inputs it was sealed with. protectData lets the master
 * key be created on first use, while unprotectData only looks for an existing one.
 */
#include "vamu/platform/secrets/SecretProtection.h"

#include <sodium.h>

namespace vamu::platform {

namespace {

// Four characters without a terminating zero, so sizeof is 4 and the header is 4 + 1 = 5 bytes.
constexpr char kMagic[4] = {'O', 'R', 'V', 'S'};
constexpr char kVersion = 1;
constexpr int kHeaderBytes = sizeof kMagic + 1;
constexpr int kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

QByteArray header()
{
    return QByteArray(kMagic, sizeof kMagic) + QByteArray(1, kVersion);
}

// Everything the blob is bound to besides the key: its own header, the description and
// the caller's entropy, each length-prefixed so that no two inputs run together.
QByteArray associatedData(const QString &description, const QByteArray &entropy)
{
    // Sealing and opening must produce identical bytes here, so changing the order or the length
    // format makes existing blobs unreadable. Each length is four bytes, lowest first: the
    // description "ORVA" becomes 4, 0, 0, 0 and then its four letters.
    QByteArray data = header();
    const QByteArray text = description.toUtf8();
    for (const QByteArray &part : {text, entropy}) {
        const quint32 length = static_cast<quint32>(part.size());
        for (int shift = 0; shift < 32; shift += 8)
            data.append(static_cast<char>((length >> shift) & 0xff));
        data.append(part);
    }
    return data;
}

const unsigned char *bytes(const QByteArray &array)
{
    return reinterpret_cast<const unsigned char *>(array.constData());
}

} // namespace

void wipe(QByteArray &bytes)
{
    // Only a buffer nobody else shares is overwritten. On a shared one data() would first make a
    // private copy, and clearing that copy would leave the original bytes as they were.
    if (!bytes.isEmpty() && bytes.isDetached())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

void wipeBytes(void *data, std::size_t size)
{
    sodium_memzero(data, size);
}

void wipe(QString &text)
{
    if (!text.isEmpty() && text.isDetached())
        sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

std::optional<QByteArray> protectData(const QByteArray &plaintext, const QString &description,
                                      const QByteArray &entropy, const KeySite &site, QString *error)
{
    DerivedKey key;
    if (!deriveSecretKey(site, true, &key, error))
        return std::nullopt;
    const QByteArray aad = associatedData(description, entropy);
    QByteArray blob = header();
    // Keeps the header and makes room for the rest: 100 bytes of plaintext give 5 + 24 + 100 + 16
    // = 145.
    blob.resize(kHeaderBytes + kNonceBytes + plaintext.size() + kTagBytes);
    auto *out = reinterpret_cast<unsigned char *>(blob.data());
    // The nonce must be new for each blob under one key, and it travels unencrypted because
    // opening needs it.
    randombytes_buf(out + kHeaderBytes, kNonceBytes);
    unsigned long long sealed = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + kHeaderBytes + kNonceBytes, &sealed, bytes(plaintext),
                                               static_cast<unsigned long long>(plaintext.size()), bytes(aad),
                                               static_cast<unsigned long long>(aad.size()), nullptr, out + kHeaderBytes,
                                               key.data());
    sodium_memzero(key.data(), key.size());
    return blob;
}

std::optional<QByteArray> unprotectData(const QByteArray &blob, const QString &description, const QByteArray &entropy,
                                        const KeySite &site, QString *error)
{
    // The size check also keeps the subtractions below from going negative; the smallest blob, of
    // an empty plaintext, has 45 bytes.
    if (blob.size() < kHeaderBytes + kNonceBytes + kTagBytes || !blob.startsWith(header())) {
        if (error)
            *error = QStringLiteral("it is truncated or not a protected secret");
        return std::nullopt;
    }
    DerivedKey key;
    if (!deriveSecretKey(site, false, &key, error))
        return std::nullopt;
    const QByteArray aad = associatedData(description, entropy);
    const auto *in = bytes(blob);
    // For a 145-byte blob this is 116, of which the last 16 are the tag, leaving 100 for the
    // plaintext.
    const qsizetype sealedBytes = blob.size() - kHeaderBytes - kNonceBytes;
    QByteArray plaintext(sealedBytes - kTagBytes, Qt::Uninitialized);
    unsigned long long opened = 0;
    const int result = crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char *>(plaintext.data()),
                                                                  &opened, nullptr, in + kHeaderBytes + kNonceBytes,
                                                                  static_cast<unsigned long long>(sealedBytes),
                                                                  bytes(aad),
                                                                  static_cast<unsigned long long>(aad.size()),
                                                                  in + kHeaderBytes, key.data());
    // Cleared before the result is looked at, so success and failure both drop the key.
    sodium_memzero(key.data(), key.size());
    if (result != 0) {
        wipe(plaintext);
        if (error)
            *error = QStringLiteral("it does not open with this user's key (altered, renamed, or written elsewhere)");
        return std::nullopt;
    }
    return plaintext;
}

} // namespace vamu::platform
