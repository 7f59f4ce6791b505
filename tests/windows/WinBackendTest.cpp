#include "vamu/platform/dnssd/windows/DnsServiceApi.h"
#include "vamu/platform/dnssd/windows/WinBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vamu::platform::dnssd;

namespace {

constexpr DWORD kPending = 9506;

// Stand-ins for the system's DNS service functions: they keep the requests and let each test
// complete them, from another thread as the system does.
struct FakeSystem
{
    std::mutex lock;
    std::wstring constructedName;
    std::wstring constructedHost;
    WORD constructedPort = 0;
    std::vector<std::pair<std::wstring, std::wstring>> constructedTxt;
    DWORD registerResult = kPending;
    DNS_STATUS browseResult = kPending;
    PDNS_SERVICE_REGISTER_REQUEST lastRegister = nullptr;
    std::wstring deregisteredName; // of the instance a deregistration named
    bool deregistrationCompletes = true;
    PDNS_SERVICE_REGISTER_REQUEST heldDeregistration = nullptr;
    DNS_SERVICE_BROWSE_REQUEST browse{};
    std::vector<DNS_SERVICE_RESOLVE_REQUEST> resolves;
    std::atomic<int> liveInstances = 0;
    std::vector<std::thread> threads;

    void later(std::function<void()> work) { threads.emplace_back(std::move(work)); }
    void join()
    {
        for (std::thread &thread : threads)
            thread.join();
        threads.clear();
    }
};

FakeSystem *g_system = nullptr;

wchar_t *copyOf(const wchar_t *text)
{
    if (!text)
        return nullptr;
    const size_t size = wcslen(text) + 1;
    auto *copy = new wchar_t[size];
    wmemcpy(copy, text, size);
    return copy;
}

PDNS_SERVICE_INSTANCE makeInstance(PCWSTR name, PCWSTR host, WORD port, DWORD count, PCWSTR *keys, PCWSTR *values)
{
    auto *instance = new DNS_SERVICE_INSTANCE{};
    instance->pszInstanceName = copyOf(name);
    instance->pszHostName = copyOf(host);
    instance->wPort = port;
    instance->dwPropertyCount = count;
    instance->keys = count ? new PWSTR[count] : nullptr;
    instance->values = count ? new PWSTR[count] : nullptr;
    for (DWORD i = 0; i < count; ++i) {
        instance->keys[i] = copyOf(keys[i]);
        instance->values[i] = copyOf(values[i]);
    }
    ++g_system->liveInstances;
    return instance;
}

PDNS_SERVICE_INSTANCE WINAPI fakeConstruct(PCWSTR name, PCWSTR host, PIP4_ADDRESS, PIP6_ADDRESS, WORD port, WORD, WORD,
                                           DWORD count, PCWSTR *keys, PCWSTR *values)
{
    {
        const std::lock_guard lock(g_system->lock);
        g_system->constructedName = name;
        g_system->constructedHost = host;
        g_system->constructedPort = port;
        g_system->constructedTxt.clear();
        for (DWORD i = 0; i < count; ++i)
            g_system->constructedTxt.emplace_back(keys[i], values[i]);
    }
    if (wcsstr(name, L"refused"))
        return nullptr;
    return makeInstance(name, host, port, count, keys, values);
}

PDNS_SERVICE_INSTANCE WINAPI fakeCopy(PDNS_SERVICE_INSTANCE original)
{
    return makeInstance(original->pszInstanceName, original->pszHostName, original->wPort, original->dwPropertyCount,
                        const_cast<PCWSTR *>(original->keys), const_cast<PCWSTR *>(original->values));
}

VOID WINAPI fakeFree(PDNS_SERVICE_INSTANCE instance)
{
    if (!instance)
        return;
    for (DWORD i = 0; i < instance->dwPropertyCount; ++i) {
        delete[] instance->keys[i];
        delete[] instance->values[i];
    }
    delete[] instance->keys;
    delete[] instance->values;
    delete[] instance->pszInstanceName;
    delete[] instance->pszHostName;
    delete instance->ip4Address;
    delete instance->ip6Address;
    delete instance;
    --g_system->liveInstances;
}

DWORD WINAPI fakeRegister(PDNS_SERVICE_REGISTER_REQUEST request, PDNS_SERVICE_CANCEL)
{
    const std::lock_guard lock(g_system->lock);
    g_system->lastRegister = request;
    return g_system->registerResult;
}

DWORD WINAPI fakeDeregister(PDNS_SERVICE_REGISTER_REQUEST request, PDNS_SERVICE_CANCEL)
{
    const std::lock_guard lock(g_system->lock);
    g_system->deregisteredName = request->pServiceInstance->pszInstanceName;
    if (!g_system->deregistrationCompletes) {
        g_system->heldDeregistration = request;
        return kPending;
    }
    // The system ends a deregistration through the request's own completion.
    g_system->later(
        [request] { request->pRegisterCompletionCallback(ERROR_SUCCESS, request->pQueryContext, nullptr); });
    return kPending;
}

DWORD WINAPI fakeRegisterCancel(PDNS_SERVICE_CANCEL)
{
    const std::lock_guard lock(g_system->lock);
    PDNS_SERVICE_REGISTER_REQUEST request = g_system->lastRegister;
    g_system->later(
        [request] { request->pRegisterCompletionCallback(ERROR_CANCELLED, request->pQueryContext, nullptr); });
    return ERROR_SUCCESS;
}

DNS_STATUS WINAPI fakeBrowse(PDNS_SERVICE_BROWSE_REQUEST request, PDNS_SERVICE_CANCEL)
{
    const std::lock_guard lock(g_system->lock);
    g_system->browse = *request;
    return g_system->browseResult;
}

DNS_STATUS WINAPI fakeBrowseCancel(PDNS_SERVICE_CANCEL)
{
    const std::lock_guard lock(g_system->lock);
    const DNS_SERVICE_BROWSE_REQUEST browse = g_system->browse;
    g_system->later([browse] { browse.pBrowseCallback(ERROR_CANCELLED, browse.pQueryContext, nullptr); });
    return ERROR_SUCCESS;
}

DNS_STATUS WINAPI fakeResolve(PDNS_SERVICE_RESOLVE_REQUEST request, PDNS_SERVICE_CANCEL)
{
    const std::lock_guard lock(g_system->lock);
    g_system->resolves.push_back(*request);
    return kPending;
}

DNS_STATUS WINAPI fakeResolveCancel(PDNS_SERVICE_CANCEL)
{
    return ERROR_SUCCESS;
}

VOID WINAPI fakeRecordListFree(PVOID records, DNS_FREE_TYPE)
{
    for (auto *record = static_cast<PDNS_RECORDW>(records); record;) {
        PDNS_RECORDW next = record->pNext;
        delete[] record->Data.PTR.pNameHost;
        delete record;
        record = next;
    }
}

PDNS_RECORDW ptrRecords(std::initializer_list<std::pair<const wchar_t *, DWORD>> targets)
{
    PDNS_RECORDW first = nullptr;
    PDNS_RECORDW *next = &first;
    for (const auto &[target, ttl] : targets) {
        auto *record = new DNS_RECORDW{};
        record->wType = DNS_TYPE_PTR;
        record->dwTtl = ttl;
        record->Data.PTR.pNameHost = copyOf(target);
        *next = record;
        next = &record->pNext;
    }
    return first;
}

class WinBackendTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_system = &system;
        api.constructInstance = fakeConstruct;
        api.copyInstance = fakeCopy;
        api.freeInstance = fakeFree;
        api.registerService = fakeRegister;
        api.deregisterService = fakeDeregister;
        api.registerCancel = fakeRegisterCancel;
        api.browse = fakeBrowse;
        api.browseCancel = fakeBrowseCancel;
        api.resolve = fakeResolve;
        api.resolveCancel = fakeResolveCancel;
        api.free = fakeRecordListFree;
        backend = std::make_unique<WinBackend>(api);
    }
    void TearDown() override
    {
        backend.reset();
        system.join();
        EXPECT_EQ(system.liveInstances, 0) << "an instance was not freed";
        g_system = nullptr;
    }

    // Completes the last register request as the system would, from another thread.
    void completeRegister(DWORD status, bool withInstance)
    {
        PDNS_SERVICE_REGISTER_REQUEST request = system.lastRegister;
        PDNS_SERVICE_INSTANCE passed = withInstance ? fakeCopy(request->pServiceInstance) : nullptr;
        std::thread([&] { request->pRegisterCompletionCallback(status, request->pQueryContext, passed); }).join();
    }

    FakeSystem system;
    DnsServiceApi api;
    std::unique_ptr<WinBackend> backend;
};

