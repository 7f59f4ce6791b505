#include "vamu/platform/dnssd/AvahiBackend.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <QTextBoundaryFinder>
#include <QtEndian>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vamu::platform::dnssd {

namespace {

constexpr auto kUnregisterWait = std::chrono::milliseconds(1500);
constexpr auto kBrowseStartWait = std::chrono::milliseconds(1500);
// Lookups beyond this many at once are dropped: a flood of announcements must not grow
// without bound.
constexpr size_t kMaxPendingResolves = 65;
// A system bus that is not there yet is looked for again this often.
constexpr unsigned kClientRetryMs = 2000;
// After the IPv4 answer, how long an IPv6 answer may still join it.
constexpr unsigned kSecondAddressGraceMs = 250;
// A TXT entry is one length-prefixed string.
constexpr qsizetype kMaxTxtEntryBytes = 255;
// An instance name is one DNS label.
constexpr qsizetype kMaxInstanceNameBytes = 63;
// Names tried after the one asked for was taken ("NAME #2", "NAME #3", ...). Bounded, so
// that a peer claiming every name cannot keep us probing for ever.
constexpr int kMaxAlternativeNames = 64;

const QString kDefaultServiceType = QStringLiteral("_omt._tcp");

const QString kRegisterErrorPrefix = QStringLiteral("DNS-SD register error ");

QString registerError(int code)
{
    return kRegisterErrorPrefix + QStringLiteral("%1 (%2)").arg(code).arg(QString::fromUtf8(avahi_strerror(code)));
}

QString browseError(int code)
{
    return QStringLiteral("DNS-SD browse error %1 (%2)").arg(code).arg(QString::fromUtf8(avahi_strerror(code)));
}

// Why a request could not reach the daemon, for messages: a client that waits for the
// daemon has no error of its own.
int daemonError(int clientError)
{
    return clientError != 0 ? clientError : AVAHI_ERR_NO_DAEMON;
}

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

QMap<QString, QString> txtMap(AvahiStringList *list)
{
    QMap<QString, QString> map;
    for (AvahiStringList *item = list; item; item = avahi_string_list_get_next(item)) {
        char *key = nullptr;
        char *value = nullptr;
        size_t size = 0;
        if (avahi_string_list_get_pair(item, &key, &value, &size) != 0)
            continue;
        const QString name = QString::fromUtf8(key);
        // A repeated key counts only the first time it appears.
        if (!map.contains(name))
            map.insert(name, value ? QString::fromUtf8(value, qsizetype(size)) : QString());
        avahi_free(key);
        avahi_free(value);
    }
    return map;
}

QHostAddress hostAddress(const AvahiAddress &address)
{
    if (address.proto == AVAHI_PROTO_INET)
        return QHostAddress(qFromBigEndian(address.data.ipv4.address));
    return QHostAddress(address.data.ipv6.address);
}

} // namespace

class AvahiBackend::Private
{
public:
    enum class State { Pending, Registered, Failed, Finished };

    struct Registration : std::enable_shared_from_this<Registration>
    {
        Private *owner = nullptr;
        int id = 0;
        QByteArray askedName; // the instance name the request maps to
        QByteArray type;
        quint16 port = 0;
        QMap<QString, QString> txt;
        RegisterCallback callback;
        // Guarded by the lock:
        State state = State::Pending;
        bool wanted = true;
        std::optional<std::pair<bool, QString>> lastReport;
        // Backend thread only:
        AvahiEntryGroup *group = nullptr;
        QByteArray name;         // the name published or being published
        int alternatives = 0;    // how many other names were tried after collisions
        bool groupStale = false; // the group lost its name and is to be freed
    };

    struct Resolve
    {
        Private *owner = nullptr;
        QString name;
        QByteArray type;
        bool started = false; // guarded by the lock
        // Backend thread only:
        AvahiServiceResolver *ipv4 = nullptr;
        AvahiServiceResolver *ipv6 = nullptr;
        AvahiTimeout *grace = nullptr;
        bool found = false;
        QString host;
        quint16 port = 0;
        QMap<QString, QString> txt;
        QHostAddress ipv4Address;
        QHostAddress ipv6Address;
    };

