/*
 * Publishes, browses and resolves DNS-SD services through asynchronous requests to dnsapi.dll. A
 * request carries a context pointer to its completion function, and that context holds the shared
 * state, so a completion can outlive the backend. Browse completions report instances and start a
 * resolve for those that came up; resolve completions report host, addresses and TXT.
 * registrationLock is released before handlers and callbacks run and before requests are started
 * or cancelled, because completions take it too.
 */
#include "vamu/platform/dnssd/windows/WinBackend.h"

#include "vamu/platform/dnssd/ServiceNames.h"
#include "vamu/platform/dnssd/windows/DnsServiceApi.h"

#include <QtEndian>

#include <windows.h>

#include <windns.h>

#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vamu::platform::dnssd {

namespace {

using namespace std::chrono_literals;

// DNS_REQUEST_PENDING: the request was accepted and completes through its callback.
constexpr DWORD kRequestPending = 9506;
// The status by which a completion learns that its request was cancelled rather than failed.
constexpr DWORD kCancelled = ERROR_CANCELLED;
constexpr ULONG kRequestVersion = DNS_QUERY_REQUEST_VERSION1;
constexpr ULONG kAllInterfaces = 0;
// Resolves are started by what the network announces: bounded, so that a flood of
// announcements cannot pile up requests.
constexpr std::size_t kMaxPendingResolves = 64;
// Applies to one registration at a time: destroying a backend with three registrations that do not
// answer can wait 4.5 s, plus kResolveWait for the resolves.
constexpr auto kUnregisterWait = 1500ms;
constexpr auto kResolveWait = 2000ms;

// A registration goes from Pending to Registered, or to Finished when it fails or is cancelled; a
// withdrawal takes it from Registered through Deregistering to Finished. unregisterService deletes
// a record itself only once it is Finished; otherwise the system may still hold its address.
enum class State {
    Pending,
    Registered,
    Deregistering,
    Finished,
};

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

// Null gives a null QString, so a TXT key without a value reads as an empty text.
QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

} // namespace

struct Registration;
struct ResolveContext;

// Everything a completion touches. Shared with every request in flight, so that a completion
// that comes late (after a timed-out wait, or after the backend is gone) finds it still there.
struct WinBackend::Shared
{
    explicit Shared(const DnsServiceApi &functions)
        : api(functions)
    {
    }

    // Refers to the process-wide table, so it stays valid for completions that run after the
    // backend is gone.
    const DnsServiceApi &api;
    std::mutex registrationLock; // guards everything below but the browse state
    std::mutex browseLock;       // taken before registrationLock, never after it
    std::condition_variable completed;
    QString serviceType = QStringLiteral("_omt._tcp");
    BrowseHandlers handlers;
    // Set by the destructor and not reset; from then on startResolveOn adds nothing, so
    // pendingResolves can only shrink.
    bool shuttingDown = false;
    // Holds the reference that keeps a context alive while the system knows it by raw pointer
    // only.
    std::list<std::shared_ptr<ResolveContext>> pendingResolves;
    // Plain pointers, since the system holds the same address as callback context. A record is
    // deleted by registerService when refused, by unregisterService, or by registerCompleted after
    // a timed-out wait.
    std::map<int, Registration *> registrations;
    // Incremented before use, so the first id is 1 and 0 stays free to mean a refusal.
    int lastId = 0;

    // Browse state, under browseLock.
    std::wstring browseQuery;
    // Filled in by an accepted browse; browseCancel needs it to name the browse to stop.
    DNS_SERVICE_CANCEL browseCancel{};
    // Stays true when a running browse reports an error, so the next stop or restart still cancels
    // it and its context gets freed.
    bool browsing = false;
};

// One published service, allocated on its own because its address is the context of both the
// register and the deregister request and must not change while either runs.
struct Registration
{
    std::shared_ptr<WinBackend::Shared> shared;
    int id = 0;
    // Owned by the record. request.pServiceInstance points to the same object, so the two have to
    // be changed together.
    PDNS_SERVICE_INSTANCE instance = nullptr;
    // Kept after registering, because the withdrawal passes the same request again and so
    // completes through the same function.
    DNS_SERVICE_REGISTER_REQUEST request{};
    DNS_SERVICE_CANCEL cancel{};
    RegisterCallback callback;
    State state = State::Pending;
    // Set when unregisterService stops waiting: deleting the record then falls to the completion.
    bool deleteOnCompletion = false;