struct Outcome
{
    std::mutex lock;
    int calls = 0;
    bool ok = false;
    QString message;
    RegisterCallback callback()
    {
        return [this](bool success, const QString &text) {
            const std::lock_guard guard(lock);
            ++calls;
            ok = success;
            message = text;
        };
    }
};

TEST_F(WinBackendTest, PublishesTheInstanceReportsOnceAndWithdrawsWhatWasPublished)
{
    qunsetenv("COMPUTERNAME");
    Outcome outcome;
    const int id = backend->registerService(QStringLiteral("A.B (x)"), QStringLiteral("_omt._tcp"), 6960,
                                            {{QStringLiteral("z"), QStringLiteral("1")},
                                             {QStringLiteral("a"), QStringLiteral("2")}},
                                            outcome.callback());
    ASSERT_EQ(id, 1);
    EXPECT_EQ(system.constructedName, L"AB (x)._omt._tcp.local");
    EXPECT_EQ(system.constructedHost, L"localhost.local");
    EXPECT_EQ(system.constructedPort, 6960);
    const std::vector<std::pair<std::wstring, std::wstring>> txt = {{L"a", L"2"}, {L"z", L"1"}};
    EXPECT_EQ(system.constructedTxt, txt);
    EXPECT_EQ(system.lastRegister->Version, 1u);
    EXPECT_EQ(system.lastRegister->InterfaceIndex, 0u);
    completeRegister(ERROR_SUCCESS, true);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.message.isEmpty());
    backend->unregisterService(id);
    EXPECT_EQ(system.deregisteredName, L"AB (x)._omt._tcp.local");
    backend->unregisterService(id);
    backend->unregisterService(42);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(backend->registerService(QStringLiteral("B"), QStringLiteral("_omt._tcp"), 1, {}, {}), 2);
    EXPECT_TRUE(system.constructedTxt.empty());
}