    // A user callback to run once the lock is released, unless what it belongs to was
    // withdrawn in the meantime.
    struct Notice
    {
        std::shared_ptr<Registration> registration;
        quint64 browseGeneration = 0;
        std::function<void()> call;
    };

    ~Private();

    QString start();
    void wake();
    bool onBackendThread() const { return m_backendThread.load() == std::this_thread::get_id(); }

    int registerService(const QString &name, const QString &type, quint16 port, const QMap<QString, QString> &txt,
                        RegisterCallback callback, QString *error);
    void unregisterService(int id);
    bool restartBrowse(QString *error);
    void setBrowse(const QString &type, const BrowseHandlers &handlers);
    void stopBrowse();
    void resolve(const QString &instanceName);
    void shutDown();

private:
    static void onWake(AvahiWatch *watch, int fd, AvahiWatchEvent event, void *userdata);
    static void onRetry(AvahiTimeout *timeout, void *userdata);
    static void onClientState(AvahiClient *client, AvahiClientState state, void *userdata);
    static void onGroupState(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata);
    static void onBrowse(AvahiServiceBrowser *browser, AvahiIfIndex interface, AvahiProtocol protocol,
                         AvahiBrowserEvent event, const char *name, const char *type, const char *domain,
                         AvahiLookupResultFlags flags, void *userdata);
    static void onResolve(AvahiServiceResolver *resolver, AvahiIfIndex interface, AvahiProtocol protocol,
                          AvahiResolverEvent event, const char *name, const char *type, const char *domain,
                          const char *hostName, const AvahiAddress *address, uint16_t port, AvahiStringList *txt,
                          AvahiLookupResultFlags flags, void *userdata);
    static void onResolveGrace(AvahiTimeout *timeout, void *userdata);

    // Everything below runs on the backend thread.
    void sync();
    void openClient();
    void closeClient(std::vector<Notice> &notices);
    void syncRegistrations(bool running, std::vector<Notice> &notices);
    int publish(Registration &registration);
    static bool takeAlternativeName(Registration &registration);
    void syncBrowse(bool running, std::vector<Notice> &notices);
    void syncResolves(bool running, std::vector<Notice> &notices);
    void finishResolve(Resolve *resolve, std::vector<Notice> &notices);
    std::optional<Notice> outcome(Registration &registration, bool ok, const QString &message);
    void deliver(std::vector<Notice> &notices);

    // Guarded by the lock.
    std::mutex m_lock;
    std::condition_variable m_completed;
    std::map<int, std::shared_ptr<Registration>> m_registrations;
    int m_lastId = 0;
    bool m_shuttingDown = false;
    QByteArray m_serviceType = kDefaultServiceType.toUtf8();
    BrowseHandlers m_handlers;
    bool m_browseWanted = false;
    quint64 m_browseGeneration = 0;
    quint64 m_browseApplied = 0;
    QString m_browseStartError;
    std::list<std::unique_ptr<Resolve>> m_resolves;

    // Set up before the thread starts, torn down after it stopped.
    int m_wakeFd = -1;
    AvahiThreadedPoll *m_poll = nullptr;
    const AvahiPoll *m_api = nullptr;
    AvahiWatch *m_wakeWatch = nullptr;
    AvahiTimeout *m_retryTimeout = nullptr;
    bool m_threadRunning = false;
    std::atomic<std::thread::id> m_backendThread{};

    // Backend thread only.
    AvahiClient *m_client = nullptr;
    int m_clientError = 0;
    bool m_clientFailed = false;
    bool m_retryArmed = false;
    bool m_daemonCameUp = false;
    bool m_resetGroups = false;
    AvahiServiceBrowser *m_browser = nullptr;
    quint64 m_browserGeneration = 0;
    std::map<QString, int> m_seen; // instance name -> interfaces/protocols it is seen on
};

