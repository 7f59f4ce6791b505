/*
 * Keeps accounts, paired devices and relay tickets in memory and finds them by id, PIN, key or
 * ticket text. Two hashes lead from PIN to account id and from key to device id beside the ordered
 * maps, so adding or removing a record has to update both sides. Additions and removals tell the
 * change handler once the containers agree, while restoring stays silent. Accounts have to be
 * restored before their devices. Tickets refer to devices by id and outlast a removed device,
 * marked as revoked.
 */
#include "tools/orva-dev-service/AccountRegistry.h"

#include <QRandomGenerator>

#include <algorithm>

namespace orva::devservice {

namespace {

// The kept tickets of one device are few; a stale one lingers this long after its end so a
// late hello with it is told "expired" (or "revoked") rather than "auth".
constexpr qint64 StaleTicketGraceMs = 3600 * 1000;

// The alphabet must not be empty: bounded(n) yields 0 to n - 1, which is then a valid index. The
// system generator draws on the operating system's random source, not on a seed kept here.
QString randomText(const QString &alphabet, int length)
{
    QString out;
    out.reserve(length);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        out.append(alphabet.at(int(random->bounded(quint32(alphabet.size())))));
    return out;
}

// The byte count has to be a multiple of 4, because fillRange writes whole 32-bit words and a
// remainder would stay uninitialized. 32 bytes come out as 43 characters, 24 bytes as 32.
QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), bytes / 4);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

AccountRegistry::AccountRegistry(int maxDevicesPerAccount, int ticketTtlSeconds)
    : m_maxDevicesPerAccount(maxDevicesPerAccount)
    , m_ticketTtlSeconds(ticketTtlSeconds)
{
}

const QString &AccountRegistry::pinAlphabet()
{
    // 31 characters, without 0, 1, I, L and O, which are easily misread. Dropping a character
    // makes restoreAccount refuse stored PINs that use it.
    static const QString alphabet = QStringLiteral("23456789ABCDEFGHJKMNPQRSTUVWXYZ");
    return alphabet;
}

bool AccountRegistry::isPinForm(const QString &pin)
{
    return pin.size() == 8 && std::all_of(pin.begin(), pin.end(), [](QChar c) { return pinAlphabet().contains(c); });
}

QString AccountRegistry::randomPin()
{
    return randomText(pinAlphabet(), 8);
}

