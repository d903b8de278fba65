/*
 * Exercises ApiClient over loopback HTTP: how it unwraps answers, what it sends, how it fails and
 * which upload road it takes. Most tests script a FakeServer, run a client call through awaitTask
 * and compare both the outcome and the server's log, since a right result can hide a repeated or
 * misdirected request. An upload first asks kSign for a signature; a usable one leads to a direct
 * PUT, an answer without one to a multipart POST. Base address and timeouts are static, so init
 * sets the one and cleanup restores the others. Started with --upload-sink, the same executable
 * runs a receiving server instead of the tests.
 */
#include "mobile/core/api/api_client.h"
#include "mobile/core/api/async.h"
#include "support/await_task.h"
#include "support/fake_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace std::chrono_literals;
using testing::awaitTask;

// Makes the types used as data columns known to Qt's meta-type system, through which
// QTest::addColumn and QFETCH pass their values. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(ApiException::Kind)
Q_DECLARE_METATYPE(FakeCut)

namespace {
using Kind = ApiException::Kind;
const QString kSign = QStringLiteral("/api/v1/upload/sign");
// The endpoint handed to upload also settles images_only in the signing request: the tests expect
// true for kImage and false for kFile.
const QString kImage = QStringLiteral("/api/v1/upload/image");
const QString kFile = QStringLiteral("/api/v1/upload/file");

// Invalid text gives a null document and so an empty object. A typing slip in a literal would
// therefore show up as an envelope without a code, not as a parse error.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// The ApiException text of a finished task, or a marker that makes a comparison fail readably.
template <typename T> QString apiFailure(const testing::Outcome<T> &out)
{
    // Asked first, because an outcome that is still open and has no error recorded would otherwise
    // fall through to the success marker.
    if (!out.finished)
        return QStringLiteral("<still running>");
    if (out.otherError)
        return QStringLiteral("<other exception: %1>").arg(*out.otherError);
    return out.apiError.value_or(QStringLiteral("<succeeded>"));
}
// The process's peak resident memory in KiB since the last reset, where the system can tell it.
std::optional<qint64> peakMemoryKib()
{
#ifdef Q_OS_LINUX
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // VmHWM is the kernel's high-water mark of resident memory, given in kB. Being static, the
    // expression is compiled once for both readings.
    static const QRegularExpression hwm(QStringLiteral("VmHWM:\\s+(\\d+)"));
    const QRegularExpressionMatch m = hwm.match(QString::fromLatin1(status.readAll()));
    if (m.hasMatch())
        return m.captured(1).toLongLong();
#endif
    // Reached on other systems and when the line is absent; the caller takes an empty value as
    // "cannot be measured".
    return std::nullopt;
}

// Writing 5 to clear_refs sets the peak back to the current resident size. Without that, a higher
// peak from an earlier test would hide growth that stays below it. False means the peak was not
// reset and a comparison would say nothing.
bool resetPeakMemory()
{
#ifdef Q_OS_LINUX
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
#else
    return false;
#endif
}

// Settled at compile time. When true, largeFileIsStreamed still checks the transferred bytes and
// skips just the memory limit at its end.
constexpr bool kUnderAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// A server in a process of its own that takes uploads and tells what arrived, so that what it
// buffers does not count towards the memory of the client under test. "put" signs every upload for a
// direct PUT, "multipart" declines to sign.
int runUploadSink(const QString &mode)
{
    FakeServer server;
    // Ends the process before a port is printed, so the parent's waitForReadyRead fails instead of
    // reading a useless number.
    if (!server.isListening())
        return 1;
    // Holds the summary of the latest upload. The handlers capture it by reference, which works
    // because exec below keeps this stack frame alive while they run.
    QJsonObject received;
    // Reduces the body to its size and SHA-256, enough for the parent to prove that the bytes
    // arrived whole without having them sent back.
    const auto take = [&received](const QByteArray &data) {
        received = QJsonObject{{"size", qint64(data.size())},
            {"sha256", QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex())}};
    };
    if (mode == QLatin1String("put")) {
        server.on("POST", kSign,
            FakeReply::ok(QJsonObject{{"mode", "put"}, {"upload_url", server.baseUrl() + "/put"},
                {"url", "/uploads/big.bin"}}));
    } else {
        // A success without data carries no signature, which sends the client down the multipart
        // road.
        server.on("POST", kSign, FakeReply::ok());
    }
    server.on("PUT", "/put", [&](const FakeRequest &r) {
        take(r.body);
        // Drops the logged request with its large body. The summary is taken before this, while
        // the body is certain to be there.
        server.clearLog();
        return FakeReply::raw({}, {}, 200);
    });
    server.on("POST", kFile, [&](const FakeRequest &r) {
        // A request without a "file" part gives an empty part, so the parent would see size 0
        // rather than this process failing.
        take(r.part("file").value_or(FakePart()).data);
        server.clearLog();
        return FakeReply::ok(QJsonObject{{"url", "/uploads/big.bin"}});
    });
    server.on("GET", "/api/v1/received", [&](const FakeRequest &) { return FakeReply::ok(received); });
    // The parent blocks on this line to learn the port, so it is printed after the routes are in
    // place. Qt::endl also flushes, without which the text could stay in the pipe's buffer.
    QTextStream(stdout) << server.port() << Qt::endl;
    return QCoreApplication::exec();
}

// The co_return is not reached, but its presence makes the function a coroutine: the exception is
// stored in the task. Without it the throw would leave the call itself, before fireAndForget got a
// task to report on.
QCoro::Task<void> failingStep()
{
    throw std::runtime_error("broken store");
    co_return;
}
} // namespace

// Qt Test runs a slot once for each row of its _data companion, with init and cleanup around every
// row, so rows do not see each other's server, client or log.
class TstApiClient : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // Declared after server, so it is also destroyed before it should cleanup not have run.
    std::unique_ptr<ApiClient> client;