AvahiBackend::Private::~Private()
{
    if (m_threadRunning)
        avahi_threaded_poll_stop(m_poll);
    // The thread is gone: what remains is ours alone. Freeing the client frees every
    // group, browser and resolver made on it.
    for (auto &resolve : m_resolves) {
        if (resolve->grace)
            m_api->timeout_free(resolve->grace);
    }
    if (m_client)
        avahi_client_free(m_client);
    if (m_retryTimeout)
        m_api->timeout_free(m_retryTimeout);
    if (m_wakeWatch)
        m_api->watch_free(m_wakeWatch);
    if (m_poll)
        avahi_threaded_poll_free(m_poll);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

QString AvahiBackend::Private::start()
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0)
        return QStringLiteral("eventfd: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    m_poll = avahi_threaded_poll_new();
    if (!m_poll)
        return QStringLiteral("Avahi event loop could not be created");
    m_api = avahi_threaded_poll_get(m_poll);
    m_wakeWatch = m_api->watch_new(m_api, m_wakeFd, AVAHI_WATCH_IN, &onWake, this);
    m_retryTimeout = m_api->timeout_new(m_api, nullptr, &onRetry, this);
    if (!m_wakeWatch || !m_retryTimeout)
        return QStringLiteral("Avahi event loop could not watch its wake-up");
    if (avahi_threaded_poll_start(m_poll) < 0)
        return QStringLiteral("Avahi event loop thread could not be started");
    m_threadRunning = true;
    wake(); // connect to the daemon right away, not on the first request
    return {};
}

void AvahiBackend::Private::wake()
{
    const quint64 one = 1;
    // An eventfd only fails to count when its counter is saturated: it is awake then.
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

// ---- requests (any thread) ------------------------------------------------------------

int AvahiBackend::Private::registerService(const QString &name, const QString &type, quint16 port,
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
            *error = registerError(refusal);
        return 0;
    }
    wake();
    return id;
}

void AvahiBackend::Private::unregisterService(int id)
{
    std::unique_lock locker(m_lock);
    auto it = m_registrations.find(id);
    if (it == m_registrations.end() || !it->second->wanted)
        return;
    std::shared_ptr<Registration> registration = it->second;
    registration->wanted = false;
    wake();
    // On the backend thread the withdrawal can only happen after this returns.
    if (onBackendThread())
        return;
    m_completed.wait_for(locker, kUnregisterWait, [&] { return registration->state == State::Finished; });
}

void AvahiBackend::Private::setBrowse(const QString &type, const BrowseHandlers &handlers)
{
    std::lock_guard locker(m_lock);
    m_serviceType = type.toUtf8();
    m_handlers = handlers;
}

bool AvahiBackend::Private::restartBrowse(QString *error)
{
    quint64 generation = 0;
    {
        std::lock_guard locker(m_lock);
        if (m_shuttingDown) {
            if (error)
                *error = browseError(AVAHI_ERR_BAD_STATE);
            return false;
        }
        m_browseWanted = true;
        generation = ++m_browseGeneration;
    }
    wake();
    if (onBackendThread())
        return true; // the outcome can only come after this returns; failures go to error
    std::unique_lock locker(m_lock);
    if (!m_completed.wait_for(locker, kBrowseStartWait, [&] { return m_browseApplied >= generation; })) {
        if (error)
            *error = browseError(AVAHI_ERR_TIMEOUT);
        return false;
    }
    if (m_browseApplied == generation && !m_browseStartError.isEmpty()) {
        if (error)
            *error = m_browseStartError;
        return false;
    }
    return true;
}

void AvahiBackend::Private::stopBrowse()
{
    {
        std::lock_guard locker(m_lock);
        if (!m_browseWanted)
            return;
        m_browseWanted = false;
        ++m_browseGeneration;
    }
    wake();
}

void AvahiBackend::Private::resolve(const QString &instanceName)
{
    {
        std::lock_guard locker(m_lock);
        if (m_shuttingDown || m_resolves.size() >= kMaxPendingResolves)
            return;
        auto resolve = std::make_unique<Resolve>();
        resolve->owner = this;
        resolve->name = instanceName;
        resolve->type = m_serviceType;
        m_resolves.push_back(std::move(resolve));
    }
    wake();
}

void AvahiBackend::Private::shutDown()
{
    std::unique_lock locker(m_lock);
    m_shuttingDown = true;
    for (auto &[id, registration] : m_registrations)
        registration->wanted = false;
    m_browseWanted = false;
    ++m_browseGeneration;
    if (!m_threadRunning)
        return;
    wake();
    m_completed.wait_for(locker, kUnregisterWait, [&] { return m_registrations.empty(); });
}

