/*
 * Drives a FakeBackend over real HTTP and WebSocket connections to a FakeServer and checks the
 * replies, refusal texts and pushed frames. init() builds a new server and backend for every test
 * row, so no users, tokens or messages carry over. Tests seed data directly in the backend, then
 * act as a Person whose REST client and sockets share the token from signedIn(). ok() unwraps a
 * reply that should succeed, while an expected refusal is read from awaitTask(...).errorText().
 * Frames arrive through the event loop, so a test waits for their count with QTRY_COMPARE before
 * it reads their contents.
 */
#include "mobile/core/api/api_client.h"
#include "mobile/models/clock.h"
#include "mobile/core/api/api_path.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QWebSocket>
#include <QtTest>
#include <memory>

using testing::awaitTask;
using namespace Qt::StringLiterals;

namespace {

// One signed-in person: a REST client with the token and any number of sockets, each with its frames.
struct Person {
    // The backend's user id, not the username; connectSocket() looks up the user's live sockets by
    // it.
    QString id;
    // Held by pointer, so the client keeps its address when the Person is returned or moved.
    std::unique_ptr<ApiClient> api = std::make_unique<ApiClient>();
    // Runs parallel to frames: sockets[i] records into frames[i]. connectSocket() appends to both
    // together, and that pairing must hold for framesOf() to mean anything.
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    // Shared with the receiving lambda of each socket, so a list stays valid however the Person is
    // moved or destroyed.
    std::vector<std::shared_ptr<QList<QJsonObject>>> frames;

    // Filters one socket's log by frame type and keeps arrival order, so at(0) is the earliest of
    // that type. The default looks at the first device; an index with no connected socket makes
    // at() throw.
    QList<QJsonObject> framesOf(const QString &type, size_t socket = 0) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &f : *frames.at(socket)) {
            if (f.value("type").toString() == type)
                out.append(f);
        }
        return out;
    }
};

// Accepts 24 lowercase hex digits. The made-up id of 24 f's used by the tests below has this shape
// too, so its refusal is about a message that does not exist, not about a malformed id.
bool isObjectId(const QString &id)
{
    static const QRegularExpression re("^[0-9a-f]{24}$");
    return re.match(id).hasMatch();
}

} // namespace

// The backend is what the end-to-end tests and the devserver stand on: these cases pin the contract
// that real clients rely on (sign-in, envelope refusals, frames to the right sockets, paging, recall).
class TstFakeBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // Built with the server's raw pointer, so the server has to outlive it. Being declared second,
    // it is also destroyed first if cleanup() never ran.
    std::unique_ptr<FakeBackend> backend;

    // Takes a token straight from the backend without a login request. It still counts as a
    // sign-in: in single-session mode a second call for the same user replaces the first token.
    Person signedIn(const QString &userId)
    {
        Person p;
        p.id = userId;
        p.api->token = backend->signIn(userId);
        return p;
    }

    // Opens one more device for p and returns once both ends know about it. The QTRY macros return
    // from this helper on a timeout, before p is touched, so sockets and frames stay the same
    // length.
    void connectSocket(Person &p)
    {
        auto ws = std::make_unique<QWebSocket>();
        auto frames = std::make_shared<QList<QJsonObject>>();
        // Connected before open(), so a frame sent right after the handshake is not missed. The
        // lambda holds its own reference to the list, which therefore outlives this function.
        connect(ws.get(), &QWebSocket::textMessageReceived, this,
            [frames](const QString &t) { frames->append(QJsonDocument::fromJson(t.toUtf8()).object()); });
        // Counted before opening, because the user may already have a device online: for a second
        // device the wait below is for 2, not merely for "online".
        const int before = backend->socketsOf(p.id).size();
        ws->open(QUrl(server->wsUrl() + "?token=" + *p.api->token));
        QTRY_COMPARE(ws->state(), QAbstractSocket::ConnectedState);
        // The client may report Connected before the backend has tied the socket to the user. A
        // test that posted a message in that gap could miss its frame.
        QTRY_COMPARE(backend->socketsOf(p.id).size(), before + 1);
        p.sockets.push_back(std::move(ws));
        p.frames.push_back(frames);
    }

    // Unwraps a reply that is expected to succeed. A failure only logs a warning and yields a null
    // value, whose toObject() and toArray() are empty, so it is the caller's next comparison that
    // fails the test.
    QJsonValue ok(QCoro::Task<QJsonValue> task)
    {
        const auto out = awaitTask(std::move(task));
        if (!out.succeeded())
            qWarning("request failed: %s", qPrintable(out.errorText()));
        return out.value.value_or(QJsonValue());
    }

