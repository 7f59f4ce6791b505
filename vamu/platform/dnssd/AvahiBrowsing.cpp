/*
 * Keeps one service browse and a list of name lookups running on a shared Avahi client. Requests
 * from any thread only change state under m_lock and wake the connection; takeTurn() on the
 * backend thread then brings the browser and the resolvers in line with that state. Each browse
 * request raises a generation number, which lets restartBrowse() wait for its own outcome and lets
 * deliver() drop notices of an earlier browse. Notices are collected first and called without
 * m_lock held, so a handler may call back into this class.
 */
#include "vamu/platform/dnssd/AvahiBrowsing.h"

#include "vamu/platform/dnssd/AvahiErrors.h"

#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/timeval.h>

#include <QtEndian>

#include <chrono>
#include <utility>

namespace vamu::platform::dnssd {

namespace {

constexpr auto kBrowseStartWait = std::chrono::milliseconds(1500);
// Lookups beyond this many at once are dropped: a flood of announcements must not grow
// without bound.
constexpr size_t kMaxPendingResolves = 65;
// After the IPv4 answer, how long an IPv6 answer may still join it.
constexpr unsigned kSecondAddressGraceMs = 250;

// Holds until setBrowse() replaces it, so a resolve() before the first browse looks names up under
// this type.
const QString kDefaultServiceType = QStringLiteral("_omt._tcp");

// Entries that cannot be split are skipped. For \"a=1\", \"a=2\", \"b\" the map holds a with \"1\"
// and b with a null string, because a key without an equals sign comes with a null value. Key and
// value are copies made by the library and must be given back with avahi_free.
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

AvahiBrowsing::AvahiBrowsing(AvahiConnection &connection)
    : m_connection(connection)
    , m_serviceType(kDefaultServiceType.toUtf8())
{
}

AvahiBrowsing::~AvahiBrowsing()
{
    // The browser and the resolvers go with the client; the grace timeouts belong to the
    // event loop.
    for (auto &resolve : m_resolves) {
        if (resolve->grace)
            m_connection.api()->timeout_free(resolve->grace);
    }
}

// ---- requests (any thread) ------------------------------------------------------------

void AvahiBrowsing::setBrowse(const QString &type, const BrowseHandlers &handlers)
{
    std::lock_guard locker(m_lock);
    m_serviceType = type.toUtf8();
    m_handlers = handlers;
}

// Raises the generation even when a browse is already running, which makes syncBrowse() replace
// the browser. It then waits until a turn has applied this generation or a later one.
bool AvahiBrowsing::restartBrowse(QString *error)
{
    quint64 generation = 0;
    {
        std::lock_guard locker(m_lock);
        if (m_shuttingDown) {
            if (error)
                *error = browseErrorText(AVAHI_ERR_BAD_STATE);
            return false;
        }
        m_browseWanted = true;
        generation = ++m_browseGeneration;
    }
    m_connection.wake();
    // Waiting on the backend thread would hold up the very turn that has to apply the request.
    if (m_connection.onThread())
        return true; // the outcome can only come after this returns; failures go to error
    std::unique_lock locker(m_lock);
    // A timeout does not withdraw the request: m_browseWanted stays set, so the browse can still
    // start after false was returned.
    if (!m_completed.wait_for(locker, kBrowseStartWait, [&] { return m_browseApplied >= generation; })) {
        if (error)
            *error = browseErrorText(AVAHI_ERR_TIMEOUT);
        return false;
    }
    // The stored error belongs to the generation applied last. If this call made generation 5 and
    // 6 is already applied, the error is not this caller's and true is returned.
    if (m_browseApplied == generation && !m_browseStartError.isEmpty()) {
        if (error)
            *error = m_browseStartError;
        return false;
    }
    return true;
}

void AvahiBrowsing::stopBrowse()
{
    {
        std::lock_guard locker(m_lock);
        if (!m_browseWanted)
            return;
        m_browseWanted = false;
        // The new generation makes deliver() drop notices still queued for the old browse; the
        // browser itself is freed in the next turn. Lookups under way are not affected.
        ++m_browseGeneration;
    }
    m_connection.wake();
}

void AvahiBrowsing::resolve(const QString &instanceName)
{
    {
        std::lock_guard locker(m_lock);
        // Dropped without a report: with 64 lookups pending one more is accepted, with 65 none
        // until one finishes.
        if (m_shuttingDown || m_resolves.size() >= kMaxPendingResolves)
            return;
        auto resolve = std::make_unique<Resolve>();
        resolve->owner = this;
        resolve->name = instanceName;
        // The type is copied now, so a later setBrowse() does not change a lookup already queued.
        resolve->type = m_serviceType;
        m_resolves.push_back(std::move(resolve));
    }
    m_connection.wake();
}

// From here deliver() calls no further handler and new requests are turned away. The browser is
// not freed here but in the next turn, on the thread that uses it.
void AvahiBrowsing::shutDown()
{
    {
        std::lock_guard locker(m_lock);
        m_shuttingDown = true;
        m_browseWanted = false;
        ++m_browseGeneration;
    }
    m_connection.wake();
}

// ---- the backend thread -----------------------------------------------------------------

void AvahiBrowsing::clientLost(int error)
{
    {
        std::lock_guard locker(m_lock);
        // Each instance is reported removed once, whatever its count in m_seen, and the error
        // follows. The notices wait in m_notices for the next takeTurn(), and the handlers are
        // copied so that a later setBrowse() cannot change who hears of it.
        if (m_browser && m_browseWanted) {
            const BrowseHandlers handlers = m_handlers;
            const quint64 generation = m_browseGeneration;
            for (const auto &[name, count] : m_seen) {
                if (handlers.found)
                    m_notices.push_back({generation, [handlers, name = name] { handlers.found(name, true); }});
            }
            if (handlers.error)
                m_notices.push_back(
                    {generation, [handlers, message = browseErrorText(error)] { handlers.error(message); }});
        }
        for (auto &resolve : m_resolves) {
            if (resolve->grace)
                m_connection.api()->timeout_free(resolve->grace);
        }
        m_resolves.clear();
    }
    // Only forgotten, not freed, because the browser goes with its client. The next turn with a
    // running daemon then sees a wanted browse without a browser and starts one.
    m_browser = nullptr;
    m_seen.clear();
}

void AvahiBrowsing::takeTurn(const AvahiConnection::Turn &turn)
{
    // Taken out first so that removals left by clientLost() are delivered ahead of anything this
    // turn adds.
    std::vector<Notice> notices = std::exchange(m_notices, {});
    syncBrowse(turn.running, notices);
    syncResolves(turn.running, notices);
    deliver(notices);
}

void AvahiBrowsing::syncBrowse(bool running, std::vector<Notice> &notices)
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
    // A restart shows up as a differing generation, and the old browser is freed even if the type
    // is the same. Clearing m_seen makes the new browser report each instance as found again.
    if (m_browser && (!wanted || m_browserGeneration != generation)) {
        avahi_service_browser_free(m_browser);
        m_browser = nullptr;
        m_seen.clear();
    }
    QString startError;
    if (wanted && !m_browser) {
        if (running) {
            AvahiClient *client = m_connection.client();
            m_browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.constData(),
                                                  nullptr, AvahiLookupFlags(0), &onBrowse, this);
            m_browserGeneration = generation;
            if (!m_browser)
                startError = browseErrorText(avahi_client_errno(client));
        } else {
            startError = browseErrorText(daemonError(m_connection.clientError()));
        }
    }
    std::lock_guard locker(m_lock);
    // True only in the first turn that handles this generation, which is the one restartBrowse()
    // waits for. With no daemon running the error is stored but the browse stays wanted, so later
    // turns try again.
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
            notices.push_back({generation, [handlers = m_handlers, startError] { handlers.error(startError); }});
    }
}