// ---- the backend thread -----------------------------------------------------------------

void AvahiBackend::Private::onWake(AvahiWatch *, int fd, AvahiWatchEvent, void *userdata)
{
    quint64 count = 0;
    [[maybe_unused]] const ssize_t drained = ::read(fd, &count, sizeof count);
    static_cast<Private *>(userdata)->sync();
}

void AvahiBackend::Private::onRetry(AvahiTimeout *, void *userdata)
{
    auto *self = static_cast<Private *>(userdata);
    self->m_retryArmed = false;
    self->sync();
}

void AvahiBackend::Private::sync()
{
    m_backendThread.store(std::this_thread::get_id());
    std::vector<Notice> notices;
    if (m_client && m_clientFailed)
        closeClient(notices);
    if (!m_client && !m_retryArmed)
        openClient();
    const bool running = m_client && avahi_client_get_state(m_client) == AVAHI_CLIENT_S_RUNNING;
    syncRegistrations(running, notices);
    syncBrowse(running, notices);
    syncResolves(running, notices);
    deliver(notices);
}

void AvahiBackend::Private::openClient()
{
    {
        std::lock_guard locker(m_lock);
        if (m_shuttingDown)
            return;
    }
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one instead of failing, and
    // reports it coming up.
    m_client = avahi_client_new(m_api, AVAHI_CLIENT_NO_FAIL, &onClientState, this, &error);
    if (m_client)
        return;
    // No system bus: look again later.
    m_clientError = error;
    struct timeval when;
    avahi_elapse_time(&when, kClientRetryMs, 0);
    m_api->timeout_update(m_retryTimeout, &when);
    m_retryArmed = true;
}

void AvahiBackend::Private::onClientState(AvahiClient *client, AvahiClientState state, void *userdata)
{
    auto *self = static_cast<Private *>(userdata);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        self->m_clientError = 0;
        self->m_daemonCameUp = true;
        break;
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        // The daemon is (re)naming its host; records made before must be made again
        // once it runs.
        self->m_resetGroups = true;
        break;
    case AVAHI_CLIENT_CONNECTING:
        self->m_clientError = AVAHI_ERR_NO_DAEMON;
        break;
    case AVAHI_CLIENT_FAILURE:
        // The daemon went away; this client is dead and must be replaced.
        self->m_clientError = avahi_client_errno(client);
        self->m_clientFailed = true;
        break;
    }
    self->wake();
}

void AvahiBackend::Private::closeClient(std::vector<Notice> &notices)
{
    const QString registerReason = registerError(daemonError(m_clientError));
    {
        std::lock_guard locker(m_lock);
        for (auto &[id, registration] : m_registrations) {
            registration->group = nullptr;
            // A new daemon knows nothing of the names taken before: ask for ours again.
            registration->name = registration->askedName;
            registration->alternatives = 0;
            registration->groupStale = false;
            if (registration->state == State::Registered) {
                registration->state = State::Pending;
                if (auto notice = outcome(*registration, false, registerReason))
                    notices.push_back(std::move(*notice));
            }
        }
        if (m_browser && m_browseWanted) {
            const BrowseHandlers handlers = m_handlers;
            const quint64 generation = m_browseGeneration;
            for (const auto &[name, count] : m_seen) {
                if (handlers.found)
                    notices.push_back({nullptr, generation, [handlers, name = name] { handlers.found(name, true); }});
            }
            if (handlers.error)
                notices.push_back({nullptr, generation, [handlers, message = browseError(daemonError(m_clientError))] {
                                       handlers.error(message);
                                   }});
        }
        for (auto &resolve : m_resolves) {
            if (resolve->grace)
                m_api->timeout_free(resolve->grace);
        }
        m_resolves.clear();
    }
    m_browser = nullptr;
    m_seen.clear();
    avahi_client_free(m_client);
    m_client = nullptr;
    m_clientFailed = false;
}

std::optional<AvahiBackend::Private::Notice> AvahiBackend::Private::outcome(Registration &registration, bool ok,
                                                                            const QString &message)
{
    if (!registration.wanted || !registration.callback)
        return std::nullopt;
    auto report = std::make_pair(ok, message);
    if (registration.lastReport == report)
        return std::nullopt;
    registration.lastReport = report;
    return Notice{registration.shared_from_this(), 0,
                  [callback = registration.callback, ok, message] { callback(ok, message); }};
}

