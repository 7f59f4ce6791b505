#include "vamu/platform/dnssd/AvahiRegistrations.h"

#include "vamu/platform/dnssd/AvahiErrors.h"

#include <avahi-common/alternative.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <QTextBoundaryFinder>

#include <chrono>

namespace vamu::platform::dnssd {

namespace {

constexpr auto kUnregisterWait = std::chrono::milliseconds(1500);
// A TXT entry is one length-prefixed string.
constexpr qsizetype kMaxTxtEntryBytes = 255;
// An instance name is one DNS label.
constexpr qsizetype kMaxInstanceNameBytes = 63;
// Names tried after the one asked for was taken ("NAME #2", "NAME #3", ...). Bounded, so
// that a peer claiming every name cannot keep us probing for ever.
constexpr int kMaxAlternativeNames = 64;

// The longest start of `name` that fits one DNS label, cut between two characters (never
// inside one, nor between a letter and its combining marks). Source names are limited in
// UTF-16 units, and a Korean syllable takes one unit but three bytes: the default name of a
// machine with a long host name would otherwise never be announced.
QByteArray instanceLabel(const QString &name)
{
    QByteArray label = name.toUtf8();
    if (label.size() <= kMaxInstanceNameBytes)
        return label;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
    qsizetype fits = 0;
    qsizetype bytes = 0;
    qsizetype start = 0;
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        bytes += QStringView(name).sliced(start, end - start).toUtf8().size();
        if (bytes > kMaxInstanceNameBytes)
            break;
        fits = end;
        start = end;
    }
    return name.left(fits).toUtf8();
}

int checkTxt(const QMap<QString, QString> &txt)
{
    for (auto it = txt.cbegin(); it != txt.cend(); ++it) {
        const QByteArray key = it.key().toUtf8();
        if (key.isEmpty() || key.contains('=') || key.size() + 1 + it.value().toUtf8().size() > kMaxTxtEntryBytes)
            return AVAHI_ERR_INVALID_RECORD;
    }
    return 0;
}

} // namespace

AvahiRegistrations::AvahiRegistrations(AvahiConnection &connection)
    : m_connection(connection)
{
}

// Groups are freed with the client, which the connection frees after its thread stopped.
AvahiRegistrations::~AvahiRegistrations() = default;

// ---- requests (any thread) ------------------------------------------------------------

int AvahiRegistrations::registerService(const QString &name, const QString &type, quint16 port,
                                        const QMap<QString, QString> &txt, RegisterCallback callback, QString *error)
{
    // Dots would split the instance label; receivers show the name without them. What is
    // cut off for the label's length stays in the TXT `n`, which carries the full name.
    QString instanceName = name;
    instanceName.remove(QLatin1Char('.'));
    auto registration = std::make_shared<Registration>();
    registration->owner = this;
    registration->askedName = instanceLabel(instanceName);
    registration->name = registration->askedName;
    registration->type = type.toUtf8();
    registration->port = port;
    registration->txt = txt;
    registration->callback = std::move(callback);

    int refusal = 0;
    if (!avahi_is_valid_service_name(registration->name.constData()))
        refusal = AVAHI_ERR_INVALID_SERVICE_NAME;
    else if (!avahi_is_valid_service_type_strict(registration->type.constData()))
        refusal = AVAHI_ERR_INVALID_SERVICE_TYPE;
    else
        refusal = checkTxt(txt);
    int id = 0;
    {
        std::lock_guard locker(m_lock);
        if (refusal == 0 && m_shuttingDown)
            refusal = AVAHI_ERR_BAD_STATE;
        if (refusal == 0) {
            id = ++m_lastId;
            registration->id = id;
            m_registrations.emplace(id, std::move(registration));
        }
    }
    if (refusal != 0) {
        if (error)
            *error = registerErrorText(refusal);
        return 0;
    }
    m_connection.wake();
    return id;
}