private slots:
    void init()
    {
        server = std::make_unique<FakeServer>();
        // A failed check in init makes Qt Test skip the test function, so no test goes on with an
        // empty client pointer.
        QVERIFY(server->isListening());
        ApiClient::useBaseUrl(server->baseUrl());
        client = std::make_unique<ApiClient>();
    }

    // The limits are restored here and not in the tests that shorten them, because a failing
    // QCOMPARE returns at once and would skip a restore at the end of a test.
    void cleanup()
    {
        client.reset();
        server.reset();
        ApiClient::requestTimeout = 15s;
        ApiClient::uploadTimeout = 60s;
    }

    // The rows fix three outcomes. A numeric code 0 succeeds, any other readable object is
    // Refused, and a body that is no JSON object is Malformed. The HTTP status decides none of
    // them: 500 with code 0 succeeds, and 200 with an HTML page fails.
    void envelope_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<std::optional<qint64>>("code");
        // Undefined stands for an envelope without a data member and differs from Null, which
        // stands for data that is present and null.
        const QJsonValue none(QJsonValue::Undefined);
        const std::optional<qint64> noCode;
        const Kind ok = Kind::Local; // not looked at for a success

        QTest::newRow("code 0 without data") << FakeReply::ok() << true << none << QString() << ok << noCode;
        QTest::newRow("code 0 with object") << FakeReply::ok(QJsonObject{{"id", "7"}}) << true
                                            << QJsonValue(QJsonObject{{"id", "7"}}) << QString() << ok << noCode;
        QTest::newRow("code 0 with list") << FakeReply::ok(QJsonArray{1, 2}) << true
                                          << QJsonValue(QJsonArray{1, 2}) << QString() << ok << noCode;
        QTest::newRow("code 0 with null data") << FakeReply::ok(QJsonValue::Null) << true
                                               << QJsonValue(QJsonValue::Null) << QString() << ok << noCode;
        // JSON has one number type, so 0.0 is the same code as 0.
        QTest::newRow("code 0.0 as a fraction")
            << FakeReply::raw(R"({"code":0.0,"data":5})", "application/json") << true << QJsonValue(5)
            << QString() << ok << noCode;
        QTest::newRow("HTTP 500 carrying code 0") << FakeReply::ok(QJsonValue(true)).withStatus(500) << true
                                                  << QJsonValue(true) << QString() << ok << noCode;
        // Text is not taken for a number: "0" does not count as success, and as no numeric code
        // was read, apiCode stays empty.
        QTest::newRow("code \"0\" as text with message")
            << FakeReply::json(obj(R"({"code":"0","message":"不对"})")) << false << none << "不对"
            << Kind::Refused << noCode;
        QTest::newRow("code \"0\" as text without message")
            << FakeReply::json(obj(R"({"code":"0","data":1})")) << false << none << "请求失败"
            << Kind::Refused << noCode;
        QTest::newRow("code missing")
            << FakeReply::json(obj(R"({"data":1})")) << false << none << "请求失败" << Kind::Refused << noCode;
        QTest::newRow("code 1 with message") << FakeReply::fail(1, QString("余额不足")) << false << none
                                             << "余额不足" << Kind::Refused << std::optional<qint64>(1);
        QTest::newRow("code 1 without message") << FakeReply::fail(1, std::nullopt) << false << none
                                                << "请求失败" << Kind::Refused << std::optional<qint64>(1);
        // An empty message is kept as it is; the standard text only stands in for a message that
        // is absent.
        QTest::newRow("code 1 with empty message") << FakeReply::fail(1, QString("")) << false << none << ""
                                                   << Kind::Refused << std::optional<qint64>(1);
        QTest::newRow("negative code") << FakeReply::fail(-3, QString("x")) << false << none << "x"
                                       << Kind::Refused << std::optional<qint64>(-3);
        // A code that is not a whole number still refuses, but it is not cut to 1: the exception
        // carries no code.
        QTest::newRow("fractional code") << FakeReply::json(obj(R"({"code":1.5,"message":"x"})")) << false
                                         << none << "x" << Kind::Refused << noCode;
        // 1e30 lies far above the largest 64-bit integer, about 9.2e18, so it cannot be carried as
        // a code and is left out.
        QTest::newRow("code beyond 64 bits") << FakeReply::json(obj(R"({"code":1e30,"message":"x"})"))
                                             << false << none << "x" << Kind::Refused << noCode;
        QTest::newRow("HTTP 404 envelope")
            << FakeReply::fail(404, QString("用户不存在")).withStatus(404) << false << none << "用户不存在"
            << Kind::Refused << std::optional<qint64>(404);
        QTest::newRow("HTML page with 200")
            << FakeReply::raw("<html><body>Bad gateway</body></html>", "text/html") << false << none
            << "服务器响应异常" << Kind::Malformed << noCode;
        // A list is malformed even though its only element would be a good envelope on its own.
        QTest::newRow("JSON list") << FakeReply::json(QJsonArray{QJsonObject{{"code", 0}}}) << false << none
                                   << "服务器响应异常" << Kind::Malformed << noCode;
        QTest::newRow("JSON text") << FakeReply::raw("\"ok\"", "application/json") << false << none
                                   << "服务器响应异常" << Kind::Malformed << noCode;
        QTest::newRow("empty body") << FakeReply::raw("", "application/json") << false << none
                                    << "服务器响应异常" << Kind::Malformed << noCode;
    }

    // Scripts one answer and checks the outcome from both sides: value and JSON type for a
    // success, text, kind and code for a failure.
    void envelope()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, succeeds);
        QFETCH(QJsonValue, data);
        QFETCH(QString, error);
        QFETCH(Kind, kind);
        QFETCH(std::optional<qint64>, code);
        server->on("GET", "/api/v1/thing", reply);

        const auto out = awaitTask(client->get("/api/v1/thing"));
        QVERIFY(out.finished);
        QCOMPARE(out.succeeded(), succeeds);
        if (succeeds) {
            // Compared separately, so that Undefined in place of Null is reported as a difference
            // in type.
            QCOMPARE(out.value->type(), data.type());
            QCOMPARE(*out.value, data);
        } else {
            QVERIFY(out.apiError);
            QCOMPARE(*out.apiError, error);
            QCOMPARE(out.apiKind, std::optional<Kind>(kind));
            QCOMPARE(out.apiCode, code);
        }
    }

    // Builds 18 rows: three token cases for GET and DELETE, and the same three with and without a
    // body for POST and PUT.
    void headersAndBody_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<QByteArray>("authorization");

        const std::optional<QString> none;
        for (const QString verb : {"GET", "DELETE", "POST", "PUT"}) {
            for (const bool withBody : {false, true}) {
                // The client's get and del are called without a body, so these combinations do not
                // exist.
                if (withBody && (verb == "GET" || verb == "DELETE"))
                    continue;
                const QString suffix = withBody ? " with body" : "";
                QTest::addRow("%s%s, no token", qPrintable(verb), qPrintable(suffix))
                    << verb << none << withBody << QByteArray();
                // An empty token counts as none: the header is left out altogether instead of
                // being sent as "Bearer " with nothing behind it.
                QTest::addRow("%s%s, empty token", qPrintable(verb), qPrintable(suffix))
                    << verb << std::optional<QString>(QString("")) << withBody << QByteArray();
                QTest::addRow("%s%s, token", qPrintable(verb), qPrintable(suffix))
                    << verb << std::optional<QString>(QString("tok-1")) << withBody
                    << QByteArray("Bearer tok-1");
            }
        }
    }

    void headersAndBody()
    {
        QFETCH(QString, verb);
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, withBody);
        QFETCH(QByteArray, authorization);

        // The caller encodes the query; it must reach the server as it was written.
        const QString path = "/api/v1/devices?token=a%2Bb%20c";
        // Registered without a query, the route answers whatever query the path carries, so the
        // query can be checked in the log below.
        server->on(verb, "/api/v1/devices", FakeReply::ok());
        client->token = token;
        const QJsonObject body{{"content", "你好"}, {"n", 3}, {"nested", QJsonObject{{"k", true}}}};

        // POST and PUT have a form without a body, which is a case of its own: the server must
        // then receive an empty JSON object, not an empty request.
        QCoro::Task<QJsonValue> task = verb == "GET" ? client->get(path)
            : verb == "DELETE"                       ? client->del(path)
            : verb == "POST" ? (withBody ? client->post(path, body) : client->post(path))
                             : (withBody ? client->put(path, body) : client->put(path));
        QVERIFY(awaitTask(std::move(task)).succeeded());

        const auto request = server->last(verb, "/api/v1/devices");
        QVERIFY(request);
        // Still encoded as the caller wrote it. Had the client decoded and encoded it again, %2B
        // might have come out as a plus sign, which many servers read as a space.
        QCOMPARE(request->query, QString("token=a%2Bb%20c"));
        // Expected on GET and DELETE as well, though they carry no body.
        QCOMPARE(request->header("Content-Type"), QByteArray("application/json"));
        // Presence is checked apart from the value, because header() gives an empty array for a
        // header that is absent and the next comparison alone could not tell the two.
        QCOMPARE(request->hasHeader("Authorization"), !authorization.isEmpty());
        QCOMPARE(request->header("Authorization"), authorization);
        if (verb == "GET" || verb == "DELETE") {
            QVERIFY(request->body.isEmpty());
        } else {
            QVERIFY(request->json.isObject());
            QCOMPARE(request->json.toObject(), withBody ? body : QJsonObject());
        }
    }

    // A request sends the token of the moment it starts, whatever happens to the field meanwhile.
    void tokenIsTakenAtStart()
    {
        // The delay keeps the request open while the field is changed, so the test covers a change
        // in mid-flight.
        server->on("GET", "/api/v1/me", FakeReply::ok().after(50ms));
        client->token = "first";
        // A QCoro task runs as soon as it is called, up to its first suspension, so the token has
        // been read before the next line replaces it.
        auto task = client->get("/api/v1/me");
        client->token = "second";
        QVERIFY(awaitTask(std::move(task)).succeeded());
        QCOMPARE(server->last("GET", "/api/v1/me")->header("Authorization"), QByteArray("Bearer first"));
    }

    // Pairs a content type with a body encoded to match it. A missing or unknown charset means
    // UTF-8, and a named one is followed whether or not it is quoted.
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");

        const QString text = QStringLiteral("你好，世界 — café");
        // Joins the JSON by hand so that the bytes can be encoded freely afterwards; the text must
        // hold no quotes or backslashes, as nothing here escapes them.
        const auto envelope = [](const QString &data) { return "{\"code\":0,\"data\":\"" + data + "\"}"; };
        const QByteArray utf8 = envelope(text).toUtf8();
        QTest::newRow("no charset means UTF-8") << QByteArray("application/json") << utf8 << text;
        QTest::newRow("no content type at all") << QByteArray() << utf8 << text;
        QTest::newRow("named UTF-8") << QByteArray("application/json; charset=utf-8") << utf8 << text;
        QTest::newRow("unknown charset falls back to UTF-8")
            << QByteArray("application/json; charset=x-no-such-set") << utf8 << text;

        QStringEncoder gbk("GBK");
        // Whether GBK is available depends on how Qt was built, so the row exists only where the
        // encoder does.
        if (gbk.isValid()) {
            const QString gbkText = QStringLiteral("你好，世界");
            QByteArray encoded = gbk.encode(envelope(gbkText));
            QTest::newRow("named GBK")
                << QByteArray("application/json;charset=\"GBK\"") << encoded << gbkText;
        }
        QStringEncoder latin1(QStringConverter::Latin1);
        // In Latin-1 the é is the single byte E9, which is not valid UTF-8 in front of a quote.
        // Ignoring the charset would therefore give a visibly different text.
        QTest::newRow("named ISO-8859-1")
            << QByteArray("application/json; charset=ISO-8859-1")
            << QByteArray(latin1.encode(envelope(QStringLiteral("café")))) << QStringLiteral("café");
    }

    void decoding()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        server->on("GET", "/api/v1/text", FakeReply::raw(body, contentType));
        const auto out = awaitTask(client->get("/api/v1/text"));
        // Puts the client's error text into the report, as a decoding mistake can also show up as
        // an unreadable envelope.
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        QCOMPARE(out.value->toString(), expected);
    }

    void refusedConnectionCannotConnect()
    {
        // Listening on port 0 lets the system pick a free port. Closing the listener again leaves
        // an address where nothing is expected to answer, without hard-coding a number.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        ApiClient::useBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));

        const auto out = awaitTask(client->post("/api/v1/auth/login", {{"username", "a"}}));
        QCOMPARE(apiFailure(out), QString("无法连接服务器"));
        // Timeouts use the same user text, so only the kind tells a refused connection from a
        // passed deadline.
        QCOMPARE(out.apiKind, std::optional<Kind>(Kind::Transport));
    }

    void deadlineCannotConnect_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("no answer at all") << FakeReply::noAnswer();
        // Three seconds is well past the 200 ms limit, so an answer that is merely late must fail
        // like one that does not come at all.
        QTest::newRow("answer after the deadline") << FakeReply::ok().after(3s);
    }

    void deadlineCannotConnect()
    {
        QFETCH(FakeReply, reply);
        ApiClient::requestTimeout = 200ms;
        server->on("GET", "/api/v1/slow", reply);

        QElapsedTimer clock;
        clock.start();
        const auto out = awaitTask(client->get("/api/v1/slow"));
        QCOMPARE(apiFailure(out), QString("无法连接服务器"));
        QCOMPARE(out.apiKind, std::optional<Kind>(Kind::Timeout));
        // The two bounds belong together. At least 150 ms shows that the client did wait, with
        // slack for coarse timers below 200; under 2000 ms shows that it did not stay for the
        // answer due after 3 s.
        QVERIFY(clock.elapsed() >= 150);
        QVERIFY(clock.elapsed() < 2000);
    }

    // The callback depends on the whole message being equal. The third row adds a single full stop
    // and must not set it off, so a search for the text inside the message would be wrong.
    void signedInElsewhere_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("callbacks");
        QTest::newRow("signed in elsewhere") << "账号已在其他设备登录" << 1;
        QTest::newRow("other refusal") << "登录已过期" << 0;
        QTest::newRow("same text with more around it") << "账号已在其他设备登录。" << 0;
    }

    void signedInElsewhere()
    {
        QFETCH(QString, message);
        QFETCH(int, callbacks);
        // All rows use 401 both as code and as status, so the message is the only thing that can
        // make the difference.
        server->on("GET", "/api/v1/me", FakeReply::fail(401, message).withStatus(401));
        int calls = 0;
        client->onSignedInElsewhere = [&calls] { ++calls; };

        const auto out = awaitTask(client->get("/api/v1/me"));
        QCOMPARE(apiFailure(out), QString(message));
        // The callback comes on top of the error, not in its place: the caller gets the refusal in
        // either case, and the callback runs exactly once.
        QCOMPARE(calls, callbacks);
    }

    // The refusal belongs to the token the request was sent with. If another user has signed in
    // meanwhile, reporting it would sign out the wrong one, so the caller gets the error and the
    // callback stays silent.
    void signedInElsewhereAfterTokenChanged()
    {
        // The 50 ms delay lets the token change below happen before the answer comes in.
        server->on("GET", "/api/v1/me", FakeReply::fail(1, QString("账号已在其他设备登录")).after(std::chrono::milliseconds(50)));
        int calls = 0;
        client->onSignedInElsewhere = [&calls] { ++calls; };
        client->token = QString("first-user");
        auto task = client->get("/api/v1/me");
        client->token = QString("second-user");
        const auto out = awaitTask(std::move(task));
        QCOMPARE(apiFailure(out), QString("账号已在其他设备登录"));
        QCOMPARE(calls, 0);
    }

    // The callback is optional. With none set, the refusal has to reach the caller as an ordinary
    // error.
    void signedInElsewhereWithoutCallback()
    {
        server->on("GET", "/api/v1/me", FakeReply::fail(401, QString("账号已在其他设备登录")));
        const auto out = awaitTask(client->get("/api/v1/me"));
        QCOMPARE(apiFailure(out), QString("账号已在其他设备登录"));
    }

    void useBaseUrl_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored"); // empty: refused
        // Outer blanks go first, then all trailing slashes, while slashes inside the path stay.
        // Trailing ones would double up with the leading slash of the request paths.
        QTest::newRow("blanks and three slashes") << "  http://10.0.0.2:8080/im///  "
                                                  << "http://10.0.0.2:8080/im";
        QTest::newRow("plain") << "https://chat.example.org"
                               << "https://chat.example.org";
        QTest::newRow("blanks only") << "   "
                                     << "";
        // Not blank as written, but nothing is left after trimming and cutting slashes, so the
        // emptiness check has to come after the clean-up.
        QTest::newRow("slashes only") << " /// "
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void useBaseUrl()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        // Stores a known address first, so that the catch branch can show that a refused value
        // leaves the old one in place.
        ApiClient::useBaseUrl("http://before.example");
        try {
            ApiClient::useBaseUrl(value);
            // Reached when no exception was thrown, which is wrong for the rows whose stored
            // column is empty.
            QVERIFY2(!stored.isEmpty(), "expected a refusal");
            QCOMPARE(ApiClient::baseUrl(), stored);
        } catch (const ApiException &e) {
            QVERIFY2(stored.isEmpty(), qPrintable(e.message));
            QCOMPARE(e.message, QString("服务端地址不能为空"));
            QCOMPARE(ApiClient::baseUrl(), QString("http://before.example"));
        }
    }

    // The two answers are independent: "/static/b.png" is completed with the base address and yet
    // does not count as remote, while only "/uploads" paths and web addresses do.
    void media_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("url"); // "BASE" stands for the base address
        QTest::addColumn<bool>("remote");
        QTest::newRow("uploads") << "/uploads/a.png"
                                 << "BASE/uploads/a.png" << true;
        QTest::newRow("other absolute path") << "/static/b.png"
                                             << "BASE/static/b.png" << false;
        QTest::newRow("http") << "http://cdn.example/x.png"
                              << "http://cdn.example/x.png" << true;
        QTest::newRow("https") << "https://cdn.example/x.png"
                               << "https://cdn.example/x.png" << true;
        QTest::newRow("windows path") << "C:\\Users\\me\\a.png"
                                      << "C:\\Users\\me\\a.png" << false;
        QTest::newRow("relative") << "pics/a.png"
                                  << "pics/a.png" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }

    void media()
    {
        QFETCH(QString, value);
        QFETCH(QString, url);
        QFETCH(bool, remote);
        // The trailing slash is dropped on storing, which is why BASE below is replaced by the
        // address without one; otherwise the result would hold "base//uploads".
        ApiClient::useBaseUrl("http://h.example:9/base/");
        url.replace("BASE", "http://h.example:9/base");
        QCOMPARE(ApiClient::mediaUrl(value), url);
        QCOMPARE(ApiClient::isRemoteMedia(value), remote);
    }

    // The last path segment is split at its last dot. The stem loses characters such as blanks,
    // dots and Chinese letters, and the extension is lower-cased. "C:\Users\me\Pictures\Beach
    // Day.PNG" gives "Beach Day" and "PNG", then "BeachDay.png". An unusable extension becomes
    // bin, or jpg for pictures.
    void uploadName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("imagesOnly");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("windows path, picture")
            << "C:\\Users\\me\\Pictures\\Beach Day.PNG" << true << "BeachDay.png";
        // No character of the stem survives the cleaning, so "file" takes its place.
        QTest::newRow("chinese name, file") << "季度报告.pdf" << false << "file.pdf";
        QTest::newRow("no dot, file") << "README" << false << "README.bin";
        QTest::newRow("no dot, picture") << "README" << true << "README.jpg";
        QTest::newRow("pdf on picture path") << "scan.pdf" << true << "scan.jpg";
        // Split at the last dot, "a.tar.gz" has the stem "a.tar", which loses its dot, and the
        // extension "gz", which is no picture type and becomes jpg.
        QTest::newRow("double extension, picture") << "a.tar.gz" << true << "atar.jpg";
        QTest::newRow("double extension, file") << "a.tar.gz" << false << "atar.gz";
        // A dot in first place does not begin an extension; it is dropped from the stem and bin is
        // added.
        QTest::newRow("leading only dot") << ".profile" << false << "profile.bin";
        QTest::newRow("trailing dot") << "photo." << true << "photo.jpg";
        QTest::newRow("blanks around, unix path")
            << "  /home/me/My-Photo_1.JPEG  " << true << "My-Photo_1.jpeg";
        // 16 characters is the longest extension kept, as the next row shows; at 17 it is
        // replaced, not shortened.
        QTest::newRow("extension of 17 characters") << "x.abcdefghijklmnopq" << false << "x.bin";
        QTest::newRow("extension of 16 characters") << "x.abcdefghijklmnop" << false << "x.abcdefghijklmnop";
        QTest::newRow("extension with a symbol") << "x.p-g" << false << "x.bin";
        QTest::newRow("heic picture") << "IMG 0001.HEIC" << true << "IMG0001.heic";
        // Nothing follows the slash, so the whole text serves as the name, as in fileName_data,
        // and loses the slash in cleaning.
        QTest::newRow("ends with slash") << "folder/" << false << "folder.bin";
        QTest::newRow("empty") << "" << true << "file.jpg";
    }

    void uploadName()
    {
        QFETCH(QString, name);
        QFETCH(bool, imagesOnly);
        QFETCH(QString, cleaned);
        QCOMPARE(ApiClient::_uploadName(name, imagesOnly), cleaned);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows") << "C:\\a\\b\\c.txt"
                                 << "c.txt";
        QTest::newRow("unix") << "/tmp/x/y.png"
                              << "y.png";
        QTest::newRow("bare") << "y.png"
                              << "y.png";
        // There is no last segment to take, so the path comes back whole rather than as an empty
        // name.
        QTest::newRow("ends with slash") << "/tmp/x/"
                                         << "/tmp/x/";
    }

    void fileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(ApiClient::_fileName(path), name);
    }

    // Follows the direct road from end to end: the signing request, the PUT and the result put
    // together from the signature. The multipart endpoint must stay unused.
    void signedPut()
    {
        const QByteArray bytes = "\x89PNG raw bytes";
        // Carries one of each header case: a Host to be ignored, a text to be passed on, a null to
        // be dropped and a number to be sent as text.
        const QJsonObject signature{
            {"mode", "put"},
            {"upload_url", server->baseUrl() + "/signed/put?sig=abc"},
            {"url", "https://cdn.example/u/1.png"},
            {"headers",
                QJsonObject{{"HOST", "storage.example"}, {"x-amz-acl", "public-read"},
                    {"X-Dropped", QJsonValue::Null}, {"X-Count", 5}}},
            {"content_type", "image/png"},
            {"file_name", "stored.png"},
            {"file_size", 99.7},
        };
        server->on("POST", kSign, FakeReply::ok(signature));
        server->on("PUT", "/signed/put", FakeReply::raw({}, {}, 201));
        client->token = "tok";

        const auto out = awaitTask(client->upload(kImage, "C:\\Users\\me\\Beach Day.PNG", bytes));
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        // The signature's own name and size are returned in place of the upload's; 99.7 is cut to
        // 99, not rounded to 100.
        QCOMPARE(*out.value,
            (QJsonObject{
                {"url", "https://cdn.example/u/1.png"}, {"file_name", "stored.png"}, {"file_size", 99}}));

        const auto sign = server->last("POST", kSign);
        QVERIFY(sign);
        // Signing is asked for with the cleaned name and the true length, 14 bytes here, and not
        // with the path the caller gave.
        QCOMPARE(sign->jsonObject(),
            (QJsonObject{{"file_name", "BeachDay.png"}, {"file_size", bytes.size()}, {"images_only", true}}));
        QCOMPARE(sign->header("Authorization"), QByteArray("Bearer tok"));

        const auto put = server->last("PUT", "/signed/put");
        QVERIFY(put);
        QCOMPARE(put->query, QString("sig=abc"));
        QCOMPARE(put->body, bytes);
        // The signed address may belong to another host, so the bearer token must not travel with
        // the file, although the signing request carried it.
        QVERIFY(!put->hasHeader("Authorization"));
        // The signed headers name no content type here, so the signature's content_type field
        // supplies it.
        QCOMPARE(put->header("Content-Type"), QByteArray("image/png"));
        QCOMPARE(put->header("x-amz-acl"), QByteArray("public-read"));
        QCOMPARE(put->header("X-Count"), QByteArray("5"));
        QVERIFY(!put->hasHeader("X-Dropped"));
        // The HOST entry was left out whatever its capitals: the header names the address the
        // connection really goes to.
        QCOMPARE(put->header("Host"), QStringLiteral("127.0.0.1:%1").arg(server->port()).toUtf8());
        QCOMPARE(server->count("POST", kImage), 0);
    }

    // The signed headers' own content type wins, and a missing stored name and size come from the
    // upload itself.
    void signedPutKeepsSignedContentType()
    {
        // Here file_size is text and file_name is missing, so neither can be used; the result
        // falls back to the cleaned "notesv2.txt" and to 5, the length of "hello".
        server->on("POST", kSign,
            FakeReply::ok(QJsonObject{{"mode", "put"}, {"upload_url", server->baseUrl() + "/signed/put"},
                {"url", "/uploads/f.bin"}, {"headers", QJsonObject{{"Content-Type", "application/x-signed"}}},
                {"content_type", "text/plain"}, {"file_size", "12"}}));
        server->on("PUT", "/signed/put", FakeReply::raw({}, {}, 200));

        const auto out = awaitTask(client->upload(kFile, "/x/notes v2.TXT", "hello"));
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        QCOMPARE(*out.value,
            (QJsonObject{{"url", "/uploads/f.bin"}, {"file_name", "notesv2.txt"}, {"file_size", 5}}));
        QCOMPARE(
            server->last("PUT", "/signed/put")->header("Content-Type"), QByteArray("application/x-signed"));
        QCOMPARE(server->last("POST", kSign)->jsonObject().value("images_only"), QJsonValue(false));
    }

    void signedPutFailures_data()
    {
        QTest::addColumn<QJsonObject>("signature");
        QTest::addColumn<FakeReply>("putReply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Kind>("kind");
        // A mere placeholder: Qt Test runs the _data slot before init, when there is no server
        // address yet, and signedPutFailures fills in the real one.
        const QString putUrl = "PUTURL";
        // Without url the client would not know where the stored file can be fetched, so the
        // signature is useless even though the PUT itself would work.
        QTest::newRow("upload_url without url") << QJsonObject{{"mode", "put"}, {"upload_url", putUrl}}
                                                << FakeReply::raw({}, {}, 200) << "上传失败" << Kind::Malformed;
        QTest::newRow("url not text") << QJsonObject{{"mode", "put"}, {"upload_url", putUrl}, {"url", 5}}
                                      << FakeReply::raw({}, {}, 200) << "上传失败" << Kind::Malformed;
        QTest::newRow("PUT answers 403")
            << QJsonObject{{"mode", "put"}, {"upload_url", putUrl}, {"url", "https://cdn/x"}}
            << FakeReply::raw("<Error>AccessDenied</Error>", "application/xml", 403) << "上传失败"
            << Kind::Refused;
        // Outside the 2xx range a status counts as a refusal, including one that HTTP does not
        // treat as an error.
        QTest::newRow("PUT answers 304")
            << QJsonObject{{"mode", "put"}, {"upload_url", putUrl}, {"url", "https://cdn/x"}}
            << FakeReply::raw({}, {}, 304) << "上传失败" << Kind::Refused;
        // The kind is Timeout, but the text is the one for failed uploads; a plain request that
        // times out uses the connection text instead.
        QTest::newRow("PUT never answers")
            << QJsonObject{{"mode", "put"}, {"upload_url", putUrl}, {"url", "https://cdn/x"}}
            << FakeReply::noAnswer() << "上传失败" << Kind::Timeout;
    }

    // A failed direct upload is final: the file is not sent again as multipart.
    void signedPutFailures()
    {
        QFETCH(QJsonObject, signature);
        QFETCH(FakeReply, putReply);
        QFETCH(QString, error);
        QFETCH(Kind, kind);
        ApiClient::uploadTimeout = 300ms;
        signature["upload_url"] = server->baseUrl() + "/signed/put";
        server->on("POST", kSign, FakeReply::ok(signature));
        server->on("PUT", "/signed/put", putReply);
        // The multipart road would succeed if it were taken, so a wrongful second attempt shows
        // both as a success and in the count.
        server->on("POST", kImage, FakeReply::ok(QJsonObject{{"url", "/uploads/m.jpg"}}));

        const auto out = awaitTask(client->upload(kImage, "a.jpg", "bytes"));
        QCOMPARE(apiFailure(out), QString(error));
        QCOMPARE(out.apiKind, std::optional<Kind>(kind));
        QCOMPARE(server->count("POST", kImage), 0);
    }

    // A signed address of any other kind than a web address fails the upload without sending
    // anything, without the multipart road, and without touching a local file.
    void signedUploadToALocalAddress_data()
    {
        QTest::addColumn<QString>("address"); // DIR stands for a temporary folder
        // QNetworkAccessManager also serves file, qrc and data addresses, and a PUT to a file
        // address writes to the disk. The client therefore has to check the address before handing
        // it over.
        QTest::newRow("file URI") << "file://DIR/written.png";
        QTest::newRow("file URI in capitals") << "FILE://DIR/written.png";
        QTest::newRow("file scheme without slashes") << "file:DIR/written.png";
        QTest::newRow("resource") << "qrc:/written.png";
        QTest::newRow("data") << "data:text/plain,abc";
        QTest::newRow("another protocol") << "ftp://127.0.0.1/written.png";
        QTest::newRow("bare path") << "DIR/written.png";
        // The scheme alone would pass; it is the empty host that makes this address unusable.
        QTest::newRow("web scheme without host") << "http:///DIR/written.png";
    }

    void signedUploadToALocalAddress()
    {
        QFETCH(QString, address);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        address.replace("DIR", dir.path());
        server->on("POST", kSign,
            FakeReply::ok(QJsonObject{{"mode", "put"}, {"upload_url", address}, {"url", "https://cdn/x.png"}}));
        server->on("POST", kImage, FakeReply::ok(QJsonObject{{"url", "/uploads/m.jpg"}}));

        const auto out = awaitTask(client->upload(kImage, "a.png", "picture bytes"));
        QCOMPARE(apiFailure(out), QString("上传失败"));
        QCOMPARE(out.apiKind, std::optional<Kind>(Kind::Malformed));
        QCOMPARE(server->count("POST", kImage), 0);
        QVERIFY(!QFile::exists(dir.filePath("written.png")));
        // Looks at the whole folder as well, so that a file written under another name would not
        // go unnoticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // A redirect is followed only within the origin the request went to, so neither the bearer token
    // nor the signed headers reach a host the server names.
    void redirects_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("error");
        QTest::newRow("request") << "request"
                                 << "无法连接服务器";
        QTest::newRow("signed upload") << "signed"
                                       << "上传失败";
        QTest::newRow("multipart upload") << "multipart"
                                          << "上传失败";
    }

    void redirects()
    {
        QFETCH(QString, road);
        QFETCH(QString, error);
        // Same host but a different port, which is enough to make it another origin.
        FakeServer other;
        QVERIFY(other.isListening());
        // Answers anything with a success, so a redirect that was followed would turn the expected
        // error into a result.
        other.setDefaultHandler([](const FakeRequest &) { return FakeReply::ok(QJsonObject{{"url", "/x"}}); });
        // 307 keeps the method and the body, so a followed redirect would repeat the whole request.
        const auto away = [&other](const QString &path) {
            return FakeReply::raw({}, {}, 307).withHeader("Location", (other.baseUrl() + path).toUtf8());
        };
        client->token = "secret-token";
        // Gives no signature, which puts an upload on the multipart road; the signed branch
        // scripts this address again with one.
        server->on("POST", kSign, FakeReply::ok());

        testing::Outcome<QJsonObject> upload;
        testing::Outcome<QJsonValue> request;
        if (road == "request") {
            server->on("GET", "/api/v1/me", away("/api/v1/me"));
            request = awaitTask(client->get("/api/v1/me"));
        } else if (road == "signed") {
            // The signed address lies on the first server and is good in itself; only its answer
            // points away, so the redirect check is what fails the upload.
            server->on("POST", kSign,
                FakeReply::ok(QJsonObject{{"mode", "put"}, {"upload_url", server->baseUrl() + "/put"},
                    {"url", "https://cdn/x"}, {"headers", QJsonObject{{"x-signature", "s3cr3t"}}}}));
            server->on("PUT", "/put", away("/put"));
            upload = awaitTask(client->upload(kFile, "a.txt", "bytes"));
        } else {
            server->on("POST", kFile, away(kFile));
            upload = awaitTask(client->upload(kFile, "a.txt", "bytes"));
        }
        // Only one of the two outcomes was filled in; the other still has its default state and
        // must not be read.
        QCOMPARE(road == "request" ? apiFailure(request) : apiFailure(upload), error);
        // Runs before the count so that, if anything did arrive, the report first says whether a
        // secret went with it.
        for (const FakeRequest &r : other.requests()) {
            QVERIFY(!r.hasHeader("Authorization"));
            QVERIFY(!r.hasHeader("x-signature"));
        }
        QCOMPARE(other.requests().size(), 0);
    }

    // Within the origin a redirect is followed as before, the token going along.
    void redirectOnTheSameOrigin()
    {
        // An absolute address with the same scheme, host and port, which the client has to compare
        // with the origin of the request and let through.
        server->on("GET", "/api/v1/me",
            FakeReply::raw({}, {}, 302).withHeader("Location", (server->baseUrl() + "/api/v1/me2").toUtf8()));
        server->on("GET", "/api/v1/me2", FakeReply::ok(QJsonValue(7)));
        client->token = "tok";
        const auto out = awaitTask(client->get("/api/v1/me"));
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        QCOMPARE(*out.value, QJsonValue(7));
        QCOMPARE(server->last("GET", "/api/v1/me2")->header("Authorization"), QByteArray("Bearer tok"));
    }

    void signedPutSocketError()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString closed = QStringLiteral("http://127.0.0.1:%1/put").arg(probe.serverPort());
        probe.close();
        server->on("POST", kSign,
            FakeReply::ok(QJsonObject{{"mode", "put"}, {"upload_url", closed}, {"url", "https://cdn/x"}}));
        const auto out = awaitTask(client->upload(kFile, "a.txt", "bytes"));
        // A connection that fails during the direct upload keeps the connection text. Only bad
        // signatures, refused answers, redirects and timeouts turn into the upload text.
        QCOMPARE(apiFailure(out), QString("无法连接服务器"));
        QCOMPARE(out.apiKind, std::optional<Kind>(Kind::Transport));
    }

    // None of these answers is a refusal, and none holds a usable signature: the page is no
    // envelope, and the others succeed but lack an object, the mode "put" or an address. Each
    // leads to the multipart road, unlike the rows of signingRefusalIsFinal.
    void multipartFallback_data()
    {
        QTest::addColumn<FakeReply>("signReply");
        QTest::newRow("signing answered by an HTML page")
            << FakeReply::raw("<html>404 Not Found</html>", "text/html", 404);
        QTest::newRow("no signature") << FakeReply::ok();
        QTest::newRow("signature not an object") << FakeReply::ok("none");
        QTest::newRow("signature of another mode")
            << FakeReply::ok(QJsonObject{{"mode", "post"}, {"upload_url", "http://x/"}, {"url", "http://y"}});
        QTest::newRow("put without upload_url")
            << FakeReply::ok(QJsonObject{{"mode", "put"}, {"url", "http://y"}});
        // An empty address counts as a missing one. It must not be taken for a broken signature,
        // which would end the upload.
        QTest::newRow("put with empty upload_url")
            << FakeReply::ok(QJsonObject{{"mode", "put"}, {"upload_url", ""}, {"url", "http://y"}});
    }

    void multipartFallback()
    {
        QFETCH(FakeReply, signReply);
        server->on("POST", kSign, signReply);
        const QJsonObject stored{{"url", "/uploads/2024/BeachDay.png"}, {"file_name", "BeachDay.png"}};
        server->on("POST", kImage, FakeReply::ok(stored));
        client->token = "tok-9";

        // Split after the hex escape, or "\x01b" reads as one character; the length comes from the
        // array, so the copy never runs past the literal.
        static constexpr char kBinary[] = "\x00\x01" "binary\r\n--not-a-boundary\r\n";
        // sizeof counts the literal's closing zero, hence the minus one. A conversion without a
        // length would stop at the leading zero byte and give an empty array.
        const QByteArray bytes(kBinary, sizeof kBinary - 1);
        const auto out = awaitTask(client->upload(kImage, "D:\\pics\\Beach Day.PNG", bytes));
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        QCOMPARE(*out.value, stored);

        const auto request = server->last("POST", kImage);
        QVERIFY(request);
        QCOMPARE(request->header("Authorization"), QByteArray("Bearer tok-9"));
        // Compared by its beginning only, because the boundary that follows is not known to the
        // test.
        QVERIFY(request->header("Content-Type").startsWith("multipart/form-data"));
        QCOMPARE(request->parts.size(), 1);
        const FakePart part = request->parts.first();
        QCOMPARE(part.name, QString("file"));
        QCOMPARE(part.fileName, QString("BeachDay.png"));
        // The part is sent as plain bytes even for a .png name, so the type has to be told from
        // the file name.
        QCOMPARE(part.contentType, QByteArray("application/octet-stream"));
        // The data holds a line break followed by two dashes, so this also shows that the boundary
        // chosen does not cut it short.
        QCOMPARE(part.data, bytes);
    }

    // A readable refusal is the server's decision about this file, so trying the multipart road
    // would only work round it. A signing request that times out ends the upload too, with the
    // connection text.
    void signingRefusalIsFinal_data()
    {
        QTest::addColumn<FakeReply>("signReply");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused in the envelope") << FakeReply::fail(413, QString("文件过大")) << "文件过大";
        QTest::newRow("refused without message") << FakeReply::fail(1, std::nullopt) << "请求失败";
        QTest::newRow("signing never answers") << FakeReply::noAnswer() << "无法连接服务器";
    }

    void signingRefusalIsFinal()
    {
        QFETCH(FakeReply, signReply);
        QFETCH(QString, error);
        ApiClient::requestTimeout = 200ms;
        server->on("POST", kSign, signReply);
        // Would accept the file, so that a wrongful fallback could not pass for a failure.
        server->on("POST", kFile, FakeReply::ok(QJsonObject{{"url", "/uploads/x"}}));

        const auto out = awaitTask(client->upload(kFile, "a.txt", "abc"));
        QCOMPARE(apiFailure(out), QString(error));
        QCOMPARE(server->count("POST", kFile), 0);
    }

    void multipartAnswers_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<std::optional<qint64>>("code");
        const std::optional<qint64> noCode;
        QTest::newRow("data not an object")
            << FakeReply::ok("https://cdn/x") << "上传失败" << Kind::Malformed << noCode;
        QTest::newRow("no data") << FakeReply::ok() << "上传失败" << Kind::Malformed << noCode;
        QTest::newRow("refusal with message") << FakeReply::fail(415, QString("不支持的类型")) << "不支持的类型"
                                              << Kind::Refused << std::optional<qint64>(415);
        // Without a message an upload falls back to its own text, whereas a plain request such as
        // signing uses the general one, as in signingRefusalIsFinal.
        QTest::newRow("refusal without message") << FakeReply::fail(415, std::nullopt) << "上传失败"
                                                 << Kind::Refused << std::optional<qint64>(415);
        // An answer that is no envelope reads the same as for plain requests, and the 502 does not
        // change its kind.
        QTest::newRow("HTML answer") << FakeReply::raw("<html/>", "text/html", 502) << "服务器响应异常"
                                     << Kind::Malformed << noCode;
        // Carries the exact text that sets off the callback for a plain request; on the multipart
        // road it is passed on as an ordinary refusal.
        QTest::newRow("signed in elsewhere") << FakeReply::fail(401, QString("账号已在其他设备登录"))
                                             << "账号已在其他设备登录" << Kind::Refused
                                             << std::optional<qint64>(401);
        QTest::newRow("never answers") << FakeReply::noAnswer() << "上传失败" << Kind::Timeout << noCode;
    }

    void multipartAnswers()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        QFETCH(Kind, kind);
        QFETCH(std::optional<qint64>, code);
        ApiClient::uploadTimeout = 300ms;
        // Signing succeeds without a signature, so the answer under test is the one to the
        // multipart request.
        server->on("POST", kSign, FakeReply::ok());
        server->on("POST", kFile, reply);
        int calls = 0;
        client->onSignedInElsewhere = [&calls] { ++calls; };

        const auto out = awaitTask(client->upload(kFile, "a.txt", "abc"));
        QCOMPARE(apiFailure(out), QString(error));
        QCOMPARE(out.apiKind, std::optional<Kind>(kind));
        QCOMPARE(out.apiCode, code);
        // Holds for all rows, but it is the one with the signed-in-elsewhere text that gives it
        // meaning.
        QCOMPARE(calls, 0);
    }

    void multipartSocketError()
    {
        server->on("POST", kSign, FakeReply::ok());
        // The multipart request reaches a server that goes away without answering.
        server->on("POST", kFile, [this](const FakeRequest &) {
            // Destroying the server here would delete it while its own handler is running. The
            // zero timer puts this off until control is back in the event loop.
            QTimer::singleShot(0, this, [this] { server.reset(); });
            return FakeReply::noAnswer();
        });
        const auto out = awaitTask(client->upload(kFile, "a.txt", "abc"));
        QCOMPARE(apiFailure(out), QString("无法连接服务器"));
    }

    void localFileRules()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("Q3 notes.md");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("from disk");
        // Written data may still sit in QFile's buffer; closing puts it on the disk before the
        // client opens the same path.
        file.close();
        server->on("POST", kSign, FakeReply::ok());
        server->on("POST", kFile, FakeReply::ok(QJsonObject{{"url", "/uploads/n"}}));

        // The file's own content, reached through its path padded with blanks and through a file URI.
        for (const QString &local : {"  " + path + "  ", QUrl::fromLocalFile(path).toString()}) {
            // Called without bytes, upload takes its second argument as a place to read from and
            // not just as a name.
            QVERIFY(awaitTask(client->upload(kFile, local)).succeeded());
            const auto part = server->last("POST", kFile)->part("file");
            QCOMPARE(part->data, QByteArray("from disk"));
            QCOMPARE(part->fileName, QString("Q3notes.md"));
        }

        // Given bytes and a given name win over the file.
        QVERIFY(awaitTask(client->upload(kFile, path, "given bytes", "report.PDF")).succeeded());
        const auto part = server->last("POST", kFile)->part("file");
        QCOMPARE(part->data, QByteArray("given bytes"));
        QCOMPARE(part->fileName, QString("report.pdf"));
        // The size follows the given bytes, 11 for "given bytes", and not the 9 bytes of "from
        // disk" in the file.
        QCOMPARE(server->last("POST", kSign)->jsonObject().value("file_size"), QJsonValue(11));
    }

    // DIR and EMPTY are placeholders that unreadableLocalFile turns into real paths, since the
    // temporary folder exists only while a row runs.
    void unreadableLocalFile_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<bool>("emptyFile");
        QTest::newRow("missing file") << "/no/such/file.png" << false;
        QTest::newRow("empty path") << "" << false;
        QTest::newRow("directory") << "DIR" << false;
        // An empty file can be opened, yet it is refused like one that cannot be read.
        QTest::newRow("empty file") << "EMPTY" << true;
    }

    void unreadableLocalFile()
    {
        QFETCH(QString, local);
        QTemporaryDir dir;
        if (local == "DIR")
            local = dir.path();
        if (local == "EMPTY") {
            local = dir.filePath("empty.png");
            QFile f(local);
            // Opening for writing is enough to create the file with no content; it closes at the
            // end of the block.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const auto out = awaitTask(client->upload(kImage, local));
        QCOMPARE(apiFailure(out), QString("无法读取文件"));
        QCOMPARE(out.apiKind, std::optional<Kind>(Kind::Local));
        // The file is looked at before anything is sent, so not even a signing request goes out.
        QCOMPARE(server->requests().size(), 0);
    }

    // A file sent from its path goes out as it is read: the bytes arrive whole while the client's
    // memory does not grow by the file's size, on both roads.
    void largeFileIsStreamed_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("signed PUT") << "put";
        QTest::newRow("multipart") << "multipart";
    }

    void largeFileIsStreamed()
    {
        QFETCH(QString, mode);
        // One chunk is 1 MiB, or 1,048,576 bytes, and 64 of them make the file 64 MiB. The test
        // itself holds a single chunk at a time, so writing the file does not raise the memory
        // much.
        constexpr qint64 kChunk = 1 << 20;
        constexpr qint64 kSize = 64 * kChunk;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("big.bin");
        QCryptographicHash sha(QCryptographicHash::Sha256);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The fixed seed gives the same content on each run, so a failure can be repeated.
            QRandomGenerator random(19);
            QByteArray chunk(kChunk, Qt::Uninitialized);
            for (qint64 written = 0; written < kSize; written += kChunk) {
                // fillRange counts 32-bit words, not bytes: 1,048,576 / 4 = 262,144 words fill the
                // chunk exactly.
                random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), kChunk / 4);
                sha.addData(chunk);
                QCOMPARE(file.write(chunk), kChunk);
            }
        }

        QProcess sink;
        // Passes the helper's errors on to the test output while its standard output stays
        // separate, as the port is read from there.
        sink.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sink.start(QCoreApplication::applicationFilePath(), {"--upload-sink", mode});
        // The port line appears once the helper is listening, so waiting for it also makes sure
        // that the client does not connect too early.
        QVERIFY(sink.waitForReadyRead(10000));
        const QByteArray port = sink.readLine().trimmed();
        ApiClient::useBaseUrl("http://127.0.0.1:" + QString::fromLatin1(port));
        // Ends the helper on every way out, including a check that fails and returns early.
        // Declared after sink, the guard runs before the QProcess is destroyed.
        const auto stop = qScopeGuard([&sink] {
            sink.kill();
            sink.waitForFinished();
        });

        // Reset directly before the first reading, so that "before" is close to the present size
        // and what follows is the upload's own growth.
        const bool measured = resetPeakMemory();
        const std::optional<qint64> before = peakMemoryKib();
        // A plain event loop: the test helpers' waits pause between their turns, which would hold
        // the transfer back to a trickle.
        const auto upload = testing::startTask(client->upload(kFile, path));
        QEventLoop loop;
        QTimer poll;
        // Looks every 20 ms whether the task has finished. The loop runs undisturbed between the
        // looks, so the transfer can move at full speed.
        poll.callOnTimeout(&loop, [&] {
            if (upload->finished)
                loop.quit();
        });
        poll.start(20);
        // A second way out, so that a hanging upload cannot block the run; the outcome is then
        // unfinished and the check on success fails.
        QTimer::singleShot(60s, &loop, &QEventLoop::quit);
        loop.exec();
        const testing::Outcome<QJsonObject> out = *upload;
        // Read before the next request and the checks, so that they add nothing to the measured
        // growth.
        const std::optional<qint64> after = peakMemoryKib();
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));

        // The base address still names the helper process, so this asks it what it received and
        // not the server made in init.
        const auto received = awaitTask(client->get("/api/v1/received"));
        QVERIFY2(received.succeeded(), qPrintable(received.errorText()));
        QCOMPARE(received.value->toObject().value("size"), QJsonValue(kSize));
        // The size alone would not show swapped or repeated chunks; the hash does.
        QCOMPARE(received.value->toObject().value("sha256").toString(), QString::fromLatin1(sha.result().toHex()));

        // The sanitizer keeps freed memory in quarantine, so every chunk read stays counted there.
        if (kUnderAddressSanitizer || !measured || !before || !after)
            QSKIP("the peak memory of this process cannot be measured here");
        // The limit is a quarter of the file: 65,536 KiB / 4 = 16,384 KiB. Loading the file whole
        // would grow the peak by about four times that, while buffers stay well below it.
        const qint64 grownKib = *after - *before;
        qInfo("peak memory grew by %lld KiB while sending %lld KiB", grownKib, kSize / 1024);
        QVERIFY2(grownKib < kSize / 1024 / 4, qPrintable(QString::number(grownKib)));
    }

    // The file is opened again to be sent; one that went away or changed its size while the upload
    // was being signed is not sent.
    void fileChangedWhileSigning_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("change");
        for (const char *mode : {"put", "multipart"}) {
            QTest::addRow("%s, removed", mode) << mode << "remove";
            QTest::addRow("%s, grown", mode) << mode << "grow";
        }
    }

    void fileChangedWhileSigning()
    {
        QFETCH(QString, mode);
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.txt");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("first version");
        }
        const QJsonObject signature{{"mode", "put"}, {"upload_url", server->baseUrl() + "/put"}, {"url", "/uploads/a"}};
        // The signing request falls between the client's first look at the file and its opening it
        // to send, so a change made in this handler lands exactly in that gap.
        server->on("POST", kSign, [&](const FakeRequest &) {
            QFile file(path);
            // Either the file is gone or it grows by 9 bytes, from 13 to 22, so the length told to
            // the signer no longer holds.
            if (change == "remove")
                file.remove();
            else if (file.open(QIODevice::Append))
                file.write(" and more");
            // The answer picks the road: a signature leads to the PUT, an empty success to
            // multipart. The check must hold on both.
            return mode == "put" ? FakeReply::ok(signature) : FakeReply::ok();
        });
        server->on("PUT", "/put", FakeReply::raw({}, {}, 200));
        server->on("POST", kFile, FakeReply::ok(QJsonObject{{"url", "/uploads/a"}}));

        const auto out = awaitTask(client->upload(kFile, path));
        QCOMPARE(apiFailure(out), QString("无法读取文件"));
        QCOMPARE(out.apiKind, std::optional<Kind>(Kind::Local));
        // Leaves time for a request sent by mistake to arrive before the counts are read.
        QTest::qWait(50);
        QCOMPARE(server->count("PUT", "/put") + server->count("POST", kFile), 0);
    }

    // Requests still waiting when their client goes: each fails there and then, so nothing waits on
    // for good. More requests than the access manager opens
    // connections to one host, so that some are still queued inside it.
    // A connection that ends after the server took a request and before the answer begins fails the
    // request with the connection's text, and the request reaches the server once: the access manager
    // would otherwise send it again by itself, on a fresh connection as on a reused one.
    void brokenConnectionSendsOnce_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<FakeCut>("cut");
        QTest::addColumn<bool>("reused");
        // The cuts differ in how far the answer got: nothing at all, a status line only, or a
        // connection reset. Retries can depend on that, so each is tried on every road.
        const QList<QPair<const char *, FakeCut>> cuts{{"closed before any byte", FakeCut::beforeAnyByte},
            {"closed after the status line", FakeCut::afterStatusLine}, {"reset", FakeCut::reset}};
        // Eight roads, three cuts and two connection states make 48 rows. File uploads are listed
        // apart from uploads of given bytes, since their bodies reach the network in different
        // ways.
        for (const char *road : {"GET", "DELETE", "POST", "PUT", "signed PUT", "signed PUT of a file",
                 "multipart", "multipart of a file"}) {
            for (const auto &[cutName, cut] : cuts) {
                for (const bool reused : {false, true})
                    QTest::addRow("%s, %s, %s connection", road, cutName, reused ? "reused" : "fresh")
                        << QString(road) << cut << reused;
            }
        }
    }

    void brokenConnectionSendsOnce()
    {
        QFETCH(QString, road);
        QFETCH(FakeCut, cut);
        QFETCH(bool, reused);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString local = dir.filePath("notes.txt");
        {
            QFile file(local);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("from disk");
        }
        // With keepAlive off, the signing or warm-up request does not leave a connection to reuse,
        // so the cut request is the first on its own.
        server->keepAlive = reused;
        const bool upload = road.startsWith("signed") || road.startsWith("multipart");
        const bool fromFile = road.endsWith("of a file");
        // For the four plain roads the road's name is the method itself; the upload roads replace
        // it along with the path.
        QString method = road;
        QString path = "/api/v1/thing";
        if (road.startsWith("signed")) {
            server->on("POST", kSign,
                FakeReply::ok(QJsonObject{{"mode", "put"}, {"upload_url", server->baseUrl() + "/put"},
                    {"url", "/uploads/x"}}));
            method = "PUT";
            path = "/put";
        } else if (upload) {
            server->on("POST", kSign, FakeReply::ok());
            method = "POST";
            path = kFile;
        }
        // Only the request under test is cut off; signing and warm-up get proper answers.
        server->on(method, path, FakeReply::cutOff(cut));
        // An upload's signing request has used the connection already; a plain request gets one before.
        server->on("GET", "/api/v1/warm", FakeReply::ok());
        if (!upload)
            QVERIFY(awaitTask(client->get("/api/v1/warm")).succeeded());

        QString failure;
        std::optional<Kind> kind;
        if (upload) {
            const auto out = fromFile ? awaitTask(client->upload(kFile, local))
                                      : awaitTask(client->upload(kFile, "a.txt", "bytes"));
            failure = apiFailure(out);
            kind = out.apiKind;
        } else {
            const QJsonObject body{{"amount", 50}};
            const auto out = method == "GET" ? awaitTask(client->get(path))
                : method == "DELETE"         ? awaitTask(client->del(path))
                : method == "POST"           ? awaitTask(client->post(path, body))
                                             : awaitTask(client->put(path, body));
            failure = apiFailure(out);
            kind = out.apiKind;
        }
        QCOMPARE(failure, QString("无法连接服务器"));
        // Transport for uploads too: a cut is a failed connection, not a refusal, whichever of the
        // steps it strikes.
        QCOMPARE(kind, std::optional<Kind>(Kind::Transport));
        // Anything sent again would arrive within the same turn as the failure or just after it.
        QTest::qWait(50);
        QCOMPARE(server->count(method, path), 1);
        // Proves that the row tested what it claims: on a reused connection the cut request is the
        // second, after signing or warm-up, and on a fresh one the first.
        QCOMPARE(server->last(method, path)->onConnection, reused ? 2 : 1);
    }

    // The bodies that cannot be sent twice still go out whole, and GET and DELETE still arrive as what
    // they are.
    void requestsArriveAsSent_data()
    {
        QTest::addColumn<QString>("method");
        for (const char *m : {"GET", "DELETE", "POST", "PUT"})
            QTest::newRow(m) << QString(m);
    }

    void requestsArriveAsSent()
    {
        QFETCH(QString, method);
        server->on(method, "/api/v1/thing", FakeReply::ok(QJsonValue(3)));
        // The Chinese text takes several bytes per character, so a length counted in characters
        // would cut the body short.
        const QJsonObject body{{"amount", 50}, {"note", "充值"}};
        const auto out = method == "GET" ? awaitTask(client->get("/api/v1/thing"))
            : method == "DELETE"         ? awaitTask(client->del("/api/v1/thing"))
            : method == "POST"           ? awaitTask(client->post("/api/v1/thing", body))
                                         : awaitTask(client->put("/api/v1/thing", body));
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        QCOMPARE(*out.value, QJsonValue(3));
        const auto request = server->last(method, "/api/v1/thing");
        QVERIFY(request);
        const bool hasBody = method == "POST" || method == "PUT";
        // Checked in both directions: POST and PUT must bring their body, GET and DELETE must
        // bring none.
        QCOMPARE(request->body.isEmpty(), !hasBody);
        if (hasBody)
            QCOMPARE(request->json, QJsonValue(body));
    }

    void requestsInFlightEndWithTheClient_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("sharedNetwork");
        // With a shared manager the network object outlives the client, so the requests do not end
        // just because the manager is destroyed. The client has to end them itself.
        for (const bool shared : {false, true}) {
            const char *owner = shared ? "shared manager" : "own manager";
            QTest::addRow("GET, %s", owner) << "get" << shared;
            QTest::addRow("upload while signing, %s", owner) << "sign" << shared;
            QTest::addRow("signed PUT, %s", owner) << "put" << shared;
            QTest::addRow("multipart, %s", owner) << "multipart" << shared;
        }
    }

    void requestsInFlightEndWithTheClient()
    {
        QFETCH(QString, kind);
        QFETCH(bool, sharedNetwork);
        QNetworkAccessManager network;
        // Replaces the client from init, which has sent nothing yet. The manager is a local of
        // this function and is still alive when the client goes.
        if (sharedNetwork)
            client = std::make_unique<ApiClient>(&network);
        server->on("GET", "/api/v1/slow", FakeReply::noAnswer());
        if (kind == "sign")
            server->on("POST", kSign, FakeReply::noAnswer());
        if (kind == "put") {
            server->on("POST", kSign,
                FakeReply::ok(QJsonObject{{"mode", "put"}, {"upload_url", server->baseUrl() + "/put"},
                    {"url", "https://cdn/x"}}));
            server->on("PUT", "/put", FakeReply::noAnswer());
        }
        if (kind == "multipart") {
            // A page in place of an envelope sends the upload on to the multipart request, which
            // is then the one left open.
            server->on("POST", kSign, FakeReply::raw("<html></html>", "text/html", 404));
            server->on("POST", kFile, FakeReply::noAnswer());
        }

        // Qt opens at most six HTTP/1.1 connections to one host, so of eight requests six reach
        // the server and two stay queued. Both sorts have to be ended.
        constexpr int kRequests = 8;
        // startTask hands out an outcome that is filled in later and shared with the running task,
        // so it can still be read after the client is gone.
        QList<std::shared_ptr<const testing::Outcome<QJsonValue>>> plain;
        QList<std::shared_ptr<const testing::Outcome<QJsonObject>>> uploads;
        for (int i = 0; i < kRequests; ++i) {
            if (kind == "get")
                plain.append(testing::startTask(client->get("/api/v1/slow")));
            else
                uploads.append(testing::startTask(client->upload(kFile, "a.txt", "bytes")));
        }
        // Every connection the manager opens holds a request; the rest wait inside the manager.
        QTRY_COMPARE(server->heldCount(), 6);

        client.reset();
        // Collected without returning to the event loop, so the requests must have failed during
        // the reset itself. One that is still open goes in as nullopt and breaks the comparison.
        QList<std::optional<Kind>> ended;
        for (const auto &out : plain)
            ended.append(out->finished ? out->apiKind : std::nullopt);
        for (const auto &out : uploads)
            ended.append(out->finished ? out->apiKind : std::nullopt);
        QCOMPARE(ended, QList<std::optional<Kind>>(kRequests, Kind::Transport));
        // Whatever the access manager still does with the aborted transfers reaches no coroutine.
        QTest::qWait(100);
    }

    // After shutDown the client object still exists and can be called, but each call fails as
    // Local before anything reaches the network.
    void nothingIsSentAfterShutDown()
    {
        server->on("GET", "/api/v1/me", FakeReply::ok(1));
        client->shutDown();
        const auto get = awaitTask(client->get("/api/v1/me"));
        QCOMPARE(get.apiKind, std::optional<Kind>(Kind::Local));
        // A route is ready, so the empty log below is the client's doing and not due to a missing
        // answer.
        server->on("POST", kSign, FakeReply::ok());
        const auto upload = awaitTask(client->upload(kFile, "a.txt", "bytes"));
        QCOMPARE(upload.apiKind, std::optional<Kind>(Kind::Local));
        // A request that slipped out would need a moment to arrive, hence the pause before the log
        // is read.
        QTest::qWait(50);
        QCOMPARE(server->requests().size(), 0);
    }

    void fireAndForgetReportsEscapingFailure()
    {
        server->on("GET", "/api/v1/ping", FakeReply::fail(1, QString("坏了")));
        // Set up before the task starts. Qt Test fails the test if the warning is not written, so
        // this line is the actual check.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unawaited task ping failed: 坏了"));
        fireAndForget(client->get("/api/v1/ping"), "ping");
        // Shows that the request was sent, but the server counts it before the client has its
        // answer, so one more wait is needed.
        QTRY_COMPARE(server->count("GET", "/api/v1/ping"), 1);
        // Let the answer arrive and the warning be written.
        QTest::qWait(200);
    }

    // The coroutine throws before it suspends, so the warning is written while fireAndForget runs
    // and no wait is needed. The text comes from a std::runtime_error, which shows that not only
    // ApiException is reported.
    void fireAndForgetReportsOtherExceptions()
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unawaited task boot failed: broken store"));
        fireAndForget(failingStep(), "boot");
    }
};

// Written out in place of a Qt Test main macro, because the executable has a second role as the
// helper process of largeFileIsStreamed.
int main(int argc, char *argv[])
{
    // Created ahead of both roles: the helper's event loop needs an application object, and so do
    // the timers and sockets of the tests.
    QCoreApplication app(argc, argv);
    // Decided before qExec, which would read the arguments as its own options. The three are the
    // program's name, the flag and the mode, "put" or "multipart".
    if (argc == 3 && qstrcmp(argv[1], "--upload-sink") == 0)
        return runUploadSink(QString::fromLatin1(argv[2]));
    TstApiClient test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_api_client.moc"