TEST_F(WinBackendTest, FailuresSayWhyAndRefusalsCallNobody)
{
    Outcome outcome;
    ASSERT_GT(backend->registerService(QStringLiteral("S"), QStringLiteral("_omt._tcp"), 1, {}, outcome.callback()), 0);
    completeRegister(9002, false);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, QStringLiteral("DnsServiceRegister error 9002"));

    Outcome refused;
    QString error;
    EXPECT_EQ(backend->registerService(QStringLiteral("refused"), QStringLiteral("_omt._tcp"), 1, {},
                                       refused.callback(), &error),
              0);
    EXPECT_TRUE(error.startsWith(QStringLiteral("DnsServiceConstructInstance refused"))) << qPrintable(error);
    system.registerResult = ERROR_INVALID_PARAMETER;
    EXPECT_EQ(backend->registerService(QStringLiteral("T"), QStringLiteral("_omt._tcp"), 1, {}, refused.callback(),
                                       &error),
              0);
    EXPECT_EQ(error, QStringLiteral("DnsServiceRegister failed (87)"));
    EXPECT_EQ(refused.calls, 0);
}

TEST_F(WinBackendTest, WithdrawingWhilePendingCancelsWithoutACallback)
{
    Outcome outcome;
    const int id = backend->registerService(QStringLiteral("S"), QStringLiteral("_omt._tcp"), 1, {},
                                            outcome.callback());
    backend->unregisterService(id);
    system.join();
    EXPECT_EQ(outcome.calls, 0);
}