private slots:
    // The server comes first because both the base URL and the backend depend on it. useBaseUrl()
    // is static, so clients made later need no address of their own.
    void init()
    {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->isListening());
        ApiClient::useBaseUrl(server->baseUrl());
        backend = std::make_unique<FakeBackend>(server.get());
    }

    // Runs after failed tests as well. The backend goes before the server whose pointer it was
    // given.
    void cleanup()
    {
        backend.reset();
        server.reset();
    }

    // Each registration row spoils one field of an otherwise usable form, so the expected text can
    // be traced to that field alone.
    void signInRefusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        // The username and phone differ from those of the account seeded in signInRefusals(), and
        // the invite code is that account's IM number.
        const QJsonObject good{{"name", "新人"}, {"username", "newbie"}, {"phone", "13900000009"},
            {"password", "secret1"}, {"invite_code", "10000001"}, {"device", "pc"}, {"platform", "Windows"}};
        // Works on a copy, and insert() replaces the value of an existing key, so one row's change
        // never reaches another.
        auto with = [good](const char *key, const QJsonValue &v) {
            QJsonObject o = good;
            o.insert(key, v);
            return o;
        };
        QTest::newRow("unknown invite")
            << "/api/v1/auth/register" << with("invite_code", "19999999") << "邀请码无效";
        // The seeded username is "demo"; "Demo" must collide with it, so uniqueness ignores case.
        QTest::newRow("taken username")
            << "/api/v1/auth/register" << with("username", "Demo") << "用户名已被注册";
        QTest::newRow("taken phone") << "/api/v1/auth/register" << with("phone", "13800000001")
                                     << "手机号已被注册";
        // Three characters are within the 3-20 limit, which leaves the hyphen as the only reason
        // for refusal.
        QTest::newRow("bad username")
            << "/api/v1/auth/register" << with("username", "a-b") << "用户名 3-20 位字母数字下划线";
        // This row and the next expect the same text, so a caller cannot tell a wrong password
        // from an account that does not exist.
        QTest::newRow("wrong password")
            << "/api/v1/auth/login" << QJsonObject{{"account", "demo"}, {"password", "123457"}}
            << "账号或密码错误";
        QTest::newRow("unknown account")
            << "/api/v1/auth/login" << QJsonObject{{"account", "nobody"}, {"password", "123456"}}
            << "账号或密码错误";
    }

    void signInRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        backend->addUser(
            {.nickname = "陈晓明", .username = "demo", .phone = "13800000001", .imNumber = "10000001"});
        // Has no token: registration and login must answer with their own errors to someone who is
        // signed out.
        ApiClient api;
        QCOMPARE(awaitTask(api.post(path, body)).errorText(), error);
        // Only the seeded user remains, so a refused registration left no half-made account
        // behind.
        QCOMPARE(backend->userIds().size(), 1);
    }

    // Follows one account from registration through both login names to a password change,
    // counting the tokens on the way.
    void registerLoginAndMe()
    {
        const QString demo = backend->addUser(
            {.nickname = "陈晓明", .username = "demo", .phone = "13800000001", .imNumber = "10000001"});
        ApiClient api;
        // The blanks around the name must be trimmed. The invite code is the seeded user's IM
        // number, which is why the two are friends below without any request.
        const QJsonObject reg = ok(api.post("/api/v1/auth/register",
                                       {{"name", " 新人 "}, {"username", "newbie"}, {"phone", "13900000009"},
                                           {"password", "secret1"}, {"invite_code", "10000001"}}))
                                    .toObject();
        const QString token = reg.value("token").toString();
        const QJsonObject user = reg.value("user").toObject();
        QCOMPARE(user.value("nickname").toString(), QString("新人"));
        // The new IM number has eight digits like the inviter's, and the next check makes sure it
        // is not the inviter's own.
        QVERIFY(QRegularExpression("^\\d{8}$").match(user.value("im_number").toString()).hasMatch());
        QVERIFY(user.value("im_number").toString() != "10000001");
        QCOMPARE(backend->friendsOf(demo), QStringList{user.value("id").toString()});

        // The client does not take over the token from the registration reply; until it is set by
        // hand, requests count as signed out.
        QCOMPARE(awaitTask(api.get("/api/v1/me")).errorText(), QString("登录已失效，请重新登录"));
        api.token = token;
        // Compares the whole object, so registration and /me must describe the user with identical
        // fields.
        QCOMPARE(ok(api.get("/api/v1/me")).toObject(), user);

        // Both names of the account sign in; each sign-in has its own token and the old one stays valid.
        for (const QString &account : {QString("newbie"), QString("139-0000-0009")}) {
            // "139-0000-0009" has to find the account registered as 13900000009, so the dashes are
            // dropped before the lookup.
            const QJsonObject login
                = ok(api.post("/api/v1/auth/login", {{"account", account}, {"password", "secret1"}}))
                      .toObject();
            QCOMPARE(login.value("user").toObject().value("id"), user.value("id"));
            QVERIFY(login.value("token").toString() != token);
        }
        // api still carries the registration token, which two later logins must not have replaced.
        QCOMPARE(ok(api.get("/api/v1/me")).toObject().value("id"), user.value("id"));
        // One token from the registration and two from the loop.
        QCOMPARE(backend->tokensOf(user.value("id").toString()).size(), 3);

        // A changed password signs in, the old one no more.
        ok(api.put("/api/v1/me/password", {{"old_password", "secret1"}, {"new_password", "secret2"}}));
        QCOMPARE(awaitTask(api.post("/api/v1/auth/login", {{"account", "newbie"}, {"password", "secret1"}}))
                     .errorText(),
            QString("账号或密码错误"));
        QVERIFY(awaitTask(api.post("/api/v1/auth/login", {{"account", "newbie"}, {"password", "secret2"}}))
                    .succeeded());
    }

    // With single sessions on, a new sign-in must end the old one everywhere: a frame, a closed
    // socket and a refused token. An administrator's kick then does the same to the remaining
    // session.
    void replacedAndKickedSessions()
    {
        const QString id = backend->addUser({.nickname = "林雨桐", .username = "lin"});
        backend->setSingleSession(true);
        Person first = signedIn(id);
        connectSocket(first);
        // This sign-in is what throws the first one out. It comes after connectSocket(first), as
        // otherwise no socket would be there to receive the "kicked" frame.
        Person second = signedIn(id);
        QTRY_COMPARE(first.framesOf("kicked").size(), 1);
        QTRY_VERIFY(first.sockets.at(0)->state() == QAbstractSocket::UnconnectedState);
        // A replaced token gets its own text, different from the "please sign in again" that a
        // missing token gets, so a client can explain what happened.
        QCOMPARE(awaitTask(first.api->get("/api/v1/me")).errorText(), QString("账号已在其他设备登录"));
        QVERIFY(awaitTask(second.api->get("/api/v1/me")).succeeded());

        // A replaced token cannot open a socket either.
        QWebSocket stale;
        stale.open(QUrl(server->wsUrl() + "?token=" + *first.api->token));
        // The close code read next tells a deliberate refusal from a connection that merely
        // failed.
        QTRY_COMPARE(stale.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(stale.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);

        // Shows that the surviving token still opens a socket, and gives the kick below somewhere
        // to deliver its frame.
        connectSocket(second);
        backend->kick(id, "管理员已将你移出");
        QTRY_COMPARE(second.framesOf("kicked").size(), 1);
        QCOMPARE(second.framesOf("kicked").at(0).value("message").toString(), QString("管理员已将你移出"));
        QTRY_VERIFY(!backend->isOnline(id));
        // The custom text travels in the frame; later requests get the same refusal as a replaced
        // session.
        QCOMPARE(awaitTask(second.api->get("/api/v1/me")).errorText(), QString("账号已在其他设备登录"));
    }

    // A token that was never issued ends like a replaced one: closed with the policy violation
    // code, 1008.
    void socketWithoutValidTokenIsClosed()
    {
        QWebSocket ws;
        ws.open(QUrl(server->wsUrl() + "?token=nope"));
        QTRY_COMPARE(ws.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(ws.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    }

    // One private chat seen from four sockets: two devices of a, one of b and one of an outsider.
    // Each event is checked for who receives it, and the counts build on earlier steps, so the
    // order of the steps matters.
    void framesReachTheRightSockets()
    {
        const QString a = backend->addUser({.nickname = "陈晓明", .username = "demo"});
        const QString b = backend->addUser({.nickname = "林雨桐", .username = "lin"});
        const QString outsider = backend->addUser({.nickname = "路人", .username = "other"});
        backend->makeFriends(a, b);
        const QString chat = backend->createPrivateChat(a, b);
        Person pa = signedIn(a);
        Person pb = signedIn(b);
        Person po = signedIn(outsider);
        connectSocket(pa);
        connectSocket(pa); // a second device of the sender
        connectSocket(po);
        // b connects last, so that coming online is an event the sockets already open could
        // receive. a's own second device must not add a presence frame.
        connectSocket(pb);
        QTRY_COMPARE(pa.framesOf("presence").size(), 1);
        QCOMPARE(pa.framesOf("presence").at(0).value("user_id").toString(), b);
        QCOMPARE(pa.framesOf("presence").at(0).value("online").toBool(), true);

        const QString path = "/api/v1/conversations/" + chat + "/messages";
        const QJsonObject sent
            = ok(pa.api->post(path, {{"content", "  周末去爬山吗？ "}, {"client_msg_id", "c-1"}})).toObject();
        QVERIFY(isObjectId(sent.value("id").toString()));
        QCOMPARE(sent.value("content").toString(), QString("周末去爬山吗？"));
        QCOMPARE(sent.value("sender_id").toString(), a);
        // Status 2 is the value before b has read the message; the same message shows 4 in a's
        // history after the read request below.
        QCOMPARE(sent.value("status").toInt(), 2);
        QTRY_COMPARE(pb.framesOf("message").size(), 1);
        // The sender's own sockets get the frame too, which keeps the second device in step with
        // the one that posted.
        QTRY_COMPARE(pa.framesOf("message", 0).size(), 1);
        QTRY_COMPARE(pa.framesOf("message", 1).size(), 1);
        QCOMPARE(pb.framesOf("message").at(0).value("message").toObject().value("id"), sent.value("id"));

        // The same client id again is the same message, posted once.
        const QJsonObject again
            = ok(pa.api->post(path, {{"content", "周末去爬山吗？"}, {"client_msg_id", "c-1"}})).toObject();
        QCOMPARE(again.value("id"), sent.value("id"));
        QCOMPARE(backend->conversation(chat)->messages.size(), 1);

        // Takes the first conversation as seen by p. If the list were empty, at(0) would be
        // undefined and the result an empty object, so the comparisons would fail rather than
        // crash.
        const auto listed = [this](Person &p) {
            return ok(p.api->get("/api/v1/conversations")).toArray().at(0).toObject();
        };
        // Still 1 after the repeated post, so the duplicate did not raise the counter either.
        QCOMPARE(listed(pb).value("unread_count").toInt(), 1);
        QCOMPARE(listed(pb).value("peer_user_id").toString(), a);
        // The title depends on the viewer: b sees a's nickname.
        QCOMPARE(listed(pb).value("title").toString(), QString("陈晓明"));

        ok(pb.api->post("/api/v1/conversations/" + chat + "/read"));
        QTRY_COMPARE(pa.framesOf("read").size(), 1);
        QCOMPARE(pa.framesOf("read").at(0).value("reader_id").toString(), b);
        QCOMPARE(pa.framesOf("read").at(0).value("conversation_id").toString(), chat);
        QCOMPARE(listed(pb).value("unread_count").toInt(), 0);
        QCOMPARE(ok(pa.api->get(path)).toArray().at(0).toObject().value("status").toInt(), 4);

        // Typing goes over the socket, not REST. The frame names no user, so the user_id that a
        // receives must come from the socket's own sign-in.
        pb.sockets.at(0)->sendTextMessage(
            R"({"type":"typing","conversation_id":")" + chat + R"(","typing":true})");
        QTRY_COMPARE(pa.framesOf("typing").size(), 1);
        QCOMPARE(pa.framesOf("typing").at(0).value("user_id").toString(), b);
        QCOMPARE(pa.framesOf("typing").at(0).value("typing").toBool(), true);

        // Deleting for oneself tells only one's own devices; for everyone, every member.
        ok(pa.api->post(
            path + "/delete", {{"message_ids", QJsonArray{sent.value("id")}}, {"scope", "self"}}));
        QTRY_COMPARE(pa.framesOf("message_deleted", 1).size(), 1);
        QVERIFY(ok(pa.api->get(path)).toArray().isEmpty());
        // b's copy survives a's deletion for oneself.
        QCOMPARE(ok(pb.api->get(path)).toArray().size(), 1);
        // b is a member but not the author, which is not enough to delete for everyone.
        QCOMPARE(awaitTask(pb.api->post(path + "/delete",
                               {{"message_ids", QJsonArray{sent.value("id")}}, {"scope", "everyone"}}))
                     .errorText(),
            QString("只能为所有人删除自己发送的消息"));
        // a has already hidden the message from its own view and can still remove it for everyone.
        ok(pa.api->post(
            path + "/delete", {{"message_ids", QJsonArray{sent.value("id")}}, {"scope", "everyone"}}));
        // Exactly one frame, so the earlier deletion for oneself did not reach b.
        QTRY_COMPARE(pb.framesOf("message_deleted").size(), 1);
        QCOMPARE(pb.framesOf("message_deleted").at(0).value("scope").toString(), QString("everyone"));
        QVERIFY(ok(pb.api->get(path)).toArray().isEmpty());

        // This was b's only socket, so closing it takes b offline and produces a's second presence
        // frame.
        pb.sockets.at(0)->close();
        QTRY_COMPARE(pa.framesOf("presence").size(), 2);
        QCOMPARE(pa.framesOf("presence").at(1).value("online").toBool(), false);
        const QJsonObject presence = ok(pa.api->get("/api/v1/presence")).toObject();
        QVERIFY(!presence.value("online_ids").toArray().contains(b));
        QVERIFY(presence.value("last_seen").toObject().contains(b));

        // Nothing of this private conversation reached the outsider.
        QCOMPARE(po.framesOf("message").size() + po.framesOf("read").size() + po.framesOf("typing").size()
                + po.framesOf("presence").size(),
            0);
        // The outsider is told that the conversation does not exist, not that access is denied, so
        // the reply gives away nothing about it.
        QCOMPARE(awaitTask(po.api->get(path)).errorText(), QString("会话不存在"));
    }

    // Walks back through 120 messages in pages of 50: numbers 70 to 119, then 20 to 69, then the
    // remaining 0 to 19.
    void pagingBack()
    {
        const QString a = backend->addUser({.nickname = "陈晓明"});
        const QString b = backend->addUser({.nickname = "王浩然"});
        const QString chat = backend->createPrivateChat(a, b);
        // Messages are one minute apart, so the last is 119 minutes after the start: all lie in
        // the past and no two share a time.
        const QDateTime start = Clock::now().addDays(-3);
        QStringList ids;
        for (int i = 0; i < 120; ++i)
            ids.append(backend->postMessageAs(
                i % 2 ? a : b, chat, QString::number(i), {.createdAt = start.addSecs(i * 60)}));
        Person pa = signedIn(a);
        const QString path = "/api/v1/conversations/" + chat + "/messages";
        // Keeps the order within the page, so the comparisons below check the sequence as well as
        // the contents.
        const auto idsOf = [](const QJsonArray &page) {
            QStringList out;
            for (const QJsonValue &m : page)
                out.append(m.toObject().value("id").toString());
            return out;
        };

        const QStringList newest = idsOf(ok(pa.api->get(path)).toArray());
        QCOMPARE(newest, ids.mid(70));
        // A page runs from oldest to newest, so its first id is the cursor for the next one. The
        // cursor itself is excluded: before number 70 comes a page ending in 69.
        const QStringList older = idsOf(ok(pa.api->get(path + "?before=" + newest.first())).toArray());
        QCOMPARE(older, ids.mid(20, 50));
        const QStringList oldest = idsOf(ok(pa.api->get(path + "?before=" + older.first())).toArray());
        QCOMPARE(oldest, ids.mid(0, 20));
        // Nothing lies before the oldest message, which is an empty page and no error; an unknown
        // cursor, checked next, is refused.
        QVERIFY(ok(pa.api->get(path + "?before=" + ids.first())).toArray().isEmpty());
        QCOMPARE(awaitTask(pa.api->get(path + "?before=ffffffffffffffffffffffff")).errorText(),
            QString("消息不存在"));

        // After clearing, the history ends at the clear for that member only.
        ok(pa.api->post("/api/v1/conversations/" + chat + "/clear"));
        QVERIFY(ok(pa.api->get(path)).toArray().isEmpty());
        // The conversation stays in the list but loses its preview.
        QVERIFY(
            !ok(pa.api->get("/api/v1/conversations")).toArray().at(0).toObject().contains("last_message"));
        Person pb = signedIn(b);
        // b never cleared anything and still gets a full page of the 120.
        QCOMPARE(ok(pb.api->get(path)).toArray().size(), 50);
    }

    // Covers who may recall a message and until when, and what becomes of a reply that quotes a
    // recalled one.
    void recallAndQuotes()
    {
        const QString a = backend->addUser({.nickname = "陈晓明"});
        const QString b = backend->addUser({.nickname = "张思琪"});
        const QString chat = backend->createPrivateChat(a, b);
        // Seeded directly because it needs a creation time in the past, well beyond the two-minute
        // limit tested below.
        const QString old
            = backend->postMessageAs(a, chat, "三天前的话", {.createdAt = Clock::now().addDays(-3)});
        Person pa = signedIn(a);
        Person pb = signedIn(b);
        connectSocket(pb);
        const QString path = "/api/v1/conversations/" + chat + "/messages";
        const QString original
            = ok(pa.api->post(path, {{"content", "会议改到三点"}})).toObject().value("id").toString();
        const QJsonObject reply = ok(pb.api->post(path, {{"content", "收到"}, {"reply_to_id", original}}))
                                      .toObject()
                                      .value("reply")
                                      .toObject();
        // The whole object is compared, so a quote has exactly these four fields while its source
        // exists.
        QCOMPARE(reply,
            (QJsonObject{
                {"id", original}, {"type", 1}, {"content", "会议改到三点"}, {"unavailable", false}}));
        QCOMPARE(
            awaitTask(pb.api->post(path, {{"content", "?"}, {"reply_to_id", "ffffffffffffffffffffffff"}}))
                .errorText(),
            QString("引用的消息不存在"));

        // The refused attempts come before the successful one, while the message is still there to
        // be recalled.
        const QString recall = path + "/" + original + "/recall";
        QCOMPARE(awaitTask(pb.api->post(recall)).errorText(), QString("只能撤回自己发送的消息"));
        QCOMPARE(awaitTask(pa.api->post(path + "/" + old + "/recall")).errorText(),
            QString("超过 2 分钟的消息无法撤回"));
        QVERIFY(awaitTask(pa.api->post(recall)).succeeded());
        QTRY_COMPARE(pb.framesOf("recall").size(), 1);
        QCOMPARE(pb.framesOf("recall").at(0).value("message_id").toString(), original);

        const QJsonArray page = ok(pb.api->get(path)).toArray();
        // Three messages were stored: the old one, the original and the reply. The recalled
        // original is gone from the page, which leaves the old one at index 0 and the reply at
        // index 1.
        QCOMPARE(page.size(), 2);
        // The reply keeps its quote object but marks it unavailable, and the type is no longer in
        // it.
        QCOMPARE(page.at(1).toObject().value("reply").toObject().value("unavailable").toBool(), true);
        QVERIFY(!page.at(1).toObject().value("reply").toObject().contains("type"));

        // A recalled newest message shows in the list as its notice.
        ok(pb.api->post(path + "/" + page.at(1).toObject().value("id").toString() + "/recall"));
        const QJsonObject last = ok(pa.api->get("/api/v1/conversations"))
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value("last_message")
                                     .toObject();
        QCOMPARE(last.value("content").toString(), QString("消息已撤回"));
        // The notice has type 1, the same as the text message quoted above, so the list can show
        // it like ordinary text.
        QCOMPARE(last.value("type").toInt(), 1);
    }

    // The client writes a query in form encoding; the backend must read it back the same way or a
    // search with a blank in it finds nothing.
    void searchQueryIsReadAsAForm_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        using api_path::queryComponent;
        QTest::newRow("blank written by the client")
            << "q=" + queryComponent("第 5 条") << QStringList{"第 5 条消息"};
        // In form encoding a plus stands for a blank, so this must find the same message as the
        // row before.
        QTest::newRow("plus as a blank") << "q=%E7%AC%AC+5+%E6%9D%A1" << QStringList{"第 5 条消息"};
        QTest::newRow("percent-encoded blank") << "q=%E7%AC%AC%205" << QStringList{"第 5 条消息"};
        // The literal plus has to be escaped by queryComponent(); if it were read as a blank, the
        // search would find "1 1" instead.
        QTest::newRow("encoded plus stays a plus") << "q=" + queryComponent("1+1") << QStringList{"1+1=2"};
        QTest::newRow("bare plus is a blank") << "q=1+1" << QStringList{"1 1"};
        // %71 is the letter q: names are decoded as well as values.
        QTest::newRow("encoded key") << "%71=%E7%AC%AC+5" << QStringList{"第 5 条消息"};
    }

    void searchQueryIsReadAsAForm()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        const QString a = backend->addUser({.nickname = "陈晓明"});
        const QString b = backend->addUser({.nickname = "王浩然"});
        const QString chat = backend->createPrivateChat(a, b);
        // The texts are near misses of each other. "第5条" must not turn up when blanks are searched
        // for, and "1+1=2" and "1 1" show whether a plus was taken literally or as a blank.
        for (const char *text : {"第 5 条消息", "第5条", "1+1=2", "1 1"})
            backend->postMessageAs(b, chat, text);
        Person pa = signedIn(a);
        QStringList snippets;
        const QJsonObject page = ok(pa.api->get("/api/v1/search/messages?" + query)).toObject();
        for (const QJsonValue &hit : page.value("items").toArray())
            snippets.append(hit.toObject().value("snippet").toString());
        // Compared first, so that at(i) in the loop stays in range and an extra hit counts as a
        // failure.
        QCOMPARE(snippets.size(), found.size());
        for (int i = 0; i < found.size(); ++i)
            QVERIFY2(snippets.at(i).contains(found.at(i)), qPrintable(snippets.join(" | ")));
    }

    // Half of a surrogate pair in a body is refused, escaped or raw, so a client that sends one fails
    // the test that drove it; whole pairs and an escaped backslash before "u" are ordinary text.
    void unpairedSurrogatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("content"); // the JSON text of "content", quotes included
        QTest::addColumn<bool>("refused");
        // The raw string literal leaves the backslash sequence as six plain characters, so it is
        // the JSON reader that meets the escape, not the C++ compiler.
        QTest::newRow("high half escaped") << QByteArray(R"("01234\ud83d")") << true;
        QTest::newRow("high half before other text") << QByteArray(R"("\ud83dx")") << true;
        QTest::newRow("low half escaped") << QByteArray(R"("\ude00")") << true;
        // A high half must be followed by a low half; a second high half does not complete it.
        QTest::newRow("two high halves") << QByteArray(R"("\ud83d\ud83d")") << true;
        // ED A0 BD is U+D83D written as three bytes, a form that UTF-8 does not allow.
        QTest::newRow("high half raw") << QByteArray("\"a\xED\xA0\xBD\"") << true;
        // The halves combine to 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600; the next row sends the
        // same character as four bytes.
        QTest::newRow("pair escaped") << QByteArray(R"("\ud83d\ude00")") << false;
        QTest::newRow("pair raw") << QByteArray("\"\xF0\x9F\x98\x80\"") << false;
        // JSON reads the two backslashes as one literal backslash, so "ud83d" is plain text.
        // Looking for a backslash and "ud83d" alone would wrongly refuse it.
        QTest::newRow("escaped backslash, then u") << QByteArray(R"("\\ud83d")") << false;
        QTest::newRow("CJK escaped") << QByteArray(R"("\u7fa4")") << false;
    }
    void unpairedSurrogatesAreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, refused);
        const QString a = backend->addUser({.nickname = "陈晓明"});
        const QString b = backend->addUser({.nickname = "王浩然"});
        const QString chat = backend->createPrivateChat(a, b);
        // ApiClient takes a JSON object; these bodies must arrive byte for byte, so they are
        // posted directly.
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(server->baseUrl() + "/api/v1/conversations/" + chat + "/messages"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + backend->signIn(a).toUtf8());
        // Has to be registered before the request is sent. It also checks the warning, since
        // QtTest fails a test whose announced message never comes.
        if (refused)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^FakeBackend refused a body with an unpaired surrogate: POST "_s));
        std::unique_ptr<QNetworkReply> reply(nam.post(request, R"({"content":)" + content + "}"));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), refused ? 400 : 200);
        // A refused body must not leave a message behind, and an accepted one is stored once.
        QCOMPARE(backend->conversation(chat)->messages.size(), refused ? 0 : 1);
    }

    // Uploads a picture, fetches it back from the returned address and checks that the bytes and
    // the type survive the round trip.
    void uploadsFallBackToMultipartAndAreServed()
    {
        const QString a = backend->addUser({.nickname = "陈晓明"});
        Person pa = signedIn(a);
        // 23 is the 8-byte PNG signature plus the 15 characters after it.
        const QByteArray bytes("\x89PNG\r\n\x1a\nrest-of-picture", 23);
        // The name is a Windows path with a blank and an upper-case extension. The returned URL
        // shows the expected cleanup: folder dropped, blank removed, ".PNG" lowered, giving
        // BeachDay.png.
        const auto out
            = awaitTask(pa.api->upload("/api/v1/upload/image", {}, bytes, "C:\\图\\Beach Day.PNG"));
        QVERIFY2(out.succeeded(), qPrintable(out.errorText()));
        const QString url = out.value->value("url").toString();
        QVERIFY2(url.startsWith("/uploads/") && url.endsWith("/BeachDay.png"), qPrintable(url));
        QCOMPARE(out.value->value("file_size").toInt(), bytes.size());
        // The client asked for a signed upload once, and the upload succeeded all the same.
        QCOMPARE(server->count("POST", "/api/v1/upload/sign"), 1);

        QNetworkAccessManager nam;
        // Sent without an Authorization header: an uploaded file can be read by its URL alone.
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(server->baseUrl() + url))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->readAll(), bytes);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QString("image/png"));

        ApiClient anonymous;
        QCOMPARE(awaitTask(anonymous.upload("/api/v1/upload/file", {}, "x", "a.txt")).errorText(),
            QString("登录已失效，请重新登录"));
    }
};

// Creates the application object whose event loop the sockets and replies need. The moc include
// below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstFakeBackend)
#include "tst_fake_backend.moc"