void AvahiRegistrations::unregisterService(int id)
{
    std::unique_lock locker(m_lock);
    auto it = m_registrations.find(id);
    if (it == m_registrations.end() || !it->second->wanted)
        return;
    std::shared_ptr<Registration> registration = it->second;
    registration->wanted = false;
    m_connection.wake();
    // On the backend thread the withdrawal can only happen after this returns.
    if (m_connection.onThread())
        return;
    m_completed.wait_for(locker, kUnregisterWait, [&] { return registration->state == State::Finished; });
}

void AvahiRegistrations::shutDown()
{
    std::unique_lock locker(m_lock);
    m_shuttingDown = true;
    for (auto &[id, registration] : m_registrations)
        registration->wanted = false;
    if (!m_connection.threadRunning())
        return;
    m_connection.wake();
    m_completed.wait_for(locker, kUnregisterWait, [&] { return m_registrations.empty(); });
}

// ---- the backend thread -----------------------------------------------------------------

void AvahiRegistrations::clientLost(int error)
{
    const QString reason = registerErrorText(error);
    std::lock_guard locker(m_lock);
    for (auto &[id, registration] : m_registrations) {
        registration->group = nullptr;
        // A new daemon knows nothing of the names taken before: ask for ours again.
        registration->name = registration->askedName;
        registration->alternatives = 0;
        registration->groupStale = false;
        if (registration->state == State::Registered) {
            registration->state = State::Pending;
            if (auto notice = outcome(*registration, false, reason))
                m_notices.push_back(std::move(*notice));
        }
    }
}

std::optional<AvahiRegistrations::Notice> AvahiRegistrations::outcome(Registration &registration, bool ok,
                                                                      const QString &message)
{
    if (!registration.wanted || !registration.callback)
        return std::nullopt;
    auto report = std::make_pair(ok, message);
    if (registration.lastReport == report)
        return std::nullopt;
    registration.lastReport = report;
    return Notice{registration.shared_from_this(),
                  [callback = registration.callback, ok, message] { callback(ok, message); }};
}

void AvahiRegistrations::takeTurn(const AvahiConnection::Turn &turn)
{
    std::vector<Notice> notices = std::exchange(m_notices, {});
    const bool retryFailed = turn.daemonCameUp && turn.running;
    std::vector<std::shared_ptr<Registration>> registrations;
    {
        std::lock_guard locker(m_lock);
        for (auto &[id, registration] : m_registrations)
            registrations.push_back(registration);
    }
    for (auto &registration : registrations) {
        std::unique_lock locker(m_lock);
        const bool wanted = registration->wanted;
        const State state = registration->state;
        locker.unlock();

        // Freeing a group talks to the daemon: never under the lock.
        const bool dropGroup = !wanted || state == State::Failed || turn.hostRenamed || registration->groupStale;
        if (dropGroup && registration->group) {
            avahi_entry_group_free(registration->group);
            registration->group = nullptr;
        }
        registration->groupStale = false;

        locker.lock();
        if (!wanted) {
            registration->state = State::Finished;
            m_registrations.erase(registration->id);
            m_completed.notify_all();
            continue;
        }
        if ((turn.hostRenamed && registration->state == State::Registered)
            || (retryFailed && registration->state == State::Failed))
            registration->state = State::Pending;
        if (registration->state != State::Pending || registration->group)
            continue;
        if (!turn.running) {
            // Waiting for a daemon: say why the service is not announced yet, unless a
            // loss was already reported (the daemon going away and its absence are one
            // and the same outage).
            const bool alreadyDown = registration->lastReport && !registration->lastReport->first;
            const int clientError = m_connection.clientError();
            if (clientError != 0 && !alreadyDown) {
                if (auto notice = outcome(*registration, false, registerErrorText(clientError)))
                    notices.push_back(std::move(*notice));
            }
            continue;
        }
        locker.unlock();
        int error = publish(*registration);
        // The name is taken on this daemon already (by another program, or another user of
        // this machine with the same default name): go on with the next alternative at once.
        while (error == AVAHI_ERR_COLLISION && takeAlternativeName(*registration))
            error = publish(*registration);
        locker.lock();
        if (error != 0) {
            registration->state = State::Failed;
            if (auto notice = outcome(*registration, false, registerErrorText(error)))
                notices.push_back(std::move(*notice));
        }
    }
    deliver(notices);
}

