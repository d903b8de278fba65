/*
 * Drives a FakeServer over loopback with ApiClient, a bare QNetworkAccessManager and QWebSocket,
 * then compares what the client side received with what the server recorded. Qt Test calls init
 * before each test and cleanup after it, so scripted answers, the request log and open sockets do
 * not carry over. A test scripts its answers first and connects second. Answers and socket events
 * arrive asynchronously, so checks on them wait through awaitTask or the QTRY macros, and plain
 * comparisons follow once that state is reached.
 */
#include "mobile/core/api/api_client.h"
#include "support/await_task.h"
#include "support/fake_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>
#include <memory>

using namespace std::chrono_literals;
using testing::awaitTask;

// The fake server is the ground every client test stands on, so its own behaviour is pinned here:
// routing, the log, held answers at teardown, and the WebSocket side.
class TstFakeServer : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    std::unique_ptr<ApiClient> client;

    // Only starts the handshake: open returns before a connection exists, so callers wait for a
    // state or a server signal. The query is appended as written and must bring its own question
    // mark and percent-encoding.
    std::unique_ptr<QWebSocket> openSocket(const QString &query)
    {
        auto ws = std::make_unique<QWebSocket>();
        ws->open(QUrl(server->wsUrl() + query));
        return ws;
    }

private slots:
    void init()
    {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->isListening());
        // The base address is static, so without this line it would still name the server of an
        // earlier test.
        ApiClient::useBaseUrl(server->baseUrl());
        client = std::make_unique<ApiClient>();
    }

    void cleanup()
    {
        // The client goes first, so its requests end while the server still exists. After
        // heldRequestEndsWithServer the server pointer is already empty and its reset does
        // nothing.
        client.reset();
        server.reset();
    }

    void routing()
    {
        server->on("GET", "/api/v1/devices", FakeReply::ok("plain"));
        server->on("GET", "/api/v1/devices?token=a b", FakeReply::ok("with token"));
        // Registered after the standing route for the same path, yet it answers first and is then
        // used up: the first get yields "first", the second "plain".
        server->once("GET", "/api/v1/devices", FakeReply::ok("first"));
        // The prefix is 14 characters long, so mid(14) turns "/api/v1/users/42" into "42".
        // Returning nullopt leaves the request to the server's 404.
        server->setDefaultHandler([](const FakeRequest &r) -> std::optional<FakeReply> {
            if (r.path.startsWith("/api/v1/users/"))
                return FakeReply::ok(r.path.mid(14));
            return std::nullopt;
        });

        const auto get = [this](const QString &path) {
            return awaitTask(client->get(path)).value.value_or(QJsonValue());
        };
        const auto error = [this](const QString &path) { return awaitTask(client->get(path)).errorText(); };
        QCOMPARE(get("/api/v1/devices").toString(), QString("first"));
        QCOMPARE(get("/api/v1/devices").toString(), QString("plain"));
        // The route was registered with a plain space and is matched after decoding; the
        // additional x=1 does not stop the match. Another token falls back to the route without a
        // query.
        QCOMPARE(get("/api/v1/devices?token=a%20b&x=1").toString(), QString("with token"));
        QCOMPARE(get("/api/v1/devices?token=other").toString(), QString("plain"));
        QCOMPARE(get("/api/v1/users/42").toString(), QString("42"));
        QCOMPARE(error("/api/v1/unknown"), QString("服务器响应异常")); // a 404 text page
        // Counts by path whichever route answered: four device requests here, six in the log with
        // the users and the unknown one.
        QCOMPARE(server->count("GET", "/api/v1/devices"), 4);
        QCOMPARE(server->requests().size(), 6);
    }

    void staticBytesOutsideApi()
    {
        // The length is given because the data holds a zero byte, at which a conversion from a
        // plain literal would stop.
        const QByteArray png("\x89PNG\r\n\x1a\n\x00\x01", 10);
        server->on("GET", "/uploads/a.png",
            FakeReply::raw(png, "image/png").withHeader("Cache-Control", "no-store"));
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(server->baseUrl() + "/uploads/a.png")));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), png);
        QCOMPARE(reply->rawHeader("Content-Type"), QByteArray("image/png"));
        QCOMPARE(reply->rawHeader("Cache-Control"), QByteArray("no-store"));
        reply->deleteLater();
    }

    void multipartParser()
    {
        // The second part's data ends in "\r\n--b", which equals the delimiter "\r\n--b0" but for
        // its last character, so the parser must match the whole delimiter. The semicolon inside
        // the quoted file name must not split the header.
        const QByteArray body = "preamble\r\n--b0\r\n"
                                "Content-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n"
                                "--b0\r\n"
                                "Content-Disposition: form-data; name=\"file\"; filename=\"a;b.png\"\r\n"
                                "Content-Type: image/png\r\n\r\n\r\n--b\r\n"
                                "--b0--\r\n";
        const QList<FakePart> parts
            = FakeServer::parseMultipart("multipart/form-data; boundary=\"b0\"", body);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].name, QString("note"));
        QCOMPARE(parts[0].data, QByteArray("hi"));
        QCOMPARE(parts[1].fileName, QString("a;b.png"));
        QCOMPARE(parts[1].contentType, QByteArray("image/png"));
        QCOMPARE(parts[1].data, QByteArray("\r\n--b"));
    }

    // A request that is never answered must not outlive the server, nor crash its teardown.
    void heldRequestEndsWithServer()
    {
        server->on("GET", "/api/v1/hold", FakeReply::noAnswer());
        auto task = client->get("/api/v1/hold");
        // Without this wait the server could be gone before the request arrived, and the test
        // would see a refused connection instead of a held one.
        QTRY_COMPARE(server->heldCount(), 1);
        server.reset();
        const auto out = awaitTask(std::move(task));
        QCOMPARE(out.errorText(), QString("无法连接服务器"));
    }

    void webSocket()
    {
        QSignalSpy connected(server.get(), &FakeServer::socketConnected);
        QSignalSpy received(server.get(), &FakeServer::textReceived);
        QSignalSpy disconnected(server.get(), &FakeServer::socketDisconnected);
        auto alice = openSocket("?token=a%2Bb%20c");
        auto bob = openSocket("?token=bob");
        QTRY_COMPARE(connected.size(), 2);
        // The server may report a socket before the client has finished its handshake, so both
        // ends are awaited.
        QTRY_VERIFY(alice->state() == QAbstractSocket::ConnectedState);
        QTRY_VERIFY(bob->state() == QAbstractSocket::ConnectedState);

        // Looked up by the decoded token: "a%2Bb%20c" in the address became "a+b c".
        const QList<int> aliceIds = server->socketsWithToken("a+b c");
        QCOMPARE(aliceIds.size(), 1);
        QCOMPARE(server->sockets().size(), 2);

        QStringList aliceGot, bobGot;
        connect(
            alice.get(), &QWebSocket::textMessageReceived, this, [&](const QString &t) { aliceGot << t; });
        connect(bob.get(), &QWebSocket::textMessageReceived, this, [&](const QString &t) { bobGot << t; });
        // The push functions return how many sockets they wrote to: one for alice's token, two for
        // everybody.
        QCOMPARE(server->pushToToken("a+b c", QJsonObject{{"type", "kicked"}}), 1);
        QCOMPARE(server->pushAll(QString("all")), 2);
        QTRY_COMPARE(aliceGot, (QStringList{"{\"type\":\"kicked\"}", "all"}));
        QTRY_COMPARE(bobGot, QStringList{"all"});

        alice->sendTextMessage("{\"type\":\"typing\"}");
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().at(0).toInt(), aliceIds.first());
        QCOMPARE(server->framesFrom(aliceIds.first()), QStringList{"{\"type\":\"typing\"}"});

        // Codes from 4000 to 4999 are left to applications by the WebSocket standard, so the enum
        // has no name for 4001 and the number is cast.
        server->closeSocket(aliceIds.first(), QWebSocketProtocol::CloseCode(4001), "bye");
        QTRY_VERIFY(alice->state() == QAbstractSocket::UnconnectedState);
        QCOMPARE(int(alice->closeCode()), 4001);
        QTRY_COMPARE(disconnected.size(), 1);
        QCOMPARE(server->sockets().size(), 1);
        // bob stays open into teardown: the server must close it quietly.
    }

    void acceptHookRefuses()
    {
        // Returning nullopt accepts the socket; a CloseAction turns it away with that code and
        // reason, which the client can then read.
        server->setAcceptHook([](int, const QUrlQuery &q) -> std::optional<FakeServer::CloseAction> {
            if (q.queryItemValue("token") == "good")
                return std::nullopt;
            return FakeServer::CloseAction{QWebSocketProtocol::CloseCodePolicyViolated, "invalid token"};
        });
        QSignalSpy rejected(server.get(), &FakeServer::socketRejected);
        auto bad = openSocket("?token=bad");
        auto good = openSocket("?token=good");
        QTRY_COMPARE(rejected.size(), 1);
        QTRY_VERIFY(bad->state() == QAbstractSocket::UnconnectedState);
        QCOMPARE(bad->closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
        QTRY_VERIFY(good->state() == QAbstractSocket::ConnectedState);
        QTRY_COMPARE(server->sockets().size(), 1);
    }

    void upgradeElsewhereRefused()
    {
        // Besides silencing the warning, ignoreMessage fails the test if it is not written.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("WebSocket received but no slots connected"));
        QWebSocket ws;
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/other").arg(server->port())));
        // There is no event to wait for when nothing should happen, so a fixed pause gives a
        // wrongly accepted handshake time to complete.
        QTest::qWait(200);
        QVERIFY(ws.state() != QAbstractSocket::ConnectedState);
        QCOMPARE(server->sockets().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TstFakeServer)
#include "tst_fake_server.moc"