QString AccountRegistry::newDeviceId()
{
    return QStringLiteral("dv_") + randomText(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789"), 16);
}

QString AccountRegistry::newDeviceKey()
{
    return QStringLiteral("dvk_") + randomToken(32);
}

const Account *AccountRegistry::addAccount(const QString &pin, const QString &label, QString *error)
{
    if (!isPinForm(pin)) {
        *error = QStringLiteral("a PIN is 8 characters of %1").arg(pinAlphabet());
        return nullptr;
    }
    if (m_accountByPin.contains(pin)) {
        *error = QStringLiteral("this PIN belongs to account %1").arg(m_accountByPin.value(pin));
        return nullptr;
    }
    if (int(m_accounts.size()) >= MaxAccounts) {
        *error = QStringLiteral("no more than %1 accounts").arg(MaxAccounts);
        return nullptr;
    }
    Account account;
    account.id = QStringLiteral("a%1").arg(m_nextAccount++);
    account.pin = pin;
    account.label = label.isEmpty() ? QStringLiteral("Dev account %1").arg(account.id.mid(1)) : label;
    m_accountByPin.insert(pin, account.id);
    // A std::map node stays put when others are added, so the returned pointer survives later
    // additions.
    const Account *added = &(m_accounts[account.id] = account);
    noteChanged();
    return added;
}

bool AccountRegistry::restoreAccount(const Account &account)
{
    bool numbered = false;
    const int number = account.id.mid(1).toInt(&numbered);
    if (!account.id.startsWith(QLatin1Char('a')) || !numbered || number < 1 || !isPinForm(account.pin)
        || m_accounts.count(account.id) != 0 || m_accountByPin.contains(account.pin)
        || int(m_accounts.size()) >= MaxAccounts)
        return false;
    // Ids handed out later must lie above the restored ones: restoring a7 into a fresh registry
    // makes the next new account a8.
    m_nextAccount = std::max(m_nextAccount, number + 1);
    m_accountByPin.insert(account.pin, account.id);
    m_accounts[account.id] = account;
    return true;
}

bool AccountRegistry::restoreDevice(const Device &device)
{
    if (m_accounts.count(device.accountId) == 0 || m_devices.count(device.id) != 0 || m_deviceByKey.contains(device.key)
        || !device.id.startsWith(QLatin1String("dv_")) || !device.key.startsWith(QLatin1String("dvk_")))
        return false;
    m_deviceByKey.insert(device.key, device.id);
    m_devices[device.id] = device;
    return true;
}

// Ordered by id as text, so a10 comes before a2.
std::vector<const Account *> AccountRegistry::accounts() const
{
    std::vector<const Account *> out;
    for (const auto &entry : m_accounts)
        out.push_back(&entry.second);
    return out;
}

// The handler runs inside the call that made the change. Code that edits an account through the
// pointer from account() has to call this itself.
void AccountRegistry::noteChanged()
{
    if (m_changed)
        m_changed();
}

Account *AccountRegistry::account(const QString &id)
{
    const auto it = m_accounts.find(id);
    return it == m_accounts.end() ? nullptr : &it->second;
}

const Account *AccountRegistry::accountByPin(const QString &pin) const
{
    // An unknown PIN gives a null id here, which matches no account, since ids start with "a".
    const auto it = m_accounts.find(m_accountByPin.value(pin));
    return it == m_accounts.end() ? nullptr : &it->second;
}

// The limit counts the account's current devices, so removing one frees a place.
Device *AccountRegistry::addDevice(const QString &accountId, const QJsonObject &info, QString *errorCode)
{
    const auto count = std::count_if(m_devices.begin(), m_devices.end(),
                                     [&](const auto &entry) { return entry.second.accountId == accountId; });
    if (count >= m_maxDevicesPerAccount) {
        *errorCode = QStringLiteral("device_limit");
        return nullptr;
    }
    Device device;
    do {
        device.id = newDeviceId();
    } while (m_devices.count(device.id) != 0);
    device.accountId = accountId;
    device.key = newDeviceKey();
    device.info = info;
    m_deviceByKey.insert(device.key, device.id);
    Device *added = &(m_devices[device.id] = device);
    noteChanged();
    return added;
}

Device *AccountRegistry::device(const QString &id)
{
    const auto it = m_devices.find(id);
    return it == m_devices.end() ? nullptr : &it->second;
}

Device *AccountRegistry::deviceByKey(const QString &key)
{
    const auto found = m_deviceByKey.constFind(key);
    return found == m_deviceByKey.constEnd() ? nullptr : device(found.value());
}

std::vector<const Device *> AccountRegistry::devices() const
{
    std::vector<const Device *> out;
    for (const auto &entry : m_devices)
        out.push_back(&entry.second);
    return out;
}

bool AccountRegistry::removeDevice(const QString &id)
{
    const auto it = m_devices.find(id);
    if (it == m_devices.end())
        return false;
    // The key is read from the record, so this must come before the erase.
    m_deviceByKey.remove(it->second.key);
    m_devices.erase(it);
    for (TicketRecord &record : m_tickets) {
        if (record.deviceId == id)
            record.revoked = true;
    }
    noteChanged();
    return true;
}

TicketGrant AccountRegistry::issueTicket(const QString &deviceId, qint64 nowMs)
{
    dropStaleTickets(nowMs);
    // A device that keeps asking holds only its newest few tickets.
    std::vector<std::pair<qint64, QString>> own;
    for (auto it = m_tickets.cbegin(); it != m_tickets.cend(); ++it) {
        if (it->deviceId == deviceId)
            own.emplace_back(it->expiresMs, it.key());
    }
    std::sort(own.begin(), own.end());
    // Makes room for the ticket about to be added: with 8 held, the one ending soonest goes and 7
    // remain; with 7 held, nothing goes. Adding on the left avoids an unsigned subtraction that
    // would wrap for short lists.
    for (size_t i = 0; i + MaxTicketsPerDevice <= own.size(); ++i)
        m_tickets.remove(own[i].second);

    TicketGrant grant;
    do {
        grant.ticket = QStringLiteral("tk_") + randomToken(24);
    } while (m_tickets.contains(grant.ticket));
    grant.ttlSeconds = m_ticketTtlSeconds;
    // Widened before multiplying: 2592000 seconds times 1000 would overflow an int.
    grant.expiresMs = nowMs + qint64(m_ticketTtlSeconds) * 1000;
    m_tickets.insert(grant.ticket, TicketRecord{deviceId, grant.expiresMs, false});
    return grant;
}

// The outputs are filled for revoked and expired tickets too, and left alone for an unknown one.
AccountRegistry::TicketCheck AccountRegistry::checkTicket(const QString &ticket, qint64 nowMs, QString *deviceId,
                                                          qint64 *expiresMs) const
{
    const auto found = m_tickets.constFind(ticket);
    if (ticket.isEmpty() || found == m_tickets.constEnd())
        return TicketCheck::Unknown;
    *deviceId = found->deviceId;
    *expiresMs = found->expiresMs;
    // Checked before the lifetime, so a ticket both revoked and past its end reads as revoked.
    if (found->revoked)
        return TicketCheck::Revoked;
    // The end itself counts as expired, so a lifetime of 0 seconds gives a ticket that is expired
    // from the start.
    if (found->expiresMs <= nowMs)
        return TicketCheck::Expired;
    return TicketCheck::Valid;
}

void AccountRegistry::expireTickets(const QString &deviceId, qint64 nowMs)
{
    // The minimum keeps an earlier end as it is, so a ticket already past it does not get a new
    // grace period.
    for (TicketRecord &record : m_tickets) {
        if (record.deviceId == deviceId)
            record.expiresMs = std::min(record.expiresMs, nowMs);
    }
}

void AccountRegistry::dropStaleTickets(qint64 nowMs)
{
    m_tickets.removeIf([nowMs](const auto &entry) { return entry.value().expiresMs + StaleTicketGraceMs < nowMs; });
}

} // namespace orva::devservice