    ~Registration()
    {
        if (instance)
            shared->api.freeInstance(instance);
    }
};

struct ResolveContext
{
    // Kept by the context so that a resolve the backend gave up waiting for still completes
    // safely; the completion takes the context out of the list and so lets both go.
    std::shared_ptr<WinBackend::Shared> shared;
    // The unescaped label, as the handlers are told it; queryName is the escaped full name that
    // goes to the system.
    QString instanceName;
    // request.QueryName points into this text, so it has to live as long as the request.
    std::wstring queryName;
    DNS_SERVICE_RESOLVE_REQUEST request{};
    DNS_SERVICE_CANCEL cancel{};
};

// One per browse request: it keeps the shared state for the browse's completions and goes with
// the completion that reports the browse cancelled.
struct BrowseContext
{
    std::shared_ptr<WinBackend::Shared> shared;
};

namespace {

// Completes both registering and withdrawing; the record's state tells which. A withdrawal or a
// cancellation just finishes the record, while the result of a pending registration also goes to
// its callback.
VOID WINAPI registerCompleted(DWORD status, PVOID context, PDNS_SERVICE_INSTANCE passed)
{
    auto *record = static_cast<Registration *>(context);
    // A copy of its own, because the record and the reference it holds may be deleted before the
    // last use of the shared state below.
    const std::shared_ptr<WinBackend::Shared> shared = record->shared;
    RegisterCallback callback;
    bool deleteRecord = false;
    {
        const std::lock_guard lock(shared->registrationLock);
        if (record->state == State::Deregistering || status == kCancelled) {
            record->state = State::Finished;
            deleteRecord = record->deleteOnCompletion;
        } else if (record->state == State::Pending) {
            if (status == ERROR_SUCCESS) {
                record->state = State::Registered;
                // What the system published is what it is withdrawn by.
                if (passed) {
                    // The old instance is freed only once the copy exists, and the request is
                    // pointed at the copy, or the later withdrawal would use freed memory. If
                    // copying fails, the instance built by registerService stays in use.
                    if (PDNS_SERVICE_INSTANCE copy = shared->api.copyInstance(passed)) {
                        shared->api.freeInstance(record->instance);
                        record->instance = copy;
                        record->request.pServiceInstance = copy;
                    }
                }
            } else {
                record->state = State::Finished;
                deleteRecord = record->deleteOnCompletion;
            }
            // Taken out under the lock and run after it, so it is called at most once. The record
            // may be gone by the time it runs.
            callback = std::move(record->callback);
            record->callback = nullptr;
        }
    }
    if (passed)
        shared->api.freeInstance(passed);
    shared->completed.notify_all();
    // True only after unregisterService gave up waiting and took the record out of the map.
    if (deleteRecord)
        delete record;
    if (callback)
        callback(status == ERROR_SUCCESS, status == ERROR_SUCCESS ? QString() : registerErrorText(status));
}

// Reports a successful resolve, then takes the context out of the pending list. A failed one is
// dropped without a report.
VOID WINAPI resolveCompleted(DWORD status, PVOID context, PDNS_SERVICE_INSTANCE instance)
{
    auto *resolve = static_cast<ResolveContext *>(context);
    const std::shared_ptr<WinBackend::Shared> shared = resolve->shared;
    BrowseHandlers handlers;
    {
        const std::lock_guard lock(shared->registrationLock);
        // Copied, so that startBrowse can replace the handlers while these run without the lock.
        handlers = shared->handlers;
    }
    if (instance && status == ERROR_SUCCESS && handlers.resolved) {
        QList<QHostAddress> addresses;
        // QHostAddress takes a host-order number: the bytes 192, 168, 1, 5 in memory become
        // 0xC0A80105, which is 192.168.1.5.
        if (instance->ip4Address)
            addresses.append(QHostAddress(qFromBigEndian<quint32>(*instance->ip4Address)));
        if (instance->ip6Address) {
            const QHostAddress ip6(reinterpret_cast<const quint8 *>(instance->ip6Address->IP6Byte));
            // A link-local address is of no use without the interface it belongs to, which is not
            // passed on.
            if (!ip6.isLinkLocal())
                addresses.append(ip6);
        }
        QMap<QString, QString> txt;
        // When a key comes twice, the later value replaces the earlier one.
        for (DWORD i = 0; i < instance->dwPropertyCount; ++i)
            txt.insert(fromWide(instance->keys[i]), fromWide(instance->values[i]));
        QString host = fromWide(instance->pszHostName);
        // "pc.local." is reported as "pc.local".
        if (host.endsWith(QLatin1Char('.')))
            host.chop(1);
        // The context is still listed here, so the destructor's wait for an empty list covers a
        // running handler too, up to kResolveWait.
        handlers.resolved(resolve->instanceName, host, instance->wPort, addresses, txt);
    }
    if (instance)
        shared->api.freeInstance(instance);
    // Declared outside the locked block, so the context is destroyed after the lock is released.
    std::shared_ptr<ResolveContext> owned;
    {
        const std::lock_guard lock(shared->registrationLock);
        for (auto it = shared->pendingResolves.begin(); it != shared->pendingResolves.end(); ++it) {
            if (it->get() == resolve) {
                owned = std::move(*it);
                shared->pendingResolves.erase(it);
                break;
            }
        }
    }
    shared->completed.notify_all();
}

} // namespace

