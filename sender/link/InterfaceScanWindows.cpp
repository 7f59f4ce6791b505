/*
 * Lists the Windows adapters by reading GetAdaptersAddresses into one buffer and copying each
 * record into an InterfaceDescription. The kernel facts keep their defaults, so selectLanAddresses
 * judges these adapters by type and name.
 */
#include "sender/link/InterfaceScan.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <vector>

namespace orva::sender {

namespace {

// The adapter list is re-read until it fits: adapters may come between the size query and
// the read. A few rounds are plenty; a list that keeps growing is read next time.
constexpr int kReadAttempts = 4;
// Usually enough for the first call; when it is not, the call itself reports the size to use next.
constexpr ULONG kFirstGuessBytes = 16 * 1024;

QNetworkInterface::InterfaceType typeOf(const IP_ADAPTER_ADDRESSES &adapter)
{
    switch (adapter.IfType) {
    case IF_TYPE_ETHERNET_CSMACD:
        return QNetworkInterface::Ethernet;
    case IF_TYPE_IEEE80211:
        return QNetworkInterface::Wifi;
    case IF_TYPE_SOFTWARE_LOOPBACK:
        return QNetworkInterface::Loopback;
    case IF_TYPE_PPP:
        return QNetworkInterface::Ppp;
    // Tunnels (Teredo, IP-HTTPS, VPNs) and the drivers that say they are virtual.
    case IF_TYPE_TUNNEL:
    case IF_TYPE_PROP_VIRTUAL:
        return QNetworkInterface::Virtual;
    default:
        return QNetworkInterface::Unknown;
    }
}

InterfaceDescription describe(const IP_ADAPTER_ADDRESSES &adapter)
{
    InterfaceDescription description;
    description.name = QString::fromWCharArray(adapter.Description);
    description.humanName = QString::fromWCharArray(adapter.FriendlyName);
    description.type = typeOf(adapter);
    // One status sets both flags, because selectLanAddresses passes over an interface that lacks
    // either.
    if (adapter.OperStatus == IfOperStatusUp)
        description.flags |= QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    if (adapter.IfType == IF_TYPE_SOFTWARE_LOOPBACK)
        description.flags |= QNetworkInterface::IsLoopBack;
    for (const IP_ADAPTER_UNICAST_ADDRESS *unicast = adapter.FirstUnicastAddress; unicast; unicast = unicast->Next) {
        // The address is null for a socket family other than IPv4 and IPv6, and such an entry is
        // left out.
        const QHostAddress address(unicast->Address.lpSockaddr);
        if (!address.isNull())
            description.addresses.append(address);
    }
    return description;
}

} // namespace

QList<InterfaceDescription> systemInterfaces()
{
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = kFirstGuessBytes;
    std::vector<unsigned char> buffer;
    // Starting from the overflow result lets the loop make its first read; any other result ends
    // it.
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < kReadAttempts && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        // On overflow the call writes the needed byte count into size, and the next round resizes
        // the buffer to it.
        result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
    }
    QList<InterfaceDescription> interfaces;
    // No adapters with addresses is an ordinary state, so it gives an empty list without a
    // warning.
    if (result == ERROR_NO_DATA)
        return interfaces;
    if (result != NO_ERROR) {
        qWarning("ORVA Riradi Dezuro: the network adapters cannot be listed (GetAdaptersAddresses error %lu)",
                 static_cast<unsigned long>(result));
        return interfaces;
    }
    // The records and the strings they point to live in buffer; describe() copies what it needs,
    // so nothing in the result refers to it afterwards.
    for (auto *adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES *>(buffer.data()); adapter;
         adapter = adapter->Next)
        interfaces.append(describe(*adapter));
    return interfaces;
}

} // namespace orva::sender
