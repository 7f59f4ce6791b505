#include "tests/common/DevService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QProcess>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QRegularExpression DeviceIdForm(QStringLiteral("^[a-z]{2}_[a-z0-9_-]{8,40}$"));

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}


QJsonObject deviceInfo(const QString &name = QStringLiteral("Studio PC"))
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("kind"), QStringLiteral("screen")},
                       {QStringLiteral("platform"), QStringLiteral("linux")},
                       {QStringLiteral("app"), QStringLiteral("ORVA Riradi Dezuro")},
                       {QStringLiteral("app_version"), QStringLiteral("0.2.0")}};
}

QJsonObject pairBody(const QString &pin)
{
    QJsonObject body = deviceInfo();
    body.insert(QStringLiteral("pin"), pin);
    return body;
}

struct HttpReply
{
    int status = 0; // 0: no answer (refused, cut or timed out)
    QJsonObject body;
    QByteArray raw;
};

// One account request, sent as the program sends it.
HttpReply post(const QUrl &base, const QString &path, const QJsonObject &body,
               const QString &bearer = QString(), int timeoutMs = 5000)
{
    static QNetworkAccessManager *network = new QNetworkAccessManager(QCoreApplication::instance());
    QUrl url = base;
    url.setPath(path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("ORVA-Riradi-Dezuro/0.2.0"));
    if (!bearer.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + bearer.toLatin1());
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    waitUntil([reply] { return reply->isFinished(); }, timeoutMs + 5000);
    HttpReply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.raw = reply->readAll();
    result.body = QJsonDocument::fromJson(result.raw).object();
    reply->deleteLater();
    return result;
}

struct Identity
{
    QString id;
    QString key;
    QString ticket;
};

// A raw device socket on the relay that keeps what it receives.
class RelayClient
{
public:
    RelayClient()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            received.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    }

    bool open(const QUrl &url)
    {
        socket.open(url);
        return waitUntil([this] { return socket.state() == QAbstractSocket::ConnectedState || closed; })
            && !closed;
    }

    void send(const QJsonObject &message)
    {
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    // The first message of this type not yet taken; empty on time-out.
    QJsonObject take(const QString &type, int timeoutMs = 5000)
    {
        QJsonObject found;
        waitUntil([&] {
            for (qsizetype i = 0; i < received.size(); ++i) {
                if (received.at(i).value(QLatin1String("t")).toString() == type) {
                    found = received.takeAt(i);
                    return true;
                }
            }
            return false;
        }, timeoutMs);
        return found;
    }

    bool waitClosed(int timeoutMs = 5000)
    {
        return waitUntil([this] { return closed; }, timeoutMs);
    }

    QWebSocket socket;
    QList<QJsonObject> received;
    bool closed = false;
};

QJsonObject stateObject()
{
    QJsonObject state = deviceInfo();
    state = QJsonObject{{QStringLiteral("name"), QStringLiteral("Studio PC")},
                        {QStringLiteral("net"), QStringLiteral("ethernet")},
                        {QStringLiteral("preview"), true},
                        {QStringLiteral("sending"), QString()},
                        {QStringLiteral("omt"), QJsonObject{{QStringLiteral("name"), QStringLiteral("HOST (Studio PC)")},
                                                            {QStringLiteral("port"), 0}}},
                        {QStringLiteral("probe"), QJsonValue::Null}};
    return state;
}

QJsonObject hello(const QString &ticket)
{
    QJsonObject message = stateObject();
    message.insert(QStringLiteral("t"), QStringLiteral("hello"));
    message.insert(QStringLiteral("ticket"), ticket);
    message.insert(QStringLiteral("version"), QStringLiteral("0.2.0"));
    return message;
}

class DevServiceTest : public ::testing::Test
{
protected:
    void startService(const QStringList &arguments = {})
    {
        ASSERT_TRUE(service.start(arguments)) << service.lastError().toStdString();
    }

    Identity pairDevice()
    {
        const QString pin = service.issuePin();
        const HttpReply reply = post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(pin));
        EXPECT_EQ(reply.status, 200) << reply.raw.toStdString();
        return Identity{reply.body.value(QLatin1String("device_id")).toString(),
                        reply.body.value(QLatin1String("device_key")).toString(),
                        reply.body.value(QLatin1String("ticket")).toString()};
    }

    // A device socket that said hello and was welcomed.
    void goOnline(RelayClient &client, const Identity &identity)
    {
        ASSERT_TRUE(client.open(service.relaySocketUrl()));
        client.send(hello(identity.ticket));
        ASSERT_FALSE(client.take(QStringLiteral("welcome")).isEmpty());
        ASSERT_EQ(service.waitForOnlineDevice(), identity.id);
    }

    DevService service;
};

TEST_F(DevServiceTest, PairingIssuesAnIdentityThatTicketsAndForgetAccept)
{
    startService();
    const QString pin = service.issuePin(QStringLiteral("Studio account"));
    ASSERT_FALSE(pin.isEmpty());

    const HttpReply paired = post(service.accountUrl(), QStringLiteral("/api/pairing/pair"), pairBody(pin));
    ASSERT_EQ(paired.status, 200) << paired.raw.toStdString();
    const QString id = paired.body.value(QLatin1String("device_id")).toString();
    const QString key = paired.body.value(QLatin1String("device_key")).toString();
    EXPECT_TRUE(DeviceIdForm.match(id).hasMatch()) << id.toStdString();
    EXPECT_TRUE(key.startsWith(QLatin1String("dvk_")));
    EXPECT_LT(key.size(), 100);
    EXPECT_EQ(paired.body.value(QLatin1String("account_label")).toString(), QStringLiteral("Studio account"));
    EXPECT_FALSE(paired.body.value(QLatin1String("ticket")).toString().isEmpty());
    EXPECT_EQ(paired.body.value(QLatin1String("ticket_ttl")).toInt(), 1800);

    const HttpReply ticket = post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), key);
    ASSERT_EQ(ticket.status, 200);
    EXPECT_FALSE(ticket.body.value(QLatin1String("ticket")).toString().isEmpty());
    EXPECT_NE(ticket.body.value(QLatin1String("ticket")), paired.body.value(QLatin1String("ticket")));
    EXPECT_EQ(ticket.body.value(QLatin1String("account_label")).toString(), QStringLiteral("Studio account"));

    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), QStringLiteral("dvk_wrong")).status, 401);
    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/forget"), QJsonObject(), key).status, 200);
    EXPECT_EQ(post(service.accountUrl(), QStringLiteral("/api/pairing/ticket"), deviceInfo(), key).status, 401);
}

} // namespace