bool AvahiRegistrations::takeAlternativeName(Registration &registration)
{
    if (registration.alternatives >= kMaxAlternativeNames)
        return false;
    // "NAME" becomes "NAME #2", "NAME #2" becomes "NAME #3", still within one label.
    char *alternative = avahi_alternative_service_name(registration.name.constData());
    if (!alternative)
        return false;
    registration.name = QByteArray(alternative);
    avahi_free(alternative);
    ++registration.alternatives;
    return true;
}

int AvahiRegistrations::publish(Registration &registration)
{
    AvahiClient *client = m_connection.client();
    AvahiEntryGroup *group = avahi_entry_group_new(client, &onGroupState, &registration);
    if (!group)
        return avahi_client_errno(client);
    // The list is kept newest first and goes out oldest first, so adding in key order
    // puts the entries on the wire in key order.
    AvahiStringList *txt = nullptr;
    for (auto it = registration.txt.cbegin(); it != registration.txt.cend(); ++it) {
        const QByteArray key = it.key().toUtf8();
        const QByteArray value = it.value().toUtf8();
        txt = avahi_string_list_add_pair_arbitrary(txt, key.constData(),
                                                   reinterpret_cast<const uint8_t *>(value.constData()),
                                                   size_t(value.size()));
    }
    int error = avahi_entry_group_add_service_strlst(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                     registration.name.constData(), registration.type.constData(),
                                                     nullptr, nullptr, registration.port, txt);
    avahi_string_list_free(txt);
    if (error >= 0)
        error = avahi_entry_group_commit(group);
    if (error < 0) {
        avahi_entry_group_free(group);
        return error;
    }
    registration.group = group;
    return 0;
}

void AvahiRegistrations::onGroupState(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata)
{
    auto *registration = static_cast<Registration *>(userdata);
    AvahiRegistrations *self = registration->owner;
    std::optional<Notice> notice;
    {
        std::lock_guard locker(self->m_lock);
        if (!registration->wanted)
            return; // withdrawn: nothing more is reported
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            registration->state = State::Registered;
            // Under another name than asked for: the caller learns which one it got.
            notice = self->outcome(*registration, true,
                                   registration->name == registration->askedName
                                       ? QString()
                                       : QString::fromUtf8(registration->name));
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            // Another host has the name (found while probing, or a conflict later on):
            // publish again under the next alternative, as every Avahi publisher does.
            if (takeAlternativeName(*registration)) {
                registration->state = State::Pending;
                registration->groupStale = true;
                break;
            }
            registration->state = State::Failed;
            notice = self->outcome(*registration, false, registerErrorText(AVAHI_ERR_COLLISION));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            registration->state = State::Failed;
            notice = self->outcome(*registration, false,
                                   registerErrorText(avahi_client_errno(avahi_entry_group_get_client(group))));
            break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING:
            break;
        }
    }
    if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE)
        self->m_connection.wake(); // the failed group is freed outside its own callback
    if (notice) {
        std::vector<Notice> notices{std::move(*notice)};
        self->deliver(notices);
    }
}

void AvahiRegistrations::deliver(std::vector<Notice> &notices)
{
    for (Notice &notice : notices) {
        {
            std::lock_guard locker(m_lock);
            if (m_shuttingDown)
                break;
            if (!notice.registration->wanted)
                continue;
        }
        notice.call();
    }
    notices.clear();
}

} // namespace vamu::platform::dnssd