void AvahiBackend::Private::syncRegistrations(bool running, std::vector<Notice> &notices)
{
    const bool resetGroups = std::exchange(m_resetGroups, false);
    const bool retryFailed = std::exchange(m_daemonCameUp, false) && running;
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
        const bool dropGroup = !wanted || state == State::Failed || resetGroups || registration->groupStale;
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
        if ((resetGroups && registration->state == State::Registered)
            || (retryFailed && registration->state == State::Failed))
            registration->state = State::Pending;
        if (registration->state != State::Pending || registration->group)
            continue;
        if (!running) {
            // Waiting for a daemon: say why the service is not announced yet, unless a
            // loss was already reported (the daemon going away and its absence are one
            // and the same outage).
            const bool alreadyDown = registration->lastReport && !registration->lastReport->first;
            if (m_clientError != 0 && !alreadyDown) {
                if (auto notice = outcome(*registration, false, registerError(m_clientError)))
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
            if (auto notice = outcome(*registration, false, registerError(error)))
                notices.push_back(std::move(*notice));
        }
    }
}

bool AvahiBackend::Private::takeAlternativeName(Registration &registration)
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

int AvahiBackend::Private::publish(Registration &registration)
{
    AvahiEntryGroup *group = avahi_entry_group_new(m_client, &onGroupState, &registration);
    if (!group)
        return avahi_client_errno(m_client);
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

void AvahiBackend::Private::onGroupState(AvahiEntryGroup *group, AvahiEntryGroupState state, void *userdata)
{
    auto *registration = static_cast<Registration *>(userdata);
    Private *self = registration->owner;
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
            notice = self->outcome(*registration, false, registerError(AVAHI_ERR_COLLISION));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            registration->state = State::Failed;
            notice = self->outcome(*registration, false,
                                   registerError(avahi_client_errno(avahi_entry_group_get_client(group))));
            break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING:
            break;
        }
    }
    if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE)
        self->wake(); // the failed group is freed outside its own callback
    if (notice) {
        std::vector<Notice> notices{std::move(*notice)};
        self->deliver(notices);
    }
}

void AvahiBackend::Private::syncBrowse(bool running, std::vector<Notice> &notices)
{
    bool wanted = false;
    quint64 generation = 0;
    QByteArray type;
    {
        std::lock_guard locker(m_lock);
        wanted = m_browseWanted;
        generation = m_browseGeneration;
        type = m_serviceType;
    }
    if (m_browser && (!wanted || m_browserGeneration != generation)) {
        avahi_service_browser_free(m_browser);
        m_browser = nullptr;
        m_seen.clear();
    }
    QString startError;
    if (wanted && !m_browser) {
        if (running) {
            m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.constData(),
                                                  nullptr, AvahiLookupFlags(0), &onBrowse, this);
            m_browserGeneration = generation;
            if (!m_browser)
                startError = browseError(avahi_client_errno(m_client));
        } else {
            startError = browseError(daemonError(m_clientError));
        }
    }
    std::lock_guard locker(m_lock);
    if (m_browseApplied < generation) {
        m_browseApplied = generation;
        m_browseStartError = startError;
        // A browse the daemon refuses outright is over; one that waits for a daemon
        // starts when it comes.
        if (running && !startError.isEmpty() && m_browseGeneration == generation)
            m_browseWanted = false;
        m_completed.notify_all();
    } else if (!startError.isEmpty() && running && m_browseGeneration == generation) {
        // Restarting after the daemon came back failed: nobody waits for this outcome.
        m_browseWanted = false;
        if (m_handlers.error)
            notices.push_back(
                {nullptr, generation, [handlers = m_handlers, startError] { handlers.error(startError); }});
    }
}