void AvahiBrowsing::onBrowse(AvahiServiceBrowser *browser, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                             const char *name, const char *, const char *, AvahiLookupResultFlags, void *userdata)
{
    auto *self = static_cast<AvahiBrowsing *>(userdata);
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
                notices.push_back({generation, [handlers, instance] { handlers.found(instance, false); }});
            // Takes m_lock itself, so it is called after the block above has released it. The
            // lookup starts in the next turn.
            self->resolve(instance);
        }
        break;
    case AVAHI_BROWSER_REMOVE: {
        // Counts down what AVAHI_BROWSER_NEW counted up: an instance seen on two interfaces is
        // reported removed only when the second one is gone.
        auto it = self->m_seen.find(instance);
        if (it != self->m_seen.end() && --it->second == 0) {
            self->m_seen.erase(it);
            if (handlers.found)
                notices.push_back({generation, [handlers, instance] { handlers.found(instance, true); }});
        }
        break;
    }
    case AVAHI_BROWSER_FAILURE: {
        const QString message = browseErrorText(avahi_client_errno(avahi_service_browser_get_client(browser)));
        if (handlers.error)
            notices.push_back({generation, [handlers, message] { handlers.error(message); }});
        {
            std::lock_guard locker(self->m_lock);
            if (self->m_browseGeneration == generation)
                self->m_browseWanted = false;
        }
        self->m_connection.wake(); // the browser is freed outside its own callback
        break;
    }
    case AVAHI_BROWSER_ALL_FOR_NOW:
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
        break;
    }
    self->deliver(notices);
}

