/*
 * Carries the registry's accounts and devices to and from one JSON file. load() reads the file
 * within a size limit, parses it and hands each entry to the registry, which decides whether it is
 * acceptable. save() builds the whole document in memory and replaces the file in one step. Both
 * return false with a reason that starts with the file's path.
 */
#include "tools/orva-dev-service/RegistryStateFile.h"

#include "tools/orva-dev-service/AccountRegistry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace orva::devservice {

namespace {
// A state file of a thousand accounts with their devices is far below this.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
} // namespace

bool RegistryStateFile::load(AccountRegistry &registry, QString *error) const
{
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    // Checked before readAll(), so an unexpectedly huge file is not pulled into memory.
    if (file.size() > kMaxFileBytes) {
        *error = QStringLiteral("%1: larger than %2 bytes").arg(m_path).arg(kMaxFileBytes);
        return false;
    }
    QJsonParseError parseError;
    // A failed parse gives a null document whose object() is simply empty, so taking the object
    // before looking at the error does no harm.
    const QJsonObject state = QJsonDocument::fromJson(file.readAll(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1: %2").arg(m_path, parseError.errorString());
        return false;
    }
    // Accounts go in before devices, because a device is refused when its account is not known. A
    // missing "accounts" member reads as an empty array.
    for (const QJsonValue &value : state.value(QLatin1String("accounts")).toArray()) {
        const QJsonObject object = value.toObject();
        Account account{object.value(QLatin1String("id")).toString(), object.value(QLatin1String("pin")).toString(),
                        object.value(QLatin1String("label")).toString()};
        // The first bad entry ends the load. Entries restored before it stay in the registry, so
        // after a false return the registry may be partly filled.
        if (!registry.restoreAccount(account)) {
            *error = QStringLiteral("%1: account %2 is malformed or twice there").arg(m_path, account.id);
            return false;
        }
    }
    for (const QJsonValue &value : state.value(QLatin1String("devices")).toArray()) {
        const QJsonObject object = value.toObject();
        // Only these four members are restored. A device's last state and its watch setting are
        // not part of the file and start at their defaults.
        Device device;
        device.id = object.value(QLatin1String("id")).toString();
        device.accountId = object.value(QLatin1String("account")).toString();
        device.key = object.value(QLatin1String("key")).toString();
        device.info = object.value(QLatin1String("info")).toObject();
        if (!registry.restoreDevice(device)) {
            *error = QStringLiteral("%1: device %2 is malformed, twice there or of no account").arg(m_path, device.id);
            return false;
        }
    }
    return true;
}

bool RegistryStateFile::save(const AccountRegistry &registry, QString *error) const
{
    QJsonArray accounts;
    for (const Account *account : registry.accounts()) {
        accounts.append(QJsonObject{{QStringLiteral("id"), account->id},
                                    {QStringLiteral("pin"), account->pin},
                                    {QStringLiteral("label"), account->label}});
    }
    QJsonArray devices;
    for (const Device *device : registry.devices()) {
        devices.append(QJsonObject{{QStringLiteral("id"), device->id},
                                   {QStringLiteral("account"), device->accountId},
                                   {QStringLiteral("key"), device->key},
                                   {QStringLiteral("info"), device->info}});
    }
    // The data goes to a temporary file that replaces the old one on commit(), so an interrupted
    // save leaves the previous state readable.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    // Set before anything is written, so the device keys do not first land in a file with wider
    // permissions.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("v"), 1},
                                         {QStringLiteral("accounts"), accounts},
                                         {QStringLiteral("devices"), devices}})
                   .toJson());
    // commit() also fails when an earlier write failed, which is why the result of write() is not
    // looked at above.
    if (!file.commit()) {
        *error = QStringLiteral("%1: %2").arg(m_path, file.errorString());
        return false;
    }
    return true;
}

} // namespace orva::devservice
