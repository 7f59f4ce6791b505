#include "sender/system/ConnectivityWatch.h"

#include <QHostAddress>
#include <QStringList>
#include <QWinEventNotifier>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <vector>

namespace orva::sender {

namespace {

const wchar_t kWindowClass[] = L"OrvaRiradiDezuroPowerNotices";
constexpr int kReadAttempts = 4;
constexpr ULONG kFirstGuessBytes = 16 * 1024;

QString textOf(const SOCKET_ADDRESS &address)
{
    return QHostAddress(address.lpSockaddr).toString();
}

// What a connection to the world depends on: the gateways and the addresses of the adapters
// that are up. Link-local IPv6 and temporary (privacy) addresses come and go without changing
// where connections lead.
QString networkFingerprint()
{
    constexpr ULONG flags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST
                            | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG size = kFirstGuessBytes;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < kReadAttempts && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return {};
    QStringList parts;
    for (auto *adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES *>(buffer.data()); adapter;
         adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        const QString name = QString::fromWCharArray(adapter->FriendlyName);
        for (auto *gateway = adapter->FirstGatewayAddress; gateway; gateway = gateway->Next)
            parts.append(QStringLiteral("route %1 %2").arg(name, textOf(gateway->Address)));
        for (auto *unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const QHostAddress ip(unicast->Address.lpSockaddr);
            if (unicast->SuffixOrigin == IpSuffixOriginRandom || ip.isLoopback()
                || (ip.protocol() == QAbstractSocket::IPv6Protocol && ip.isLinkLocal()))
                continue;
            parts.append(QStringLiteral("address %1 %2/%3")
                             .arg(name, ip.toString(), QString::number(unicast->OnLinkPrefixLength)));
        }
    }
    parts.sort();
    return parts.join(QLatin1Char('\n'));
}

} // namespace

// The system's notices: the power broadcasts reach only top-level windows (not message-only
// ones), so a hidden one of our own takes them; the IP helper signals an event when the
// addresses or the routes change, once per request, so each request is renewed when it fires.
class ConnectivityWatch::Notices
{
public:
    explicit Notices(ConnectivityWatch *watch)
        : m_watch(watch)
    {
        createWindow();
        m_addresses.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_routes.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        const DWORD addressResult = armAddresses();
        const DWORD routeResult = addressResult == ERROR_IO_PENDING ? armRoutes() : ERROR_IO_PENDING;
        if (addressResult != ERROR_IO_PENDING || routeResult != ERROR_IO_PENDING) {
            qWarning("ORVA Riradi Dezuro: network changes are not noticed (%s error %lu)",
                     addressResult != ERROR_IO_PENDING ? "NotifyAddrChange" : "NotifyRouteChange",
                     static_cast<unsigned long>(addressResult != ERROR_IO_PENDING ? addressResult : routeResult));
            return;
        }
        m_addressNotifier = new QWinEventNotifier(m_addresses.event, watch);
        QObject::connect(m_addressNotifier, &QWinEventNotifier::activated, watch, [this] {
            armAddresses();
            m_watch->onNetworkNotice();
        });
        m_routeNotifier = new QWinEventNotifier(m_routes.event, watch);
        QObject::connect(m_routeNotifier, &QWinEventNotifier::activated, watch, [this] {
            armRoutes();
            m_watch->onNetworkNotice();
        });
    }

    ~Notices()
    {
        delete m_addressNotifier;
        delete m_routeNotifier;
        CancelIPChangeNotify(&m_addresses.overlapped);
        CancelIPChangeNotify(&m_routes.overlapped);
        CloseHandle(m_addresses.event);
        CloseHandle(m_routes.event);
        if (m_window)
            DestroyWindow(m_window);
    }

    Notices(const Notices &) = delete;
    Notices &operator=(const Notices &) = delete;

private:
    struct Request
    {
        HANDLE event = nullptr;
        HANDLE handle = nullptr; // the IP helper's own; never closed
        OVERLAPPED overlapped{};
    };

    // ERROR_IO_PENDING when the request waits for the next change.
    static DWORD arm(Request &request, DWORD(WINAPI *notify)(PHANDLE, LPOVERLAPPED))
    {
        if (!request.event)
            return GetLastError();
        request.overlapped = {};
        request.overlapped.hEvent = request.event;
        return notify(&request.handle, &request.overlapped);
    }
    DWORD armAddresses() { return arm(m_addresses, NotifyAddrChange); }
    DWORD armRoutes() { return arm(m_routes, NotifyRouteChange); }

    void createWindow()
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Notices::windowProcedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            qInfo("ORVA Riradi Dezuro: sleep and wake are not followed (RegisterClassEx error %lu)",
                  static_cast<unsigned long>(GetLastError()));
            return;
        }
        m_window = CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, instance,
                                   nullptr);
        if (!m_window) {
            qInfo("ORVA Riradi Dezuro: sleep and wake are not followed (CreateWindowEx error %lu)",
                  static_cast<unsigned long>(GetLastError()));
            return;
        }
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_watch));
    }

    // Runs on the GUI thread: the window is the GUI thread's, and Qt's event loop dispatches
    // its messages.
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_POWERBROADCAST) {
            auto *watch = reinterpret_cast<ConnectivityWatch *>(GetWindowLongPtrW(window, GWLP_USERDATA));
            // The automatic resume comes on every wake; the one after user input may follow it
            // and would only repeat it.
            if (watch && wParam == PBT_APMSUSPEND)
                watch->onPrepareForSleep(true);
            else if (watch && wParam == PBT_APMRESUMEAUTOMATIC)
                watch->onPrepareForSleep(false);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    ConnectivityWatch *m_watch;
    HWND m_window = nullptr;
    Request m_addresses;
    Request m_routes;
    QWinEventNotifier *m_addressNotifier = nullptr;
    QWinEventNotifier *m_routeNotifier = nullptr;
};

ConnectivityWatch::ConnectivityWatch(QObject *parent)
    : QObject(parent)
{
    m_coalesceTimer.setSingleShot(true);
    connect(&m_coalesceTimer, &QTimer::timeout, this, &ConnectivityWatch::checkNetwork);
    m_networkFingerprint = networkFingerprint();
    m_notices = std::make_unique<Notices>(this);
}

ConnectivityWatch::~ConnectivityWatch() = default;

void ConnectivityWatch::onPrepareForSleep(bool start)
{
    if (start)
        emit goingToSleep();
    else
        emit resumed();
}

void ConnectivityWatch::onNetworkNotice()
{
    // Not restarted by later notices, so that a network that keeps changing is still looked at.
    if (!m_coalesceTimer.isActive())
        m_coalesceTimer.start(kCoalesceMs);
}

void ConnectivityWatch::checkNetwork()
{
    QString fingerprint = networkFingerprint();
    if (fingerprint == m_networkFingerprint)
        return;
    m_networkFingerprint = std::move(fingerprint);
    emit networkChanged();
}

} // namespace orva::sender