WinBackend::WinBackend(const DnsServiceApi &api)
    : m_shared(std::make_shared<Shared>(api))
{
}

std::unique_ptr<WinBackend> WinBackend::create(QString *error)
{
    const DnsServiceApi *api = DnsServiceApi::get(error);
    if (!api)
        return nullptr;
    return std::make_unique<WinBackend>(*api);
}

WinBackend::~WinBackend()
{
    stopBrowse();
    // Collected first, because unregisterService takes the lock itself and erases from the map
    // being walked.
    std::vector<int> ids;
    {
        const std::lock_guard lock(m_shared->registrationLock);
        for (const auto &entry : m_shared->registrations)
            ids.push_back(entry.first);
        // Set under the lock startResolveOn checks it with, so the list copied below cannot miss a
        // resolve added later.
        m_shared->shuttingDown = true;
    }
    for (const int id : ids)
        unregisterService(id);
    std::list<std::shared_ptr<ResolveContext>> resolves;
    {
        const std::lock_guard lock(m_shared->registrationLock);
        resolves = m_shared->pendingResolves;
    }
    // Without the lock: a cancellation may complete the resolve at once, and its completion
    // takes the lock. The copies keep the contexts alive meanwhile.
    for (const auto &resolve : resolves)
        m_shared->api.resolveCancel(&resolve->cancel);
    // Drops the extra references, leaving the contexts to their completions.
    resolves.clear();
    std::unique_lock lock(m_shared->registrationLock);
    // Goes on after the timeout even if resolves are left; their contexts keep the shared state
    // alive.
    m_shared->completed.wait_for(lock, kResolveWait, [this] { return m_shared->pendingResolves.empty(); });
}

QString WinBackend::displayName()
{
    return QStringLiteral("Windows DNS-SD (dnsapi)");
}

bool WinBackend::startBrowse(const QString &serviceType, const BrowseHandlers &handlers, QString *error)
{
    {
        // Stored before the browse starts, so its first completion finds them. They stay stored
        // when the browse fails, and restartBrowse uses them again.
        const std::lock_guard lock(m_shared->registrationLock);
        m_shared->serviceType = serviceType;
        m_shared->handlers = handlers;
    }
    return restart(error);
}

void WinBackend::stopBrowse()
{
    const std::lock_guard lock(m_shared->browseLock);
    if (m_shared->browsing) {
        // The browse's context is not freed here: browseCompleted deletes it when the cancellation
        // is reported.
        m_shared->api.browseCancel(&m_shared->browseCancel);
        m_shared->browsing = false;
    }
}

// Uses the type and handlers of the last startBrowse; the reason for a failure is dropped.
bool WinBackend::restartBrowse()
{
    return restart(nullptr);
}

namespace {

VOID WINAPI browseCompleted(DWORD status, PVOID context, PDNS_RECORD records);

} // namespace

bool WinBackend::restart(QString *error)
{
    // Held to the end, so two restarts at once cannot both start a browse and overwrite each
    // other's cancel handle.
    const std::lock_guard browseLock(m_shared->browseLock);
    if (m_shared->browsing) {
        m_shared->api.browseCancel(&m_shared->browseCancel);
        m_shared->browsing = false;
    }
    {
        const std::lock_guard lock(m_shared->registrationLock);
        // "_omt._tcp" gives the query "_omt._tcp.local". The text sits in the shared state because
        // the request holds only a pointer to it.
        m_shared->browseQuery = wide(m_shared->serviceType + QStringLiteral(".local"));
    }
    auto *context = new BrowseContext{m_shared};
    DNS_SERVICE_BROWSE_REQUEST request{};
    request.Version = kRequestVersion;
    request.InterfaceIndex = kAllInterfaces;
    request.QueryName = m_shared->browseQuery.c_str();
    request.pBrowseCallback = &browseCompleted;
    request.pQueryContext = context;
    m_shared->browseCancel = {};
    const DNS_STATUS result = m_shared->api.browse(&request, &m_shared->browseCancel);
    // Pending is the success case, and from here the context belongs to browseCompleted. Any other
    // result means the browse did not start, so the context is deleted here.
    if (static_cast<DWORD>(result) == kRequestPending) {
        m_shared->browsing = true;
        return true;
    }
    delete context;
    if (error)
        *error = browseRequestFailedText(static_cast<quint32>(result));
    return false;
}

