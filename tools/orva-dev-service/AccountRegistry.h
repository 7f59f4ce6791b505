#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace orva::devservice {

struct Account
{
    QString id;    // "a1", "a2", …
    QString pin;   // 8 characters of the PIN alphabet
    QString label; // the account's display name
};

struct Device
{
    QString id;
    QString accountId;
    QString key;
    QJsonObject info;   // the device info of the last pair or ticket request
    QJsonObject state;  // the last state the relay received (hello or state)
    bool watch = false; // the mixer looks at the device list: welcomes say so
};

struct TicketGrant
{
    QString ticket;
    int ttlSeconds = 0;
    qint64 expiresMs = 0;
};

// The service's memory: accounts with their device PINs, paired devices with their keys,
// and relay tickets with their lifetimes. Accounts and devices may be kept in a state file
// (RegistryStateFile) so that a restart does not un-pair every program; tickets never are.
class AccountRegistry
{
public:
    enum class TicketCheck { Valid, Unknown, Expired, Revoked };

    static constexpr int MaxAccounts = 1000;
    static constexpr int MaxTicketsPerDevice = 8;

    AccountRegistry(int maxDevicesPerAccount, int ticketTtlSeconds);

    static const QString &pinAlphabet();
    // Exactly 8 characters of the alphabet; no spaces, hyphens or lower case.
    static bool isPinForm(const QString &pin);
    static QString randomPin();
    static QString newDeviceId();
    static QString newDeviceKey();

    const Account *addAccount(const QString &pin, const QString &label, QString *error);
    // Takes back an account or device of a state file; false when it clashes with one known.
    bool restoreAccount(const Account &account);
    bool restoreDevice(const Device &device);
    std::vector<const Account *> accounts() const;
    // Called after every change to the accounts and devices (not to tickets or states).
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }
    void noteChanged();
    Account *account(const QString &id);
    const Account *accountByPin(const QString &pin) const;

    // Pairs a new device to the account; fails with "device_limit" when it has too many.
    Device *addDevice(const QString &accountId, const QJsonObject &info, QString *errorCode);
    Device *device(const QString &id);
    Device *deviceByKey(const QString &key);
    std::vector<const Device *> devices() const;
    // Removes the device; its tickets stay known, as revoked, until they expire.
    bool removeDevice(const QString &id);

    void setTicketTtl(int seconds) { m_ticketTtlSeconds = seconds; }
    int ticketTtl() const { return m_ticketTtlSeconds; }
    TicketGrant issueTicket(const QString &deviceId, qint64 nowMs);
    TicketCheck checkTicket(const QString &ticket, qint64 nowMs, QString *deviceId, qint64 *expiresMs) const;
    // Every ticket of the device expires now (as if its lifetime had passed).
    void expireTickets(const QString &deviceId, qint64 nowMs);

private:
    struct TicketRecord
    {
        QString deviceId;
        qint64 expiresMs = 0;
        bool revoked = false;
    };

    void dropStaleTickets(qint64 nowMs);

    int m_maxDevicesPerAccount;
    int m_ticketTtlSeconds;
    int m_nextAccount = 1;
    std::map<QString, Account> m_accounts;
    QHash<QString, QString> m_accountByPin;
    std::map<QString, Device> m_devices;
    QHash<QString, QString> m_deviceByKey;
    QHash<QString, TicketRecord> m_tickets;
    std::function<void()> m_changed;
};

} // namespace orva::devservice
