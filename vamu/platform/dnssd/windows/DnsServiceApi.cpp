/*
 * Looks up the DNS service functions of dnsapi.dll once per process and hands out the table only
 * when it is complete. load() does the work and words the reason for a failure; get() keeps its
 * result, good or bad, so later calls repeat the same answer without another attempt.
 */
#include "vamu/platform/dnssd/windows/DnsServiceApi.h"

namespace vamu::platform::dnssd {

namespace {

// When usable is false, api may be partly filled, because the lookup stops at the first missing
// function.
struct Loaded
{
    DnsServiceApi api;
    bool usable = false;
    QString reason;
};

// Function is deduced from the table's member, so the address is cast to the signature that member
// was declared with.
template <typename Function>
bool resolveInto(HMODULE module, const char *name, Function *function)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(module, name)));
    return *function != nullptr;
}

bool runsUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

Loaded load()
{
    Loaded loaded;
    // Comes before the lookups, which would succeed on Wine's stubs.
    if (runsUnderWine()) {
        loaded.reason = QStringLiteral("Wine does not implement the DNS service API (DnsServiceRegister)");
        return loaded;
    }
    // Searches the system directory alone, so a dnsapi.dll beside the program or in the current
    // directory is not picked up.
    const HMODULE dnsapi = LoadLibraryExW(L"dnsapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!dnsapi) {
        loaded.reason = QStringLiteral("dnsapi.dll cannot be loaded (error %1)").arg(GetLastError());
        return loaded;
    }
    DnsServiceApi &api = loaded.api;
    const bool complete = resolveInto(dnsapi, "DnsServiceConstructInstance", &api.constructInstance)
                          && resolveInto(dnsapi, "DnsServiceCopyInstance", &api.copyInstance)
                          && resolveInto(dnsapi, "DnsServiceFreeInstance", &api.freeInstance)
                          && resolveInto(dnsapi, "DnsServiceRegister", &api.registerService)
                          && resolveInto(dnsapi, "DnsServiceDeRegister", &api.deregisterService)
                          && resolveInto(dnsapi, "DnsServiceRegisterCancel", &api.registerCancel)
                          && resolveInto(dnsapi, "DnsServiceBrowse", &api.browse)
                          && resolveInto(dnsapi, "DnsServiceBrowseCancel", &api.browseCancel)
                          && resolveInto(dnsapi, "DnsServiceResolve", &api.resolve)
                          && resolveInto(dnsapi, "DnsServiceResolveCancel", &api.resolveCancel)
                          && resolveInto(dnsapi, "DnsFree", &api.free);
    if (!complete) {
        // The library stays loaded: it is the system's, and other parts of the process use it.
        loaded.reason = QStringLiteral("this Windows has no DNS service API (DnsServiceRegister needs Windows 10)");
        return loaded;
    }
    loaded.usable = true;
    return loaded;
}

} // namespace

const DnsServiceApi *DnsServiceApi::get(QString *error)
{
    // Initialised once even when several threads get here together. The table lives until the
    // process ends, which lets the backend keep a plain reference to it.
    static const Loaded loaded = load();
    if (!loaded.usable && error)
        *error = loaded.reason;
    return loaded.usable ? &loaded.api : nullptr;
}

} // namespace vamu::platform::dnssd