void AvahiBrowsing::syncResolves(bool running, std::vector<Notice> &notices)
{
    // Collected under the lock but started without it. The pointers stay valid because entries are
    // removed only on this thread, and the `started` mark keeps a later turn from starting them
    // twice.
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
            AvahiClient *client = m_connection.client();
            const QByteArray name = resolve->name.toUtf8();
            // One lookup per address family: IPv4 must come first whenever there is one.
            resolve->ipv4 = avahi_service_resolver_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.constData(),
                                                       resolve->type.constData(), nullptr, AVAHI_PROTO_INET,
                                                       AvahiLookupFlags(0), &onResolve, resolve);
            resolve->ipv6 = avahi_service_resolver_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, name.constData(),
                                                       resolve->type.constData(), nullptr, AVAHI_PROTO_INET6,
                                                       AvahiLookupFlags(0), &onResolve, resolve);
        }
        if (!resolve->ipv4 && !resolve->ipv6)
            finishResolve(resolve, notices); // a lookup that cannot start reports nothing
    }
}

void AvahiBrowsing::onResolve(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                              const char *, const char *, const char *, const char *hostName,
                              const AvahiAddress *address, uint16_t port, AvahiStringList *txt, AvahiLookupResultFlags,
                              void *userdata)
{
    auto *resolve = static_cast<Resolve *>(userdata);
    // Read before anything else because finishResolve() destroys the Resolve, while deliver() is
    // still needed after it.
    AvahiBrowsing *self = resolve->owner;
    if (event == AVAHI_RESOLVER_FOUND) {
        // Both address families write the same host, port and TXT fields, so the later answer
        // wins; only the addresses are kept apart. A link-local IPv6 address is left out because
        // it is of no use without its interface, which is not stored.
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
    // With both answers in, the lookup ends at once. An IPv4 answer at 100 ms with IPv6 still open
    // ends it by about 350 ms; an IPv6 answer alone keeps waiting for the IPv4 outcome, which has
    // no such limit here. If the timeout cannot be made, the result goes out without the second
    // address.
    if (!resolve->ipv4 && !resolve->ipv6) {
        self->finishResolve(resolve, notices);
    } else if (isIpv4 && event == AVAHI_RESOLVER_FOUND && !resolve->grace) {
        const AvahiPoll *api = self->m_connection.api();
        struct timeval when;
        avahi_elapse_time(&when, kSecondAddressGraceMs, 0);
        resolve->grace = api->timeout_new(api, &when, &onResolveGrace, resolve);
        if (!resolve->grace)
            self->finishResolve(resolve, notices);
    }
    self->deliver(notices);
}

void AvahiBrowsing::onResolveGrace(AvahiTimeout *, void *userdata)
{
    auto *resolve = static_cast<Resolve *>(userdata);
    std::vector<Notice> notices;
    resolve->owner->finishResolve(resolve, notices);
    resolve->owner->deliver(notices);
}

// The single end of a lookup, successful or not. It frees whatever is still open, so no callback
// can arrive later with a pointer to the removed entry.
void AvahiBrowsing::finishResolve(Resolve *resolve, std::vector<Notice> &notices)
{
    if (resolve->ipv4)
        avahi_service_resolver_free(resolve->ipv4);
    if (resolve->ipv6)
        avahi_service_resolver_free(resolve->ipv6);
    if (resolve->grace)
        m_connection.api()->timeout_free(resolve->grace);
    std::lock_guard locker(m_lock);
    // A lookup without an answer ends silently. One that found the service is reported even if its
    // address list is empty, for example when only a link-local IPv6 address came.
    if (resolve->found && m_handlers.resolved) {
        QList<QHostAddress> addresses;
        if (!resolve->ipv4Address.isNull())
            addresses.append(resolve->ipv4Address);
        if (!resolve->ipv6Address.isNull())
            addresses.append(resolve->ipv6Address);
        // The notice copies what it needs, since the Resolve is gone when it runs. Generation 0
        // marks it as independent of the browse, so stopping or restarting that does not hold it
        // back.
        notices.push_back(
            {0, [handler = m_handlers.resolved, name = resolve->name, host = resolve->host, port = resolve->port,
                 addresses, txt = resolve->txt] { handler(name, host, port, addresses, txt); }});
    }
    // Destroys the Resolve, so `resolve` must not be used after this line.
    m_resolves.remove_if([resolve](const auto &entry) { return entry.get() == resolve; });
    m_completed.notify_all();
}

void AvahiBrowsing::deliver(std::vector<Notice> &notices)
{
    for (Notice &notice : notices) {
        {
            // Checked anew for each notice, because the handler just called may have stopped or
            // restarted the browse: after a restart from 4 to 5, the remaining notices of 4 are
            // skipped. Shutting down drops all that are left.
            std::lock_guard locker(m_lock);
            if (m_shuttingDown)
                break;
            if (notice.browseGeneration != 0 && (notice.browseGeneration != m_browseGeneration || !m_browseWanted))
                continue;
        }
        notice.call();
    }
    notices.clear();
}

} // namespace vamu::platform::dnssd
