/*
 * Checks how ApiPath turns literal segments, ids and query items into a request target, first as a
 * string and then as the bytes a local HTTP server receives. Table-driven slots compare built
 * strings with expected ones and check that certain ids throw. The wire test sends a path through
 * ApiClient::get, because the string still passes through Qt's URL handling there and a correct
 * string alone does not prove a correct request.
 */
#include "mobile/core/api/api_client.h"
#include "mobile/core/api/api_path.h"
#include "support/await_task.h"
#include "support/manual_http_server.h"

#include <QtTest>
#include <stdexcept>

using testing::awaitTask;

namespace {
// The path built inside the awaited expression, as callers write it.
QCoro::Task<QJsonValue> fetchFriend(ApiClient *client, QString id)
{
    // The id goes in twice, as a path segment and as a query value, so one request shows both
    // encodings. The temporary ApiPath lives until the whole co_await expression ends, thus across
    // the suspension.
    co_return co_await client->get(ApiPath("friends").id(id).add("remark").query("q", id));
}
} // namespace

class TstApiPath : public QObject {
    Q_OBJECT

private slots:
    void build_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");

        QTest::newRow("literal only") << ApiPath("friends").toString() << "/api/v1/friends";
        QTest::newRow("several segments in one literal")
            << ApiPath("upload/sign").toString() << "/api/v1/upload/sign";
        QTest::newRow("literal, id, literal")
            << QString(ApiPath("friends").id("1004").add("block")) << "/api/v1/friends/1004/block";
        QTest::newRow("two ids") << QString(ApiPath("conversations").id("c1").add("messages").id("m9"))
                                 << "/api/v1/conversations/c1/messages/m9";
        // Slashes in the id become %2F, so it stays one segment and its ".." parts never stand as
        // segments of their own; ? and # become %3F and %23 and start neither a query nor a
        // fragment.
        QTest::newRow("slash, query and fragment in an id")
            << QString(ApiPath("friends").id("1/../../admin?x=1#y").add("block"))
            << "/api/v1/friends/1%2F..%2F..%2Fadmin%3Fx%3D1%23y/block";
        QTest::newRow("percent, blank and plus in an id")
            << QString(ApiPath("users").id("100% a+b")) << "/api/v1/users/100%25%20a%2Bb";
        QTest::newRow("non-ASCII id") << QString(ApiPath("users").id("张三")) << "/api/v1/users/%E5%BC%A0%E4%B8%89";
        QTest::newRow("dots inside an id stay") << QString(ApiPath("files").id("a.b..c")) << "/api/v1/files/a.b..c";
        QTest::newRow("unreserved characters stay")
            << QString(ApiPath("users").id("A-z_0.9~")) << "/api/v1/users/A-z_0.9~";
        // Form encoding writes a blank as +, so a literal plus has to become %2B; in a path
        // segment the blank is %20 instead.
        QTest::newRow("query value form-encoded")
            << QString(ApiPath("users/search").query("im_number", "a b+c&d=e"))
            << "/api/v1/users/search?im_number=a+b%2Bc%26d%3De";
        QTest::newRow("two query items and a number")
            << QString(ApiPath("search/messages").query("q", "你好").query("limit", 20))
            << "/api/v1/search/messages?q=%E4%BD%A0%E5%A5%BD&limit=20";
        QTest::newRow("empty query value") << QString(ApiPath("x").query("q", "")) << "/api/v1/x?q=";
        QTest::newRow("segment after the query still goes in the path")
            << QString(ApiPath("conversations").query("before", "m1").id("c 1").add("messages"))
            << "/api/v1/conversations/c%201/messages?before=m1";
    }

    void build()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }

    // Each would send the request to another endpoint: "friends//block", "friends/block", "block".
    void idThatCannotBeASegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString();
        QTest::newRow("one dot") << ".";
        QTest::newRow("two dots") << "..";
    }

    void idThatCannotBeASegment()
    {
        QFETCH(QString, id);
        // Nothing converts the chain to a string here, so the exception has to come from a
        // building call.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ApiPath("friends").id(id).add("block"));
    }

    // What reaches the wire: Qt's address parsing must neither decode the encoded separators nor fold
    // an encoded dot segment away.
    void onTheWire_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("slash and query") << "7/../../admin?x=1"
                                         << QByteArray("/api/v1/friends/7%2F..%2F..%2Fadmin%3Fx%3D1/remark"
                                                       "?q=7%2F..%2F..%2Fadmin%3Fx%3D1");
        // Only "." and ".." are dot segments in a URL; three dots are an ordinary name and pass
        // unchanged.
        QTest::newRow("three dots") << "..." << QByteArray("/api/v1/friends/.../remark?q=...");
        QTest::newRow("dots and a slash") << "../x" << QByteArray("/api/v1/friends/..%2Fx/remark?q=..%2Fx");
        QTest::newRow("hash") << "a#b" << QByteArray("/api/v1/friends/a%23b/remark?q=a%23b");
    }

    void onTheWire()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        ManualHttpServer server;
        // The test has no step in which it could answer by hand while awaitTask waits, so the
        // server replies by itself.
        server.autoAnswer = true;
        server.autoBody = R"({"code":0})";
        ApiClient::useBaseUrl(server.base().toString());
        ApiClient client;

        const auto out = awaitTask(fetchFriend(&client, id));
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        // Comparing the whole list also catches a repeated or additional request.
        QCOMPARE(server.requests(), QList<QByteArray>{target});
    }
};

QTEST_GUILESS_MAIN(TstApiPath)
#include "tst_api_path.moc"