namespace {

// Runs once per batch of results, on a system thread, for as long as the browse lasts. It reports
// the instances first and starts the resolves after the records are freed.
VOID WINAPI browseCompleted(DWORD status, PVOID context, PDNS_RECORD records)
{
    auto *browse = static_cast<BrowseContext *>(context);
    const std::shared_ptr<WinBackend::Shared> shared = browse->shared;
    BrowseHandlers handlers;
    QString type;
    {
        const std::lock_guard lock(shared->registrationLock);
        handlers = shared->handlers;
        type = shared->serviceType;
    }
    if (status != ERROR_SUCCESS) {
        // Other errors leave the context alone, since the browse is still to be cancelled and that
        // completion needs it.
        if (status == kCancelled)
            delete browse;
        else if (handlers.error)
            handlers.error(browseErrorText(status));
        if (records)
            shared->api.free(records, DnsFreeRecordList);
        return;
    }
    QStringList toResolve;
    // The service API hands out wide records whatever the build's character set.
    for (auto *record = reinterpret_cast<PDNS_RECORDW>(records); record; record = record->pNext) {
        // PTR records name the instances; SRV, TXT or address records that come along are passed
        // over, as the resolve fetches those details.
        if (record->wType != DNS_TYPE_PTR)
            continue;
        const QString target = fromWide(record->Data.PTR.pNameHost);
        // "My\.Source._omt._tcp.local" is reported as "My.Source", while the resolve below uses
        // the target as received. A target of another type gives an empty label and is skipped.
        const QString label = instanceLabelOf(target, type);
        if (label.isEmpty())
            continue;
        // A time to live of 0 is how multicast DNS announces that a service goes away.
        const bool removed = record->dwTtl == 0;
        if (handlers.found)
            handlers.found(label, removed);
        if (!removed)
            toResolve.append(target);
    }
    if (records)
        shared->api.free(records, DnsFreeRecordList);
    for (const QString &target : toResolve)
        WinBackend::startResolveOn(shared, target);
}

} // namespace

// Turns a label as reported by found back into a query name: "My.Source" becomes
// "My\.Source._omt._tcp.local". Without the escape the dot would split the label in two.
void WinBackend::resolve(const QString &instanceName)
{
    QString type;
    {
        const std::lock_guard lock(m_shared->registrationLock);
        type = m_shared->serviceType;
    }
    startResolveOn(m_shared, escapeInstanceLabel(instanceName) + QLatin1Char('.') + type + QStringLiteral(".local"));
}

// Static, working on the shared state alone, so that a browse completion can call it without a
// backend object.
void WinBackend::startResolveOn(const std::shared_ptr<Shared> &shared, const QString &fullName)
{
    auto context = std::make_shared<ResolveContext>();
    context->shared = shared;
    context->queryName = wide(fullName);
    {
        const std::lock_guard lock(shared->registrationLock);
        context->instanceName = instanceLabelOf(fullName, shared->serviceType);
        // With 64 resolves pending, a further one is dropped without a report.
        if (shared->shuttingDown || shared->pendingResolves.size() >= kMaxPendingResolves)
            return;
        // Listed before the request starts, because the completion may run before the call below
        // returns and must find the context to remove it.
        shared->pendingResolves.push_back(context);
    }
    context->request.Version = kRequestVersion;
    context->request.InterfaceIndex = kAllInterfaces;
    context->request.QueryName = context->queryName.data();
    context->request.pResolveCompletionCallback = &resolveCompleted;
    context->request.pQueryContext = context.get();
    if (static_cast<DWORD>(shared->api.resolve(&context->request, &context->cancel)) == kRequestPending)
        return;
    const std::lock_guard lock(shared->registrationLock);
    // A refused resolve gets no completion, so it is taken out here; left in, it would use up one
    // of the 64 places and hold up the destructor.
    shared->pendingResolves.remove(context);
}

