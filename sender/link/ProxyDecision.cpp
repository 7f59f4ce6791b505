#include "sender/link/ProxyDecision.h"

#include "sender/link/LinkRules.h"

#include <QHostAddress>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QRegularExpression>

namespace orva::sender {

namespace {

QString processVariable(const char *name)
{
    return qEnvironmentVariable(name);
}

QNetworkProxy desktopProxy(const QUrl &target)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(target));
    return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
}

// The scheme whose variables name the proxy: a WebSocket opens as an http(s) request.
QString requestScheme(const QUrl &target)
{
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("wss"))
        return QStringLiteral("https");
    if (scheme == QLatin1String("ws"))
        return QStringLiteral("http");
    return scheme;
}

// "host:port" as curl takes it: a proxy without a scheme is an http proxy.
QUrl proxyUrl(const QString &setting)
{
    QString text = setting.trimmed();
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    return QUrl(text, QUrl::StrictMode);
}

ProxyDecision::Kind kindOf(const QUrl &proxy)
{
    if (!proxy.isValid() || proxy.host().isEmpty())
        return ProxyDecision::Kind::Unusable;
    const QString scheme = proxy.scheme().toLower();
    if (scheme == QLatin1String("http"))
        return ProxyDecision::Kind::Http;
    if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
        return ProxyDecision::Kind::Socks5;
    return ProxyDecision::Kind::Unusable;
}

bool matchesEntry(const QString &host, const QHostAddress &hostAddress, QString entry)
{
    if (!hostAddress.isNull()) {
        const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(entry);
        if (entry.contains(QLatin1Char('/')))
            return subnet.second >= 0 && hostAddress.isInSubnet(subnet);
        const QHostAddress address(entry);
        return !address.isNull() && address.isEqual(hostAddress);
    }
    while (entry.startsWith(QLatin1Char('.')))
        entry.remove(0, 1);
    if (entry.endsWith(QLatin1Char('.')))
        entry.chop(1);
    if (entry.isEmpty())
        return false;
    return host.compare(entry, Qt::CaseInsensitive) == 0
           || host.endsWith(QLatin1Char('.') + entry, Qt::CaseInsensitive);
}

} // namespace

ProxyDecision::ProxyDecision()
    : ProxyDecision(processVariable, desktopProxy)
{
}

ProxyDecision::ProxyDecision(Environment environment, DesktopLookup desktop)
    : m_environment(std::move(environment))
    , m_desktop(std::move(desktop))
{
}

bool ProxyDecision::matchesNoProxy(const QString &host, const QString &noProxy)
{
    const QString list = noProxy.trimmed();
    if (list == QLatin1String("*"))
        return true;
    QString name = host;
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const QHostAddress address(name);
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString &entry : list.split(separators, Qt::SkipEmptyParts)) {
        if (matchesEntry(name, address, entry))
            return true;
    }
    return false;
}

ProxyDecision::Choice ProxyDecision::choose(const QUrl &target) const
{
    // What stays on this PC never goes through a proxy: plain http and ws are allowed for
    // loopback only because nothing leaves the machine, and a proxy would carry the key away.
    if (isLoopbackHost(target.host()))
        return {Kind::Direct, {}, QStringLiteral("loopback")};
    const auto variable = [this](const char *name) -> QString { return m_environment(name).trimmed(); };
    const QString scheme = requestScheme(target);
    QList<QByteArray> names;
    if (scheme == QLatin1String("http")) {
        names << "http_proxy"; // HTTP_PROXY is left alone: a CGI request can set it from a header
    } else if (!scheme.isEmpty()) {
        names << scheme.toLatin1() + "_proxy" << scheme.toUpper().toLatin1() + "_PROXY";
    }
    names << "all_proxy"
          << "ALL_PROXY";

    QString noProxy = variable("no_proxy");
    if (noProxy.isEmpty())
        noProxy = variable("NO_PROXY");
    for (const QByteArray &name : std::as_const(names)) {
        const QString setting = variable(name.constData());
        if (setting.isEmpty())
            continue;
        if (matchesNoProxy(target.host(), noProxy))
            return {Kind::Direct, {}, QStringLiteral("no_proxy")};
        const QUrl proxy = proxyUrl(setting);
        return {kindOf(proxy), proxy, QString::fromLatin1(name)};
    }
    // Any proxy variable at all means the environment decides, also for schemes it leaves out.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        if (!variable(name).isEmpty())
            return {};
    }
    if (!m_desktop)
        return {};
    const QNetworkProxy desktop = m_desktop(target);
    QUrl proxy;
    proxy.setHost(desktop.hostName());
    if (desktop.port() != 0)
        proxy.setPort(desktop.port());
    proxy.setUserName(desktop.user());
    proxy.setPassword(desktop.password());
    switch (desktop.type()) {
    case QNetworkProxy::HttpProxy:
        proxy.setScheme(QStringLiteral("http"));
        return {Kind::Http, proxy, QStringLiteral("desktop")};
    case QNetworkProxy::Socks5Proxy:
        proxy.setScheme(QStringLiteral("socks5h"));
        return {Kind::Socks5, proxy, QStringLiteral("desktop")};
    default:
        return {};
    }
}

QString ProxyDecision::displayName(const QUrl &proxy)
{
    return proxy.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::RemoveScheme)
        .mid(2); // the "//" left of the authority
}

QNetworkProxy ProxyDecision::toNetworkProxy(const Choice &choice)
{
    // curl's default port for a proxy that names none.
    constexpr int kDefaultProxyPort = 1080;
    const auto port = static_cast<quint16>(choice.proxy.port(kDefaultProxyPort));
    switch (choice.kind) {
    case Kind::Http:
        return QNetworkProxy(QNetworkProxy::HttpProxy, choice.proxy.host(), port, choice.proxy.userName(),
                             choice.proxy.password());
    case Kind::Socks5:
        return QNetworkProxy(QNetworkProxy::Socks5Proxy, choice.proxy.host(), port, choice.proxy.userName(),
                             choice.proxy.password());
    case Kind::Direct:
    case Kind::Unusable:
        break;
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

} // namespace orva::sender
