#include "sender/link/ProxyDecision.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace orva::sender;
using Kind = ProxyDecision::Kind;

namespace {

// A decision on the given variables alone, with a desktop that names `desktop` (or nothing).
ProxyDecision decisionOn(const QHash<QByteArray, QString> &variables, QNetworkProxy desktop = {})
{
    return ProxyDecision([variables](const char *name) { return variables.value(name); },
                         [desktop](const QUrl &) { return desktop; });
}

} // namespace

TEST(ProxyDecisionTest, TheVariablesAsCurlReadsThem)
{
    const QUrl account(QStringLiteral("https://account.example:8443/api/pairing/pair"));
    const QUrl relay(QStringLiteral("wss://relay.example/ws?device=1"));
    const QUrl local(QStringLiteral("http://10.1.2.3:4000/api"));
    const QUrl loopback(QStringLiteral("http://127.0.0.1:4000/api"));
    const struct
    {
        const char *what;
        QHash<QByteArray, QString> variables;
        QUrl target;
        Kind kind;
        const char *proxy; // the proxy's URL when not direct
        const char *variable;
    } cases[] = {
        {"nothing set", {}, account, Kind::Direct, "", ""},
        {"https_proxy for https",
         {{"https_proxy", "http://p:3128"}},
         account,
         Kind::Http,
         "http://p:3128",
         "https_proxy"},
        {"HTTPS_PROXY too", {{"HTTPS_PROXY", "p:3128"}}, account, Kind::Http, "http://p:3128", "HTTPS_PROXY"},
        {"the lower case one first",
         {{"https_proxy", "a:1"}, {"HTTPS_PROXY", "b:2"}},
         account,
         Kind::Http,
         "http://a:1",
         "https_proxy"},
        {"https's variable for wss", {{"https_proxy", "p:3128"}}, relay, Kind::Http, "http://p:3128", "https_proxy"},
        {"http_proxy is not for https", {{"http_proxy", "p:3128"}}, account, Kind::Direct, "", ""},
        {"http_proxy for http", {{"http_proxy", "p:3128"}}, local, Kind::Http, "http://p:3128", "http_proxy"},
        {"HTTP_PROXY is never read", {{"HTTP_PROXY", "p:3128"}}, local, Kind::Direct, "", ""},
        {"all_proxy last", {{"all_proxy", "p:1"}}, relay, Kind::Http, "http://p:1", "all_proxy"},
        {"ALL_PROXY", {{"ALL_PROXY", "socks5h://s:1080"}}, account, Kind::Socks5, "socks5h://s:1080", "ALL_PROXY"},
        {"the scheme's own before all_proxy",
         {{"all_proxy", "a:1"}, {"https_proxy", "b:2"}},
         account,
         Kind::Http,
         "http://b:2",
         "https_proxy"},
        {"an empty variable counts as unset",
         {{"https_proxy", " "}, {"all_proxy", "a:1"}},
         account,
         Kind::Http,
         "http://a:1",
         "all_proxy"},
        {"credentials are kept",
         {{"https_proxy", "http://u%40x:p%3As@p:8080"}},
         account,
         Kind::Http,
         "http://u%40x:p%3As@p:8080",
         "https_proxy"},
        {"no_proxy names the host",
         {{"https_proxy", "p:1"}, {"no_proxy", "account.example"}},
         account,
         Kind::Direct,
         "",
         "no_proxy"},
        {"no_proxy names a parent domain",
         {{"https_proxy", "p:1"}, {"no_proxy", "x.org, example"}},
         relay,
         Kind::Direct,
         "",
         "no_proxy"},
        {"no_proxy with a leading dot",
         {{"https_proxy", "p:1"}, {"NO_PROXY", ".example"}},
         relay,
         Kind::Direct,
         "",
         "no_proxy"},
        {"no_proxy is no suffix match",
         {{"https_proxy", "p:1"}, {"no_proxy", "ample"}},
         relay,
         Kind::Http,
         "http://p:1",
         "https_proxy"},
        {"no_proxy *", {{"https_proxy", "p:1"}, {"no_proxy", "*"}}, relay, Kind::Direct, "", "no_proxy"},
        {"no_proxy by address range",
         {{"http_proxy", "p:1"}, {"no_proxy", "10.0.0.0/8,127.0.0.0/8"}},
         local,
         Kind::Direct,
         "",
         "no_proxy"},
        {"no_proxy by another address",
         {{"http_proxy", "p:1"}, {"no_proxy", "127.0.0.2"}},
         local,
         Kind::Http,
         "http://p:1",
         "http_proxy"},
        {"a proxy this program cannot use",
         {{"https_proxy", "https://p:443"}},
         account,
         Kind::Unusable,
         "https://p:443",
         "https_proxy"},
    };
    for (const auto &c : cases) {
        const ProxyDecision::Choice choice = decisionOn(c.variables).choose(c.target);
        EXPECT_EQ(choice.kind, c.kind) << c.what;
        if (c.kind != Kind::Direct) {
            EXPECT_EQ(choice.proxy, QUrl(QString::fromLatin1(c.proxy))) << c.what;
        }
        EXPECT_EQ(choice.variable, QString::fromLatin1(c.variable)) << c.what;
    }
}

TEST(ProxyDecisionTest, TheDesktopDecidesOnlyWhenNoVariableIsSet)
{
    const QUrl relay(QStringLiteral("wss://relay.example/ws?device=1"));
    const QNetworkProxy desktop(QNetworkProxy::HttpProxy, QStringLiteral("desk"), 8080);
    ProxyDecision::Choice choice = decisionOn({}, desktop).choose(relay);
    EXPECT_EQ(choice.kind, Kind::Http);
    EXPECT_EQ(ProxyDecision::displayName(choice.proxy), QStringLiteral("desk:8080"));
    EXPECT_EQ(choice.variable, QStringLiteral("desktop"));
    // Any proxy variable means the environment decides, even when it names no proxy for this URL.
    choice = decisionOn({{"http_proxy", "p:1"}}, desktop).choose(relay);
    EXPECT_EQ(choice.kind, Kind::Direct);
}

TEST(ProxyDecisionTest, WhatTheProgramShowsOfAProxy)
{
    const QUrl proxy(QStringLiteral("http://user:secret@proxy.example:3128"));
    EXPECT_EQ(ProxyDecision::displayName(proxy), QStringLiteral("proxy.example:3128"));
    EXPECT_EQ(ProxyDecision::displayName(QUrl(QStringLiteral("http://[::1]:8080"))), QStringLiteral("[::1]:8080"));
    const QNetworkProxy network = ProxyDecision::toNetworkProxy({Kind::Http, proxy, QStringLiteral("https_proxy")});
    EXPECT_EQ(network.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(network.hostName(), QStringLiteral("proxy.example"));
    EXPECT_EQ(network.port(), 3128);
    EXPECT_EQ(network.user(), QStringLiteral("user"));
    EXPECT_EQ(network.password(), QStringLiteral("secret"));
    // curl's port for a proxy that names none.
    EXPECT_EQ(ProxyDecision::toNetworkProxy({Kind::Http, QUrl(QStringLiteral("http://p")), {}}).port(), 1080);
    EXPECT_EQ(ProxyDecision::toNetworkProxy({}).type(), QNetworkProxy::NoProxy);
}