int WinBackend::registerService(const QString &name, const QString &type, quint16 port,
                                const QMap<QString, QString> &txt, RegisterCallback callback, QString *error)
{
    const std::wstring instanceName = wide(serviceInstanceName(name, type));
    const std::wstring hostName = wide(registrationHostName(qgetenv("COMPUTERNAME")));
    std::vector<std::wstring> keys;
    std::vector<std::wstring> values;
    for (auto it = txt.cbegin(); it != txt.cend(); ++it) {
        keys.push_back(wide(it.key()));
        values.push_back(wide(it.value()));
    }
    std::vector<PCWSTR> keyPointers;
    std::vector<PCWSTR> valuePointers;
    // The pointers are taken once both vectors are complete, since a growing vector moves its
    // strings.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keyPointers.push_back(keys[i].c_str());
        valuePointers.push_back(values[i].c_str());
    }
    PDNS_SERVICE_INSTANCE instance = m_shared->api.constructInstance(instanceName.c_str(), hostName.c_str(), nullptr,
                                                                     nullptr, port, 0, 0,
                                                                     static_cast<DWORD>(keys.size()),
                                                                     keys.empty() ? nullptr : keyPointers.data(),
                                                                     values.empty() ? nullptr : valuePointers.data());
    if (!instance) {
        if (error)
            *error = QStringLiteral("DnsServiceConstructInstance refused the name \"%1\"")
                         .arg(QString::fromStdWString(instanceName));
        return 0;
    }
    auto *record = new Registration;
    record->shared = m_shared;
    record->instance = instance;
    record->callback = std::move(callback);
    record->request.Version = kRequestVersion;
    record->request.InterfaceIndex = kAllInterfaces;
    record->request.pServiceInstance = instance;
    record->request.pRegisterCompletionCallback = &registerCompleted;
    record->request.pQueryContext = record;
    record->request.hCredentials = nullptr;
    record->request.unicastEnabled = FALSE;
    int id = 0;
    {
        const std::lock_guard lock(m_shared->registrationLock);
        id = ++m_shared->lastId;
        record->id = id;
        // Entered before the request goes out: the completion may arrive before the call returns,
        // and the destructor has to find the record.
        m_shared->registrations.emplace(id, record);
    }
    const DWORD result = m_shared->api.registerService(&record->request, &record->cancel);
    // The local id is returned rather than the record's, because the record may already have been
    // withdrawn and deleted.
    if (result == kRequestPending)
        return id;
    {
        const std::lock_guard lock(m_shared->registrationLock);
        m_shared->registrations.erase(id);
    }
    // Also frees the instance, through the record's destructor.
    delete record;
    if (error)
        *error = registerRefusedText(result);
    return 0;
}

// Withdraws a published service or cancels a pending registration, waits for the completion to
// mark the record Finished, then deletes it or leaves that to the completion.
void WinBackend::unregisterService(int id)
{
    std::unique_lock lock(m_shared->registrationLock);
    const auto found = m_shared->registrations.find(id);
    if (found == m_shared->registrations.end())
        return;
    Registration *record = found->second;
    if (record->state == State::Registered) {
        // Set before the call, so a completion that comes at once is taken for the withdrawal's.
        record->state = State::Deregistering;
        lock.unlock();
        const DWORD result = m_shared->api.deregisterService(&record->request, nullptr);
        lock.lock();
        // A request that was not accepted gets no completion; marking the record here lets the
        // wait below end at once.
        if (result != kRequestPending)
            record->state = State::Finished;
    } else {
        // A registration that already failed is Finished: there is nothing to cancel and the wait
        // returns immediately.
        const bool pending = record->state == State::Pending;
        lock.unlock();
        // Its completion then reports the cancellation, which calls nobody back.
        if (pending)
            m_shared->api.registerCancel(&record->cancel);
        lock.lock();
    }
    m_shared->completed.wait_for(lock, kUnregisterWait, [record] { return record->state == State::Finished; });
    // Erased by id, since the map may have changed while the lock was released.
    m_shared->registrations.erase(id);
    if (record->state == State::Finished) {
        lock.unlock();
        delete record;
    } else {
        // The system may still use the record, so it is left to registerCompleted, which reads
        // this flag under the same lock.
        record->deleteOnCompletion = true;
    }
}

} // namespace vamu::platform::dnssd