// The wait for a deregistration is bounded; the completion that comes later frees the record
// (the fixture checks that every instance was freed).
TEST_F(WinBackendTest, ALateDeregistrationIsNotWaitedForAndStillCleansUp)
{
    Outcome outcome;
    const int id = backend->registerService(QStringLiteral("S"), QStringLiteral("_omt._tcp"), 1, {},
                                            outcome.callback());
    completeRegister(ERROR_SUCCESS, false);
    system.deregistrationCompletes = false;
    const auto start = std::chrono::steady_clock::now();
    backend->unregisterService(id);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the wait is bounded";
    ASSERT_NE(system.heldDeregistration, nullptr);
    PDNS_SERVICE_REGISTER_REQUEST late = system.heldDeregistration;
    std::thread([late] { late->pRegisterCompletionCallback(ERROR_SUCCESS, late->pQueryContext, nullptr); }).join();
    EXPECT_EQ(outcome.calls, 1);
}

TEST_F(WinBackendTest, BrowseReportsLabelsRemovalsAndResolvesWhatCameUp)
{
    std::mutex lock;
    std::vector<std::pair<QString, bool>> found;
    std::vector<QString> errors;
    QList<QHostAddress> resolvedAddresses{QHostAddress(QStringLiteral("10.9.9.9"))};
    QString resolvedHost;
    QString resolvedName;
    BrowseHandlers handlers;
    handlers.found = [&](const QString &name, bool removed) {
        const std::lock_guard guard(lock);
        found.emplace_back(name, removed);
    };
    handlers.resolved = [&](const QString &name, const QString &host, quint16, const QList<QHostAddress> &addresses,
                            const QMap<QString, QString> &) {
        const std::lock_guard guard(lock);
        resolvedName = name;
        resolvedHost = host;
        resolvedAddresses = addresses;
    };
    handlers.error = [&](const QString &message) {
        const std::lock_guard guard(lock);
        errors.push_back(message);
    };
    ASSERT_TRUE(backend->startBrowse(QStringLiteral("_omt._tcp"), handlers));
    EXPECT_EQ(std::wstring(system.browse.QueryName), L"_omt._tcp.local");
    const DNS_SERVICE_BROWSE_REQUEST browse = system.browse;
    std::thread([&] {
        browse.pBrowseCallback(ERROR_SUCCESS, browse.pQueryContext,
                               reinterpret_cast<PDNS_RECORD>(ptrRecords(
                                   {{L"My\\.Source._omt._tcp.local", 120}, {L"Cam\\032A._omt._tcp.local", 0}})));
        browse.pBrowseCallback(1460, browse.pQueryContext, nullptr);
    }).join();
    const std::vector<std::pair<QString, bool>> expected = {{QStringLiteral("My.Source"), false},
                                                            {QStringLiteral("Cam A"), true}};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("DNS-SD browse error 1460")});
    ASSERT_EQ(system.resolves.size(), 1u) << "a removed instance is not resolved";
    const DNS_SERVICE_RESOLVE_REQUEST resolve = system.resolves.front();
    EXPECT_EQ(std::wstring(resolve.QueryName), L"My\\.Source._omt._tcp.local");
    PDNS_SERVICE_INSTANCE instance = makeInstance(L"My\\.Source._omt._tcp.local", L"studio.local.", 6960, 0, nullptr,
                                                  nullptr);
    instance->ip6Address = new IP6_ADDRESS{};
    instance->ip6Address->IP6Byte[0] = 0xfe;
    instance->ip6Address->IP6Byte[1] = 0x80;
    instance->ip6Address->IP6Byte[15] = 1;
    std::thread([&] { resolve.pResolveCompletionCallback(ERROR_SUCCESS, resolve.pQueryContext, instance); }).join();
    EXPECT_EQ(resolvedName, QStringLiteral("My.Source"));
    EXPECT_EQ(resolvedHost, QStringLiteral("studio.local"));
    EXPECT_TRUE(resolvedAddresses.isEmpty()) << "a link-local IPv6 address is left out";
    backend->stopBrowse();
    system.join();
    EXPECT_EQ(errors.size(), 1u) << "the cancellation is not reported";
}

TEST_F(WinBackendTest, ABrowseTheSystemRefusesSaysWhy)
{
    system.browseResult = ERROR_INVALID_PARAMETER;
    QString error;
    EXPECT_FALSE(backend->startBrowse(QStringLiteral("_omt._tcp"), {}, &error));
    EXPECT_EQ(error, QStringLiteral("DnsServiceBrowse failed (87)"));
}

} // namespace
