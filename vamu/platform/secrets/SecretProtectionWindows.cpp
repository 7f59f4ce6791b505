/*
 * Wraps the DPAPI calls of Windows so that secrets go in and come out as QByteArray. Inputs are
 * lent to the system without copying, and takeOutput moves each result out of the system's buffer.
 * The wipe functions overwrite memory before it is released.
 */
#include "vamu/platform/secrets/SecretProtectionWindows.h"

#include <windows.h>

#include <dpapi.h>
#include <wincrypt.h>

namespace vamu::platform {

namespace {

// Borrows the array's memory, so the array must outlive the call that uses the blob. The
// const_cast is there because DATA_BLOB has no const pointer.
DATA_BLOB blobOf(const QByteArray &bytes)
{
    return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE *>(const_cast<char *>(bytes.constData()))};
}

// Copies what DPAPI handed out, then clears and frees its buffer.
QByteArray takeOutput(DATA_BLOB &output)
{
    // The copy must come first, since the next two lines destroy the source. DPAPI leaves its
    // output for the caller to release with LocalFree.
    QByteArray copy(reinterpret_cast<const char *>(output.pbData), static_cast<qsizetype>(output.cbData));
    SecureZeroMemory(output.pbData, output.cbData);
    LocalFree(output.pbData);
    output = {};
    return copy;
}

QString systemError(const char *step, DWORD code)
{
    return QStringLiteral("%1 failed (error %2)").arg(QLatin1String(step)).arg(code);
}

} // namespace

void wipe(QByteArray &bytes)
{
    // A shared buffer is skipped: data() would detach it, and only the new copy would be cleared.
    if (!bytes.isEmpty() && bytes.isDetached())
        SecureZeroMemory(bytes.data(), static_cast<SIZE_T>(bytes.size()));
    bytes.clear();
}

void wipeBytes(void *data, std::size_t size)
{
    SecureZeroMemory(data, size);
}

void wipe(QString &text)
{
    if (!text.isEmpty() && text.isDetached())
        SecureZeroMemory(text.data(), static_cast<SIZE_T>(text.size()) * sizeof(QChar));
    text.clear();
}

std::optional<QByteArray> protectWithDpapi(const QByteArray &plaintext, const QString &description,
                                           const QByteArray &entropy, QString *error)
{
    DATA_BLOB input = blobOf(plaintext);
    DATA_BLOB salt = blobOf(entropy);
    DATA_BLOB output{};
    const std::wstring text = description.toStdWString();
    // With prompts forbidden, a call that would need one fails instead of waiting for a user.
    if (!CryptProtectData(&input, text.c_str(), &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        if (error)
            *error = systemError("CryptProtectData", GetLastError());
        return std::nullopt;
    }
    return takeOutput(output);
}

std::optional<QByteArray> unprotectWithDpapi(const QByteArray &blob, const QString &description,
                                             const QByteArray &entropy, QString *error)
{
    DATA_BLOB input = blobOf(blob);
    DATA_BLOB salt = blobOf(entropy);
    DATA_BLOB output{};
    LPWSTR storedDescription = nullptr;
    if (!CryptUnprotectData(&input, &storedDescription, &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output)) {
        if (error)
            *error = systemError("CryptUnprotectData", GetLastError());
        return std::nullopt;
    }
    // DPAPI hands the stored description back but does not compare it, so that is done here,
    // before the string is freed.
    const bool sameDescription = storedDescription && QString::fromWCharArray(storedDescription) == description;
    LocalFree(storedDescription);
    // Taken even when the description differs, so the system's buffer is cleared and freed on that
    // path too.
    QByteArray plaintext = takeOutput(output);
    if (!sameDescription) {
        wipe(plaintext);
        if (error)
            *error = QStringLiteral("it was protected for another purpose");
        return std::nullopt;
    }
    return plaintext;
}

} // namespace vamu::platform
