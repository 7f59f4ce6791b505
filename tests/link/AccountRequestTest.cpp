/*
 * Drives AccountRequest against loopback servers that give canned answers, and checks both what it
 * reports and what reached the wire. Each request gets a QSignalSpy before start(), then the test
 * waits for finished, whose arguments are the outcome, the status and the body. The first test
 * covers parsing and size limits; the others cover requests that must be refused or must fail
 * without giving away their header.
 */
#include "LinkTestSupport.h"

#include "sender/link/AccountRequest.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace orva::sender;

namespace {

// A loopback server that answers the first request it reads with a canned text, then
// optionally closes; it counts the requests that reached it.
class CannedServer
{
public:
    CannedServer(const QByteArray &answer, bool closeAfter)
    {
        // Port 0 lets the system choose a free port, which url() then reads back. No event runs
        // before the handler below is connected, so no connection is missed.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this, answer, closeAfter] {
            QTcpSocket *socket = server.nextPendingConnection();
            // Shared between calls of the handler, since a request may arrive in several reads and
            // its head is complete only at the blank line.
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                *received += socket->readAll();
                if (!received->contains("\r\n\r\n") || answered.contains(socket))
                    return;
                // Marks the socket as answered, so body bytes that arrive after the head neither
                // count as another request nor get a second answer.
                answered.append(socket);
                requests.append(*received);
                socket->write(answer);
                // disconnectFromHost() sends what is still waiting to be written before it closes,
                // so the client gets the whole answer first.
                if (closeAfter)
                    socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/x").arg(server.serverPort())); }

    QTcpServer server;
    // Used for comparing addresses only; the sockets belong to the server.
    QList<QTcpSocket *> answered;
    QByteArrayList requests;
};

} // namespace

TEST(AccountRequestTest, AnswersAreReadAsTheyArriveAndBounded)
{
    using Outcome = AccountRequest::Outcome;
    // Sizes sit right at the edge of the 1024 limit: a Content-Length of 1025 is one too many, and
    // the chunk size 401 is hexadecimal for 1025. The chunked answer carries 4 and 5 bytes, which
    // join into the 9 bytes of {"a":"b"}. A close ends a body that has no stated length, but a
    // body that stated 50 bytes and got 4 is Unreachable, and the part received is not handed on.
    // Whatever is not Answered has status 0 and an empty body, even when a 200 had been read.
    const struct
    {
        const char *what;
        QByteArray answer;
        bool close;
        Outcome outcome;
        int status;
        QByteArray body;
    } cases[] = {
        {"sized", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n{\"a\":\"b\"}", false, Outcome::Answered, 200,
         "{\"a\":\"b\"}"},
        {"chunked, with an extension and a trailer",
         "HTTP/1.1 201 Created\r\ntransfer-encoding: Chunked\r\n\r\n4;x=y\r\n{\"a\"\r\n5\r\n:\"b\"}\r\n0\r\nT: "
         "1\r\n\r\n",
         false, Outcome::Answered, 201, "{\"a\":\"b\"}"},
        {"an interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}", false, Outcome::Answered,
         404, "{}"},
        {"no length: until the close", "HTTP/1.0 200 OK\r\n\r\nabc", true, Outcome::Answered, 200, "abc"},
        {"no body", "HTTP/1.1 204 No Content\r\n\r\n", false, Outcome::Answered, 204, ""},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\n{}", false, Outcome::Answered, 200, "{}"},
        {"a redirect is not followed",
         "HTTP/1.1 307 Temporary Redirect\r\nLocation: /api/y\r\nContent-Length: 0\r\n\r\n", false, Outcome::Answered,
         307, ""},
        {"a length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 1025\r\n\r\n", false, Outcome::Oversized, 0,
         ""},
        {"a chunk past the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n401\r\n" + QByteArray(1025, 'x') + "\r\n0\r\n\r\n",
         false, Outcome::Oversized, 0, ""},
        {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{\"a\"", true, Outcome::Unreachable, 0, ""},
        {"a head past the limit", "HTTP/1.1 200 OK\r\nX: " + QByteArray(2000, 'a') + "\r\n\r\n", false,
         Outcome::Oversized, 0, ""},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, Outcome::Malformed, 0, ""},
        {"a bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, Outcome::Unreachable,
         0, ""},
        {"closed without a word", "", true, Outcome::Unreachable, 0, ""},
        {"silent until the deadline", "", false, Outcome::TimedOut, 0, ""},
    };
    for (const auto &c : cases) {
        CannedServer server(c.answer, c.close);
        AccountRequest request(server.url(), {{"Content-Type", "application/json"}}, "{}", {1000, 1024, 1024});
        QSignalSpy finished(&request, &AccountRequest::finished);
        request.start();
        // The wait is longer than the request's own 1000 ms, so the silent server ends in the
        // request's TimedOut and not in a failure of the wait.
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 3000)) << c.what;
        // The condition never holds, so this spends the full time.
        waitUntil([] { return false; }, 50); // a second report would show here
        ASSERT_EQ(finished.size(), 1) << c.what;
        EXPECT_EQ(finished[0][0].value<Outcome>(), c.outcome) << c.what;
        EXPECT_EQ(finished[0][1].toInt(), c.status) << c.what;
        EXPECT_EQ(finished[0][2].toByteArray(), c.body) << c.what;
        // One request in total: the 307 was not followed and no failed answer led to another try.
        ASSERT_EQ(server.requests.size(), 1) << c.what;
        EXPECT_TRUE(server.requests[0].startsWith("POST /api/x HTTP/1.1\r\nHost: 127.0.0.1:")) << c.what;
    }
}