void AvahiBackend::Private::onBrowse(AvahiServiceBrowser *browser, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                                     const char *name, const char *, const char *, AvahiLookupResultFlags,
                                     void *userdata)
{
    auto *self = static_cast<Private *>(userdata);
    if (browser != self->m_browser && self->m_browser)
        return; // a browser being replaced
    BrowseHandlers handlers;
    quint64 generation = 0;
    {
        std::lock_guard locker(self->m_lock);
        handlers = self->m_handlers;
        generation = self->m_browseGeneration;
    }
    std::vector<Notice> notices;
    const QString instance = name ? QString::fromUtf8(name) : QString();
    switch (event) {
    case AVAHI_BROWSER_NEW:
        // The same instance shows up once per interface and protocol; report it once.
        if (++self->m_seen[instance] == 1) {
            if (handlers.found)
                notices.push_back({nullptr, generation, [handlers, instance] { handlers.found(instance, false); }});
            self->resolve(instance);
        }
        break;
    case AVAHI_BROWSER_REMOVE: {
        auto it = self->m_seen.find(instance);
        if (it != self->m_seen.end() && --it->second == 0) {
            self->m_seen.erase(it);
            if (handlers.found)
                notices.push_back({nullptr, generation, [handlers, instance] { handlers.found(instance, true); }});
        }
        break;
    }
    case AVAHI_BROWSER_FAILURE: {
        const QString message = browseError(avahi_client_errno(avahi_service_browser_get_client(browser)));
        if (handlers.error)
            notices.push_back({nullptr, generation, [handlers, message] { handlers.error(message); }});
        {
            std::lock_guard locker(self->m_lock);
            if (self->m_browseGeneration == generation)
                self->m_browseWanted = false;
        }
        self->wake(); // the browser is freed outside its own callback
        break;
    }
    case AVAHI_BROWSER_ALL_FOR_NOW:
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
        break;
    }
    self->deliver(notices);
}

void AvahiBackend::Private::syncResolves(bool running, std::vector<Notice> &notices)
{
    std::vector<Resolve *> starting;
    {
        std::lock_guard locker(m_lock);
        for (auto &resolve : m_resolves) {
            if (!resolve->started) {
                resolve->started = true;
                starting.push_back(resolve.get());
            }
        }
    }
    for (Resolve *resolve : starting) {
        if (running) {
            const QByteArray name = resolve->name.toUtf8();
            // One lookup per address family: IPv4 must come first whenever there is one.
            resolve->ipv4 = avahi_service_resolver_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.constData(),
                                                       resolve->type.constData(), nullptr, AVAHI_PROTO_INET,
                                                       AvahiLookupFlags(0), &onResolve, resolve);
            resolve->ipv6 = avahi_service_resolver_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.constData(),
                                                       resolve->type.constData(), nullptr, AVAHI_PROTO_INET6,
                                                       AvahiLookupFlags(0), &onResolve, resolve);
        }
        if (!resolve->ipv4 && !resolve->ipv6)
            finishResolve(resolve, notices); // a lookup that cannot start reports nothing
    }
}

void AvahiBackend::Private::onResolve(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol,
                                      AvahiResolverEvent event, const char *, const char *, const char *,
                                      const char *hostName, const AvahiAddress *address, uint16_t port,
                                      AvahiStringList *txt, AvahiLookupResultFlags, void *userdata)
{
    auto *resolve = static_cast<Resolve *>(userdata);
    Private *self = resolve->owner;
    if (event == AVAHI_RESOLVER_FOUND) {
        resolve->found = true;
        resolve->host = QString::fromUtf8(hostName ? hostName : "");
        if (resolve->host.endsWith(QLatin1Char('.')))
            resolve->host.chop(1);
        resolve->port = port;
        resolve->txt = txtMap(txt);
        if (address) {
            const QHostAddress host = hostAddress(*address);
            if (address->proto == AVAHI_PROTO_INET)
                resolve->ipv4Address = host;
            else if (!host.isLinkLocal())
                resolve->ipv6Address = host;
        }
    }
    // Freeing a resolver from its own callback is how the client library means it.
    avahi_service_resolver_free(resolver);
    const bool isIpv4 = resolver == resolve->ipv4;
    (isIpv4 ? resolve->ipv4 : resolve->ipv6) = nullptr;

    std::vector<Notice> notices;
    if (!resolve->ipv4 && !resolve->ipv6) {
        self->finishResolve(resolve, notices);
    } else if (isIpv4 && event == AVAHI_RESOLVER_FOUND && !resolve->grace) {
        struct timeval when;
        avahi_elapse_time(&when, kSecondAddressGraceMs, 0);
        resolve->grace = self->m_api->timeout_new(self->m_api, &when, &onResolveGrace, resolve);
        if (!resolve->grace)
            self->finishResolve(resolve, notices);
    }
    self->deliver(notices);
}

