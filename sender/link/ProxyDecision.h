#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>

namespace orva::sender {

// Which proxy carries a connection to a URL. The account requests and the relay socket ask
// the same decision, so they always take the same way out. The variables are read as curl
// reads them: no_proxy (then NO_PROXY) first; then the scheme's own variable (http_proxy in
// lower case only, https_proxy then HTTPS_PROXY); then all_proxy, ALL_PROXY. An empty
// variable counts as unset. The relay's wss and ws take https's and http's variables: their
// opening handshake is an https or http request. Only when none of the proxy variables is
// set does the desktop's own setting (where the toolkit reads it) decide. A loopback host is
// always reached directly.
class ProxyDecision
{
public:
    enum class Kind {
        Direct,
        Http,     // CONNECT through an http:// proxy (the scheme may be left out)
        Socks5,   // socks5:// and socks5h://
        Unusable, // a proxy of a kind this program cannot speak through: nothing is sent
    };

    struct Choice
    {
        Kind kind = Kind::Direct;
        QUrl proxy;       // with its credentials, if the setting holds any
        QString variable; // where it came from: the variable's name, or "desktop"
    };

    using Environment = std::function<QString(const char *name)>;
    using DesktopLookup = std::function<QNetworkProxy(const QUrl &target)>;

    // The process environment and the toolkit's system proxy.
    ProxyDecision();
    ProxyDecision(Environment environment, DesktopLookup desktop);

    Choice choose(const QUrl &target) const;

    // The proxy's address for a message or a log line, never its credentials.
    static QString displayName(const QUrl &proxy);
    // For sockets of the toolkit; NoProxy for a direct choice.
    static QNetworkProxy toNetworkProxy(const Choice &choice);
    // Whether `host` is one of no_proxy's entries, as curl matches them.
    static bool matchesNoProxy(const QString &host, const QString &noProxy);

private:
    Environment m_environment;
    DesktopLookup m_desktop;
};

} // namespace orva::sender