// The request layer itself speaks https, or http to this PC, and nothing else.
TEST(AccountRequestTest, OnlyTheAccountSchemesAreSpoken)
{
    CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false);
    const quint16 port = server.server.serverPort();
    // The last address begins like the loopback address but is a different host name, so a check
    // of the beginning alone would let it through. All of these point at the port of the running
    // server.
    for (const QString &url : {QStringLiteral("wss://127.0.0.1:%1/api/x"), QStringLiteral("ws://127.0.0.1:%1/api/x"),
                               QStringLiteral("ftp://127.0.0.1:%1/api/x"), QStringLiteral("gopher://127.0.0.1:%1/"),
                               QStringLiteral("http://127.0.0.1.example:%1/api/x")}) {
        AccountRequest request(QUrl(url.arg(port)), {{"Authorization", "Bearer dvk_secret"}}, "{}", {1000, 1024, 1024});
        QSignalSpy finished(&request, &AccountRequest::finished);
        request.start();
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); })) << url.toStdString();
        EXPECT_EQ(finished[0][0].value<AccountRequest::Outcome>(), AccountRequest::Outcome::UnsafeAddress)
            << url.toStdString();
    }
    // Gives a connection made in spite of the refusal time to show up before the server is
    // checked.
    waitUntil([] { return false; }, 100);
    // The handler takes connections out of the queue, so both places are checked: one still
    // waiting here, and one whose request was read below.
    EXPECT_FALSE(server.server.hasPendingConnections());
    EXPECT_TRUE(server.requests.isEmpty());
}

// A line break in a header would let its value write further headers or a second request.
TEST(AccountRequestTest, AHeaderThatWouldSplitTheRequestIsNeverSent)
{
    CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false);
    // Covers CR LF, a bare line feed and a NUL byte. The last needs its length given, because a
    // QByteArray made from the plain literal would end at the NUL and hold just "a".
    for (const QByteArray &value : {QByteArray("dvk_a\r\nX-Evil: 1"), QByteArray("dvk_a\nb"), QByteArray("a\0b", 3)}) {
        AccountRequest request(server.url(), {{"Authorization", "Bearer " + value}}, "{}", {1000, 1024, 1024});
        QSignalSpy finished(&request, &AccountRequest::finished);
        request.start();
        ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }));
        // Unsendable is reported instead of sending a cleaned-up header, so the caller learns that
        // its value was the trouble.
        EXPECT_EQ(finished[0][0].value<AccountRequest::Outcome>(), AccountRequest::Outcome::Unsendable);
    }
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(server.server.hasPendingConnections());
    EXPECT_TRUE(server.requests.isEmpty());
}

// An https address is spoken to in TLS only: a server that answers in the clear ends the
// request, and never saw it in the clear.
TEST(AccountRequestTest, HttpsNeverFallsBackToTheClear)
{
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    QObject::connect(&plain, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = plain.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&received, socket] { received += socket->readAll(); });
        // Sent as soon as the client connects, without waiting for a request: a client willing to
        // read clear text would find a complete, valid answer here.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    });
    AccountRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/api/x").arg(plain.serverPort())),
                           {{"Authorization", "Bearer dvk_secret"}}, "{}", {3000, 1024, 1024});
    QSignalSpy finished(&request, &AccountRequest::finished);
    request.start();
    // Waits beyond the 3000 ms given to the request, so its own deadline would come first.
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 5000));
    EXPECT_EQ(finished[0][0].value<AccountRequest::Outcome>(), AccountRequest::Outcome::Unreachable);
    // The opening bytes of a TLS handshake may well arrive, so received need not be empty; what
    // must not appear is the request or its token in readable form.
    EXPECT_FALSE(received.contains("POST"));
    EXPECT_FALSE(received.contains("dvk_secret"));
}