void AvahiBackend::Private::onResolveGrace(AvahiTimeout *, void *userdata)
{
    auto *resolve = static_cast<Resolve *>(userdata);
    std::vector<Notice> notices;
    resolve->owner->finishResolve(resolve, notices);
    resolve->owner->deliver(notices);
}

void AvahiBackend::Private::finishResolve(Resolve *resolve, std::vector<Notice> &notices)
{
    if (resolve->ipv4)
        avahi_service_resolver_free(resolve->ipv4);
    if (resolve->ipv6)
        avahi_service_resolver_free(resolve->ipv6);
    if (resolve->grace)
        m_api->timeout_free(resolve->grace);
    std::lock_guard locker(m_lock);
    if (resolve->found && m_handlers.resolved) {
        QList<QHostAddress> addresses;
        if (!resolve->ipv4Address.isNull())
            addresses.append(resolve->ipv4Address);
        if (!resolve->ipv6Address.isNull())
            addresses.append(resolve->ipv6Address);
        notices.push_back(
            {nullptr, 0,
             [handler = m_handlers.resolved, name = resolve->name, host = resolve->host, port = resolve->port,
              addresses, txt = resolve->txt] { handler(name, host, port, addresses, txt); }});
    }
    m_resolves.remove_if([resolve](const auto &entry) { return entry.get() == resolve; });
    m_completed.notify_all();
}

void AvahiBackend::Private::deliver(std::vector<Notice> &notices)
{
    for (Notice &notice : notices) {
        {
            std::lock_guard locker(m_lock);
            if (m_shuttingDown)
                return;
            if (notice.registration && !notice.registration->wanted)
                continue;
            if (notice.browseGeneration != 0 && (notice.browseGeneration != m_browseGeneration || !m_browseWanted))
                continue;
        }
        notice.call();
    }
    notices.clear();
}

// ---- AvahiBackend -------------------------------------------------------------------------

std::unique_ptr<AvahiBackend> AvahiBackend::create(QString *error)
{
    std::unique_ptr<AvahiBackend> backend(new AvahiBackend);
    const QString failure = backend->d->start();
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return nullptr;
    }
    return backend;
}

QString AvahiBackend::displayName()
{
    return QStringLiteral("Avahi DNS-SD (avahi-daemon)");
}

bool AvahiBackend::meansNoDaemon(const QString &message)
{
    if (!message.startsWith(kRegisterErrorPrefix))
        return false;
    const QString rest = message.mid(kRegisterErrorPrefix.size());
    bool ok = false;
    const int code = rest.left(rest.indexOf(QLatin1Char(' '))).toInt(&ok);
    return ok && (code == AVAHI_ERR_NO_DAEMON || code == AVAHI_ERR_DISCONNECTED || code == AVAHI_ERR_DBUS_ERROR);
}

AvahiBackend::AvahiBackend()
    : d(std::make_unique<Private>())
{
}

AvahiBackend::~AvahiBackend()
{
    d->shutDown();
}

bool AvahiBackend::startBrowse(const QString &serviceType, const BrowseHandlers &handlers, QString *error)
{
    d->setBrowse(serviceType, handlers);
    return d->restartBrowse(error);
}

void AvahiBackend::stopBrowse()
{
    d->stopBrowse();
}

bool AvahiBackend::restartBrowse()
{
    return d->restartBrowse(nullptr);
}

void AvahiBackend::resolve(const QString &instanceName)
{
    d->resolve(instanceName);
}

int AvahiBackend::registerService(const QString &name, const QString &type, quint16 port,
                                  const QMap<QString, QString> &txt, RegisterCallback callback, QString *error)
{
    return d->registerService(name, type, port, txt, std::move(callback), error);
}

void AvahiBackend::unregisterService(int id)
{
    d->unregisterService(id);
}

} // namespace vamu::platform::dnssd
