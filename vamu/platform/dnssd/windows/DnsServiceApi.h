#pragma once

#include <QString>

#include <windows.h>

#include <windns.h>

namespace vamu::platform::dnssd {

// The DNS-SD functions of dnsapi.dll, looked up when first needed rather than linked: they
// exist only from Windows 10 on, and a program that imported them would not start at all on
// an older system. Wine exports their names as stubs that end the process when called, so
// under Wine the table counts as missing too.
struct DnsServiceApi
{
    decltype(&DnsServiceConstructInstance) constructInstance = nullptr;
    decltype(&DnsServiceCopyInstance) copyInstance = nullptr;
    decltype(&DnsServiceFreeInstance) freeInstance = nullptr;
    decltype(&DnsServiceRegister) registerService = nullptr;
    decltype(&DnsServiceDeRegister) deregisterService = nullptr;
    decltype(&DnsServiceRegisterCancel) registerCancel = nullptr;
    decltype(&DnsServiceBrowse) browse = nullptr;
    decltype(&DnsServiceBrowseCancel) browseCancel = nullptr;
    decltype(&DnsServiceResolve) resolve = nullptr;
    decltype(&DnsServiceResolveCancel) resolveCancel = nullptr;
    decltype(&DnsFree) free = nullptr; // for the record lists a browse hands out

    // Null, with the reason in *error, when this system has no usable DNS service API.
    static const DnsServiceApi *get(QString *error = nullptr);
};

} // namespace vamu::platform::dnssd
