/*
 * Checks how a session starts, runs and ends: which requests go out, what stays in the vault, the
 * database and memory, and which notice is left for the sign-in page. Each test gets fresh stores,
 * a fresh server and a fresh provider from init(), scripts replies by method and path, runs a
 * coroutine such as login() or boot(), and compares the provider's state with the requests the
 * server recorded. A later reply for the same method and path replaces the earlier one. The base
 * URL, sync interval and request timeout are static, so they outlive a provider and must be set
 * again or restored.
 */
#include "mobile/core/io/chat_history_store.h"
#include "mobile/core/io/session_store.h"
#include "mobile/core/push/device_push.h"
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "support/provider_probe.h"
#include "support/fake_secret_store.h"
#include "support/fake_server.h"
#include "support/temp_key_value_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

namespace {
// Every refusal in these tests has code 1, so this text alone tells a sign-in on another device
// from any other refusal. It is also the notice expected when a kicked frame brings no message.
const QString kKick = QStringLiteral("账号已在其他设备登录");

QJsonObject profile(const QString &id, const QString &nickname = QStringLiteral("测试用户"))
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("nickname"), nickname}};
}
} // namespace

// Drives the real state object against the fake server over loopback HTTP and WebSocket.
class TstImProviderSession : public QObject {
    Q_OBJECT

    std::unique_ptr<TempKeyValueStore> _kv;
    // Shared with SessionStore, and kept here so that a test can make the vault unavailable.
    std::shared_ptr<FakeSecretStore> _vault;
    std::unique_ptr<FakeServer> _server;
    std::unique_ptr<ImProvider> _im;

    // ---- the fake server, in the words of these tests ----
    void answer(const QString &method, const QString &path, const QJsonValue &data)
    {
        _server->on(method, path, FakeReply::ok(data));
    }
    void refuse(const QString &method, const QString &path, const QString &message)
    {
        _server->on(method, path, FakeReply::fail(1, message));
    }
    // The delay keeps a request in flight while the test does something else, such as signing out
    // or pressing sign-in again.
    void answerLate(const QString &method, const QString &path, const QJsonValue &data, int ms)
    {
        _server->on(method, path, FakeReply::ok(data).after(std::chrono::milliseconds(ms)));
    }
    void refuseLate(const QString &method, const QString &path, const QString &message, int ms)
    {
        _server->on(method, path, FakeReply::fail(1, message).after(std::chrono::milliseconds(ms)));
    }
    int count(const QString &method, const QString &path) const { return _server->count(method, path); }
    QList<FakeRequest> requestsTo(const QString &method, const QString &path) const
    {
        return _server->requests(method, path);
    }

    // A server on which a full session entry succeeds for the user with the given id.
    void scriptSession(const QString &userId, const QJsonValue &credentials = QJsonObject{})
    {
        // The token is built from the id, "tok-7" for user 7, so a later check of a header or of
        // the socket address shows whose session sent it. The default credentials object is empty
        // and names no provider, which selects the local back-end.
        answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
            QJsonObject{{QStringLiteral("token"), QStringLiteral("tok-") + userId},
                {QStringLiteral("user"), profile(userId)}});
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), profile(userId));
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/call-features"), QJsonObject{});
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/me/settings"), QJsonObject{});
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/im/credentials"), credentials);
        answer(QStringLiteral("POST"), QStringLiteral("/api/v1/devices"), QJsonValue());
    }

    // Gives nullopt on success and the error text otherwise. It scripts the whole session again,
    // so replies set earlier for these paths are lost; a test that needs a different reply during
    // entry calls scriptSession(), overrides the path and then calls login() itself.
    std::optional<QString> signIn(const QString &userId)
    {
        scriptSession(userId);
        const auto result = QCoro::waitFor(_im->login(userId, QStringLiteral("secret")));
        settle();
        return result;
    }

    // Lets queued notifications and background steps run.
    void settle() { QTest::qWait(50); }

private slots:
    // The stores and the base URL are in place before the provider is built, so nothing it does
    // can reach a real store or server. The interval of 4000 ms is long next to the 50 ms of
    // settle(), which keeps ticks out of the request counts unless a test shortens it.
    void init()
    {
        _kv = std::make_unique<TempKeyValueStore>();
        _vault = std::make_shared<FakeSecretStore>();
        SessionStore::setSecretStore(_vault);
        _server = std::make_unique<FakeServer>();
        QVERIFY(_server->isListening());
        ApiClient::useBaseUrl(_server->baseUrl());
        ImProvider::syncInterval = std::chrono::milliseconds(4000);
        _im = std::make_unique<ImProvider>();
    }
    void cleanup()
    {
        // The provider goes first, while the server and the stores it works with still exist. The
        // secret store is taken out of SessionStore before the test drops its own reference, and
        // the current user id is reset because it lives outside all of these objects.
        _im.reset();
        _server.reset();
        SessionStore::setSecretStore(nullptr);
        _vault.reset();
        _kv.reset();
        resetCurrentUserId();
    }

    // Without a vault the token is kept in the database; once its user has signed out, its bytes are
    // in none of the database's files (the deleted row overwritten, the log copied back and emptied),
    // and neither is anything else deleted during the session, such as a sent draft.
    void signedOutTokenLeavesNoBytesOnDisk()
    {
        // Has to come before the sign-in, since that is when the token is written.
        _vault->available = false;
        QCOMPARE(signIn(QStringLiteral("4711")), std::nullopt);
        QCOMPARE(_kv->store().text(QStringLiteral("user_token")), std::optional<QString>(QStringLiteral("tok-4711")));
        // Saving a text and then an empty one deletes the draft, which leaves a deleted row behind
        // for sign-out to wipe.
        ChatHistoryStore::saveDraft(
            QStringLiteral("4711"), QStringLiteral("c1"), QStringLiteral("draft-9c2e"));
        ChatHistoryStore::saveDraft(QStringLiteral("4711"), QStringLiteral("c1"), QString());
        // Both texts must be found on disk first, the draft even though it is already deleted.
        // Without that, their absence after sign-out would prove nothing.
        QVERIFY(_kv->bytesOnDisk().contains("tok-4711"));
        QVERIFY(_kv->bytesOnDisk().contains("draft-9c2e"));

        _im->logout();
        settle();
        QVERIFY(!_kv->store().contains(QStringLiteral("user_token")));
        QVERIFY(!_kv->bytesOnDisk().contains("tok-4711"));
        QVERIFY(!_kv->bytesOnDisk().contains("draft-9c2e"));
    }

    void bootWithoutTokenShowsTheSignInPage()
    {
        // The notification arrives through the event loop, hence the retrying compare on exactly
        // one emission. With no stored token there is nothing to check, so the server must not be
        // asked at all.
        QSignalSpy changed(_im.get(), &ImProvider::changed);
        QCoro::waitFor(_im->boot());
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(!_im->booting());
        QVERIFY(!_im->signedIn());
        QVERIFY(_server->requests().isEmpty());
    }

    void bootWithStoredToken_data()
    {
        // An empty meError leaves the accepting reply from scriptSession() in place. Both refusals
        // end the session and remove the token, but only the kick text leaves a notice.
        QTest::addColumn<QString>("meError");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariant>("notice");
        QTest::newRow("accepted") << QString() << true << QVariant();
        QTest::newRow("kicked") << kKick << false << QVariant(kKick);
        QTest::newRow("other refusal") << QStringLiteral("登录已过期") << false << QVariant();
    }
    void bootWithStoredToken()
    {
        QFETCH(QString, meError);
        QFETCH(bool, signedIn);
        QFETCH(QVariant, notice);
        scriptSession(QStringLiteral("7"));
        if (!meError.isEmpty())
            refuse(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), meError);
        // Written straight to the session store, as if an earlier run had left it, and before
        // boot() reads it.
        QCoro::waitFor(SessionStore::saveToken(QStringLiteral("stored")));

        QCoro::waitFor(_im->boot());
        settle();
        QVERIFY(!_im->booting());
        QCOMPARE(_im->signedIn(), signedIn);
        QCOMPARE(_im->property("sessionNotice"), notice);
        const auto stored = QCoro::waitFor(SessionStore::readToken());
        QCOMPARE(stored.has_value(), signedIn);
        QCOMPARE(_im->api().token.has_value(), signedIn);
        // The stored token has to be sent with the first session check even in the rows where the
        // refusal then removes it.
        const auto me = requestsTo(QStringLiteral("GET"), QStringLiteral("/api/v1/me"));
        QVERIFY(!me.isEmpty());
        QCOMPARE(me.first().header("authorization"), QByteArray("Bearer stored"));
        // The notice is left for the sign-in page exactly once.
        QCOMPARE(
            _im->takeSessionNotice(), notice.isValid() ? std::optional(notice.toString()) : std::nullopt);
        // Taking the notice clears it, so the second call finds none in any of the rows.
        QCOMPARE(_im->takeSessionNotice(), std::nullopt);
    }

    void entryFailsOnlyOnItsOwnSteps_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        // The credentials are the one step here whose refusal fails the entry. Settings and call
        // switches may be refused and the user is still signed in.
        QTest::newRow("credentials") << QStringLiteral("/api/v1/im/credentials") << false;
        QTest::newRow("settings") << QStringLiteral("/api/v1/me/settings") << true;
        QTest::newRow("call switches") << QStringLiteral("/api/v1/call-features") << true;
    }
    void entryFailsOnlyOnItsOwnSteps()
    {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        scriptSession(QStringLiteral("7"));
        refuse(QStringLiteral("GET"), path, QStringLiteral("服务器错误"));
        // The spaces show which field is trimmed: " alice " is sent as "alice", while " pw " goes
        // out unchanged because spaces can be part of a password. The whole body is compared
        // below, so an extra field would fail too.
        const auto result = QCoro::waitFor(_im->login(QStringLiteral(" alice "), QStringLiteral(" pw ")));
        settle();
        QCOMPARE(_im->signedIn(), signedIn);
        QCOMPARE(result, signedIn ? std::nullopt : std::optional(QStringLiteral("服务器错误")));
        const auto login = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"));
        QCOMPARE(login.size(), 1);
        QCOMPARE(login.first().jsonObject(),
            QJsonObject({{QStringLiteral("account"), QStringLiteral("alice")},
                {QStringLiteral("password"), QStringLiteral(" pw ")},
                {QStringLiteral("device"), QStringLiteral("pc")},
                {QStringLiteral("platform"), QStringLiteral("Windows")}}));
        // A failed entry leaves nothing of the attempt: the token it was given is gone from the vault
        // and from memory, and neither the user nor what it loaded stays.
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()),
            signedIn ? std::optional(QStringLiteral("tok-7")) : std::nullopt);
        QCOMPARE(_im->api().token.has_value(), signedIn);
        QCOMPARE(sessionOf(_im).signedInUser.has_value(), signedIn);
        // "me" is the id that stands in while nobody is signed in.
        QCOMPARE(currentUserId(), signedIn ? QStringLiteral("7") : QStringLiteral("me"));
        if (!signedIn)
            QVERIFY(_server->sockets().isEmpty());
    }

    // Start-up that gets no answer keeps the stored token for the next start; the sign-in page shows,
    // with no notice. A refusal (above) still removes it.
    void bootWithoutAnAnswerKeepsTheToken_data()
    {
        QTest::addColumn<bool>("deadline");
        QTest::newRow("server unreachable") << false;
        QTest::newRow("deadline passed") << true;
    }
    void bootWithoutAnAnswerKeepsTheToken()
    {
        QFETCH(bool, deadline);
        scriptSession(QStringLiteral("7"));
        // The timeout is static. It is put back right after the boot and before the checks,
        // because a failing QCOMPARE returns from the function and would leave 200 ms in force for
        // the tests that follow.
        const auto timeout = ApiClient::requestTimeout;
        if (deadline) {
            ApiClient::requestTimeout = std::chrono::milliseconds(200);
            _server->on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeReply::noAnswer());
        } else {
            // A port with nobody listening: the connection is refused.
            FakeServer gone;
            // The address is read while this server still listens. It is destroyed at the end of
            // the block, so the port is free of listeners by the time boot() connects.
            ApiClient::useBaseUrl(gone.baseUrl());
        }
        QCoro::waitFor(SessionStore::saveToken(QStringLiteral("stored")));
        QCoro::waitFor(_im->boot());
        settle();
        ApiClient::requestTimeout = timeout;
        QVERIFY(!_im->booting());
        QVERIFY(!_im->signedIn());
        // Only the stored copy survives. The token in memory and the user are dropped, so the
        // provider is signed out now, yet the next start can try the same token again.
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::optional(QStringLiteral("stored")));
        QVERIFY(!_im->api().token);
        QVERIFY(!sessionOf(_im).signedInUser);
        QCOMPARE(_im->takeSessionNotice(), std::nullopt);
    }

    void signInAnswers_data()
    {
        // Each row uses either answer or error: a non-empty error scripts a refusal, otherwise
        // answer is sent as a successful reply.
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no token") << QJsonValue(
            QJsonObject{{QStringLiteral("user"), profile(QStringLiteral("7"))}})
                                  << QString() << QStringLiteral("登录失败");
        // A reply of the wrong shape, here an array or a number for the user, gives the same text
        // as an unreachable server. A well-formed reply that merely lacks the token gives the
        // plain failure text instead.
        QTest::newRow("not an object")
            << QJsonValue(QJsonArray{}) << QString() << QStringLiteral("无法连接服务器");
        QTest::newRow("user not an object") << QJsonValue(
            QJsonObject{{QStringLiteral("token"), QStringLiteral("t")}, {QStringLiteral("user"), 3}})
                                            << QString() << QStringLiteral("无法连接服务器");
        QTest::newRow("server text") << QJsonValue() << QStringLiteral("密码错误")
                                     << QStringLiteral("密码错误");
        // During a sign-in the kick text is only the error of that sign-in. It must not also
        // become a session notice, or the sign-in page would show it twice.
        QTest::newRow("kick while signing in") << QJsonValue() << kKick << kKick;
    }
    void signInAnswers()
    {
        QFETCH(QJsonValue, answer);
        QFETCH(QString, error);
        QFETCH(QString, expected);
        scriptSession(QStringLiteral("7"));
        // The fetched variable named answer hides the method of that name, so the call needs
        // this->.
        if (error.isEmpty())
            this->answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"), answer);
        else
            refuse(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"), error);
        QCOMPARE(
            QCoro::waitFor(_im->login(QStringLiteral("a"), QStringLiteral("b"))), std::optional(expected));
        settle();
        QVERIFY(!_im->signedIn());
        QCOMPARE(keptOf(_im).sessionNotice, std::nullopt);
    }

    void registrationSendsTrimmedFields()
    {
        scriptSession(QStringLiteral("9"));
        answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/register"),
            QJsonObject{{QStringLiteral("token"), QStringLiteral("tok-9")},
                {QStringLiteral("user"), profile(QStringLiteral("9"))}});
        // The arguments are invite code, name, password, phone and user name. " INV " becomes
        // "INV" and " 138 " becomes "138", while the password keeps its spaces just as it does in
        // login().
        const auto result
            = QCoro::waitFor(_im->registerAccount(QStringLiteral(" INV "), QStringLiteral(" 名 "),
                QStringLiteral(" pw "), QStringLiteral(" 138 "), QStringLiteral(" user ")));
        QCOMPARE(result, std::nullopt);
        // Registration goes on into the session entry by itself; no separate login() is needed.
        QVERIFY(_im->signedIn());
        const auto sent = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/register"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject(),
            QJsonObject({{QStringLiteral("name"), QStringLiteral("名")},
                {QStringLiteral("username"), QStringLiteral("user")},
                {QStringLiteral("phone"), QStringLiteral("138")},
                {QStringLiteral("password"), QStringLiteral(" pw ")},
                {QStringLiteral("invite_code"), QStringLiteral("INV")},
                {QStringLiteral("device"), QStringLiteral("pc")},
                {QStringLiteral("platform"), QStringLiteral("Windows")}}));
    }

    // Presses that come while a sign-in runs join it and all answer with its outcome, a refusal too:
    // no joiner may take the outcome away from the next one.
    void furtherSignInsWhileOneRunsJoinIt_data()
    {
        // An empty refusal stands for the accepted case and also decides the expected outcome and
        // request counts below.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("accepted") << QString();
        QTest::newRow("refused") << QStringLiteral("密码错误");
    }
    void furtherSignInsWhileOneRunsJoinIt()
    {
        QFETCH(QString, refusal);
        scriptSession(QStringLiteral("7"));
        if (refusal.isEmpty()) {
            // The 200 ms delay keeps the first sign-in waiting for its reply while the second and
            // third calls are made.
            answerLate(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
                QJsonObject{{QStringLiteral("token"), QStringLiteral("tok-7")},
                    {QStringLiteral("user"), profile(QStringLiteral("7"))}},
                200);
        } else {
            refuseLate(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"), refusal, 200);
        }
        const std::optional<QString> outcome = refusal.isEmpty() ? std::nullopt : std::optional(refusal);
        auto first = _im->login(QStringLiteral("a"), QStringLiteral("b"));
        auto second = _im->login(QStringLiteral("a"), QStringLiteral("b"));
        auto third = _im->login(QStringLiteral("a"), QStringLiteral("b"));
        // The joiners are awaited before the call that started the sign-in, one after the other.
        // If the second moved the outcome out instead of copying it, the third or the first would
        // come back with the wrong answer.
        QCOMPARE(QCoro::waitFor(std::move(second)), outcome);
        QCOMPARE(QCoro::waitFor(std::move(third)), outcome);
        QCOMPARE(QCoro::waitFor(std::move(first)), outcome);
        // Three calls make one login request. The credentials are fetched once after an accepted
        // login and not at all after a refused one, since the entry stops there.
        QCOMPARE(count(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login")), 1);
        QCOMPARE(count(QStringLiteral("GET"), QStringLiteral("/api/v1/im/credentials")),
            refusal.isEmpty() ? 1 : 0);
        QCOMPARE(_im->signedIn(), refusal.isEmpty());
    }

    void backendChoice_data()
    {
        QTest::addColumn<QJsonObject>("credentials");
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QVariant>("error");
        QTest::newRow("local") << QJsonObject{{QStringLiteral("provider"), QStringLiteral("local")}}
                               << QStringLiteral("local") << QVariant();
        // A missing provider, or one that is not a string, such as the number 3 in the next row,
        // falls back to the local back-end without an error.
        QTest::newRow("absent") << QJsonObject{} << QStringLiteral("local") << QVariant();
        QTest::newRow("not a text") << QJsonObject{{QStringLiteral("provider"), 3}} << QStringLiteral("local")
                                    << QVariant();
        QTest::newRow("tencent") << QJsonObject{{QStringLiteral("provider"), QStringLiteral("tencent")}}
                                 << QStringLiteral("tencent") << QVariant();
        // An unsupported back-end is reported through realtimeError only. The sign-in itself
        // succeeds, as the test expects nullopt from login() in each row.
        QTest::newRow("amazon") << QJsonObject{{QStringLiteral("provider"), QStringLiteral("amazon")}}
                                << QStringLiteral("amazon")
                                << QVariant(QStringLiteral("当前平台不支持亚马逊 IM 实时通道"));
        QTest::newRow("empty") << QJsonObject{{QStringLiteral("provider"), QString()}} << QString()
                               << QVariant();
    }
    void backendChoice()
    {
        QFETCH(QJsonObject, credentials);
        QFETCH(QString, backend);
        QFETCH(QVariant, error);
        scriptSession(QStringLiteral("7"), credentials);
        QCOMPARE(QCoro::waitFor(_im->login(QStringLiteral("a"), QStringLiteral("b"))), std::nullopt);
        QCOMPARE(sessionOf(_im).realtime.provider, backend);
        QCOMPARE(_im->property("realtimeError"), error);
        // Neither vendor channel comes up in this test, even when its back-end is the chosen one;
        // naming a provider and being connected to it are separate states.
        QVERIFY(!sessionOf(_im).realtime.tencentUp);
        QVERIFY(!sessionOf(_im).realtime.amazonUp);
        // The socket is opened whatever the back-end, with the token in its address.
        QTRY_VERIFY(_im->socketUp());
        // One connect, seen from both sides: the provider's own counter and the sockets open on
        // the server. A second connect during entry would break one of the two checks.
        QCOMPARE(keptOf(_im).socketConnects, 1);
        const QList<int> sockets = _server->sockets();
        QCOMPARE(sockets.size(), 1);
        QCOMPARE(_server->socketToken(sockets.first()), QStringLiteral("tok-7"));
    }

    void theSocketAddressCarriesTheTokenIntact()
    {
        scriptSession(QStringLiteral("7"));
        // These characters have a meaning in a URL query. Sent unescaped, the & would end the
        // value, leaving "a+b/c=d", and a + can be read back as a space, so the server would see
        // another token.
        const QString token = QStringLiteral("a+b/c=d&e f");
        answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
            QJsonObject{
                {QStringLiteral("token"), token}, {QStringLiteral("user"), profile(QStringLiteral("7"))}});
        QCOMPARE(QCoro::waitFor(_im->login(QStringLiteral("a"), QStringLiteral("b"))), std::nullopt);
        QTRY_VERIFY(_im->socketUp());
        QCOMPARE(_server->socketToken(_server->sockets().first()), token);
    }

    void syncTicksCheckTheSessionUnlessWritesArePending()
    {
        // Shortened before the sign-in so that this session's timer already runs at 40 ms.
        ImProvider::syncInterval = std::chrono::milliseconds(40);
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        const int before = count(QStringLiteral("GET"), QStringLiteral("/api/v1/me"));
        QTRY_VERIFY(count(QStringLiteral("GET"), QStringLiteral("/api/v1/me")) >= before + 3);

        // A pending write has to hold the ticks back. The value is set directly here, without a
        // real write, so the test controls exactly when the pause begins and ends.
        keptOf(_im).pendingWrites = 1;
        // Lets a check that was already on its way reach the server before the count is taken. The
        // 200 ms that follow would hold about five ticks of 40 ms, so an unchanged count means the
        // ticks really are held back.
        QTest::qWait(60);
        const int paused = count(QStringLiteral("GET"), QStringLiteral("/api/v1/me"));
        QTest::qWait(200);
        QCOMPARE(count(QStringLiteral("GET"), QStringLiteral("/api/v1/me")), paused);

        keptOf(_im).pendingWrites = 0;
        QTRY_VERIFY(count(QStringLiteral("GET"), QStringLiteral("/api/v1/me")) > paused);

        _im->logout();
        settle();
        // Read after settle() for the same reason: a check sent just before sign-out may still
        // arrive, but none may be added afterwards.
        const int afterLogout = count(QStringLiteral("GET"), QStringLiteral("/api/v1/me"));
        QTest::qWait(200);
        QCOMPARE(count(QStringLiteral("GET"), QStringLiteral("/api/v1/me")), afterLogout);
    }

    void syncTicksRefreshTheListOnlyWhileTheChannelIsDown_data()
    {
        QTest::addColumn<QJsonObject>("credentials");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("local, socket up") << QJsonObject{{QStringLiteral("provider"), QStringLiteral("local")}}
                                          << false;
        // The socket is up in this row too, as the test waits for it, but it is not the channel of
        // this back-end. The list must therefore still be fetched by the ticks.
        QTest::newRow("tencent never up")
            << QJsonObject{{QStringLiteral("provider"), QStringLiteral("tencent")}} << true;
        QTest::newRow("amazon refused")
            << QJsonObject{{QStringLiteral("provider"), QStringLiteral("amazon")}} << true;
        QTest::newRow("unknown back-end") << QJsonObject{{QStringLiteral("provider"), QString()}} << true;
    }
    void syncTicksRefreshTheListOnlyWhileTheChannelIsDown()
    {
        QFETCH(QJsonObject, credentials);
        QFETCH(bool, refreshes);
        ImProvider::syncInterval = std::chrono::milliseconds(40);
        scriptSession(QStringLiteral("7"), credentials);
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/conversations"), QJsonArray{});
        QCOMPARE(QCoro::waitFor(_im->login(QStringLiteral("a"), QStringLiteral("b"))), std::nullopt);
        QTRY_VERIFY(_im->socketUp());
        // The socket's own connect fetches the list once; the ticks are counted after it.
        settle();
        // Both baselines are taken at the same point, so the growth of one count can be set
        // against the other. The session checks serve as the clock: three more of them mean that
        // ticks have run, whether or not they fetched the list.
        const int lists = count(QStringLiteral("GET"), QStringLiteral("/api/v1/conversations"));
        const int checks = count(QStringLiteral("GET"), QStringLiteral("/api/v1/me"));
        // Every tick checks the session whatever the back-end.
        QTRY_VERIFY(count(QStringLiteral("GET"), QStringLiteral("/api/v1/me")) >= checks + 3);
        const int refreshed = count(QStringLiteral("GET"), QStringLiteral("/api/v1/conversations")) - lists;
        // Two refreshes are enough after three checks, because the list request of the latest tick
        // may still be on its way when the third check is counted.
        if (refreshes)
            QVERIFY2(refreshed >= 2, qPrintable(QString::number(refreshed)));
        else
            QCOMPARE(refreshed, 0);
    }

    void aKickAnswerOnATickSignsOut()
    {
        ImProvider::syncInterval = std::chrono::milliseconds(40);
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        // The refusal is scripted after the sign-in has completed, so it can only be met by a
        // later check. The tick then has to do what a kick at start-up does: sign out, keep the
        // notice and remove the stored token.
        refuse(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), kKick);
        QTRY_VERIFY(!_im->signedIn());
        QCOMPARE(keptOf(_im).sessionNotice, std::optional(kKick));
        QCOMPARE(QCoro::waitFor(SessionStore::readToken()), std::nullopt);
    }

    void kickAnswerAndKickedFrameSignOutOnce()
    {
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        QTRY_VERIFY(_im->socketUp());
        // Created once the socket is up, so that the sign-in's own notifications are not counted
        // and the one emission expected below belongs to the sign-out.
        QSignalSpy changed(_im.get(), &ImProvider::changed);
        _server->pushAll(QStringLiteral(R"({"type":"kicked","message":"已在手机登录"})"));
        QTRY_VERIFY(!_im->signedIn());
        // The REST road arriving right behind it finds nobody signed in.
        _im->api().onSignedInElsewhere();
        settle();
        // The frame's own text stays; the handler that came second has not replaced it with the
        // standard one. The single removal request and the single change notification show that
        // the sign-out ran once.
        QCOMPARE(keptOf(_im).sessionNotice, std::optional(QStringLiteral("已在手机登录")));
        QCOMPARE(count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices")), 1);
        QCOMPARE(changed.count(), 1);
    }

    void kickedFrameNotice_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("notice");
        QTest::newRow("with message")
            << QStringLiteral(R"({"type":"kicked","message":"换设备了"})") << QStringLiteral("换设备了");
        // Without a message the notice falls back to the standard kick text.
        QTest::newRow("without message") << QStringLiteral(R"({"type":"kicked"})") << kKick;
    }
    void kickedFrameNotice()
    {
        QFETCH(QString, frame);
        QFETCH(QString, notice);
        // The tencent back-end is chosen on purpose: a kicked frame on the socket has to end the
        // session even when the socket is not the channel that carries the messages.
        scriptSession(
            QStringLiteral("7"), QJsonObject{{QStringLiteral("provider"), QStringLiteral("tencent")}});
        QCOMPARE(QCoro::waitFor(_im->login(QStringLiteral("a"), QStringLiteral("b"))), std::nullopt);
        QTRY_VERIFY(_im->socketUp());
        _server->pushAll(frame);
        QTRY_VERIFY(!_im->signedIn());
        QCOMPARE(_im->takeSessionNotice(), std::optional(notice));
    }

    void aLateAnswerWritesNothing_data()
    {
        QTest::addColumn<bool>("nextUserSignsIn");
        QTest::newRow("after sign-out") << false;
        QTest::newRow("during the next session") << true;
    }
    void aLateAnswerWritesNothing()
    {
        QFETCH(bool, nextUserSignsIn);
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        // Scripted only now, because the sign-in fetches the call switches too and would otherwise
        // have stored the value already.
        answerLate(QStringLiteral("GET"), QStringLiteral("/api/v1/call-features"),
            QJsonObject{{QStringLiteral("group_voice_enabled"), false}}, 300);
        auto late = _im->refreshCallFeatures();
        // Long enough for the request to leave, short enough that the 300 ms reply is still due
        // when logout() runs.
        QTest::qWait(20);
        _im->logout();
        if (nextUserSignsIn)
            QCOMPARE(signIn(QStringLiteral("8")), std::nullopt);
        QCoro::waitFor(std::move(late));
        // Sign-out keeps the call switches, so a false written by the late reply would stay
        // visible here. The current id must likewise be that of the next user, or the placeholder,
        // and not the old 7.
        QVERIFY(keptOf(_im).settings.groupVoiceCallsOn);
        QCOMPARE(currentUserId(), nextUserSignsIn ? QStringLiteral("8") : QStringLiteral("me"));
    }

    void aLateSessionEntryAfterSignOutSignsNobodyIn()
    {
        scriptSession(QStringLiteral("7"));
        // Credentials are a late step of the entry. The delay holds login() there, with a token
        // and a user already received, while the 100 ms wait below lets it get that far.
        answerLate(QStringLiteral("GET"), QStringLiteral("/api/v1/im/credentials"), QJsonObject{}, 300);
        auto login = _im->login(QStringLiteral("a"), QStringLiteral("b"));
        QTest::qWait(100);
        _im->logout();
        // The interrupted call must report an error and not success, since nobody is signed in
        // when it ends. No socket may have been opened for it either.
        QVERIFY(QCoro::waitFor(std::move(login)).has_value());
        settle();
        QVERIFY(!_im->signedIn());
        QVERIFY(!sessionOf(_im).signedInUser);
        QVERIFY(_server->sockets().isEmpty());
    }

    void signOutClearsExactlyThePerUserState()
    {
        // What follows gives fields in each group a value that differs from its default, since a
        // field left at its default would look cleared whatever sign-out did.
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        sessionOf(_im).chats.drafts.insert(QStringLiteral("c1"), QStringLiteral("草稿"));
        sessionOf(_im).messages.hiddenMessageIds.insert(QStringLiteral("c1"), {QStringLiteral("m1")});
        User known;
        known.id = QStringLiteral("u1");
        sessionOf(_im).users.knownUsers.insert(known.id, known);
        sessionOf(_im).users.onlineIds.insert(QStringLiteral("u1"));
        Chat chat;
        chat.id = QStringLiteral("c1");
        sessionOf(_im).chats.list.append(chat);
        sessionOf(_im).groups.profiles.insert(QStringLiteral("c1"), GroupProfile{});
        sessionOf(_im).wallet.payoutAccountList.append(PayoutAccount{});
        sessionOf(_im).chats.incomingNoticeList.append(IncomingChatNotice{
            QStringLiteral("m1"), QStringLiteral("c1"), QStringLiteral("标题"), QStringLiteral("预览")});
        // An hour is far beyond the test's run, so the timer cannot fire by itself. The QPointer
        // turns null once the timer is deleted, which lets the test follow it after ownership has
        // passed to OwnedTimer.
        auto *noticeTimer = new QTimer(_im.get());
        QPointer<QTimer> watched(noticeTimer);
        noticeTimer->start(std::chrono::hours(1));
        sessionOf(_im).chats.noticeTimers.insert_or_assign(QStringLiteral("m1"), provider_detail::OwnedTimer(noticeTimer));
        sessionOf(_im).moments.momentsUnread = 3;
        sessionOf(_im).wallet.walletBalance = 12.5;
        sessionOf(_im).chats.chatQuery = QStringLiteral("q");
        keptOf(_im).remarks.insert(QStringLiteral("7"), {{QStringLiteral("u1"), QStringLiteral("老王")}});
        keptOf(_im).viewingChatId = QStringLiteral("c1");
        keptOf(_im).pendingWrites = 2;
        // These switches fall into two groups. The theme and the call switch must keep the values
        // set here, while notifications and read receipts must go back to on.
        keptOf(_im).settings.themeMode = ThemeMode::dark;
        keptOf(_im).settings.privateVideoCallsOn = false;
        keptOf(_im).settings.notificationsOn = false;
        keptOf(_im).settings.readReceiptsOn = false;
        const int connects = keptOf(_im).socketConnects;

        _im->logout();
        // There is no wait in between: the clearing has to be finished by the time logout()
        // returns, so that nothing of the old user can be read by the next sign-in.
        QVERIFY(!_im->signedIn());
        QVERIFY(!sessionOf(_im).signedInUser);
        QVERIFY(!_im->api().token);
        QCOMPARE(currentUserId(), QStringLiteral("me"));
        QCOMPARE(_im->currentUser().id, QStringLiteral("me"));
        QCOMPARE(sessionOf(_im).realtime.provider, QStringLiteral("local"));
        QVERIFY(sessionOf(_im).chats.drafts.isEmpty());
        QVERIFY(sessionOf(_im).messages.hiddenMessageIds.isEmpty());
        QVERIFY(sessionOf(_im).users.knownUsers.isEmpty());
        QVERIFY(sessionOf(_im).users.onlineIds.isEmpty());
        QVERIFY(sessionOf(_im).chats.list.isEmpty());
        QVERIFY(sessionOf(_im).groups.profiles.isEmpty());
        QVERIFY(sessionOf(_im).wallet.payoutAccountList.isEmpty());
        QVERIFY(sessionOf(_im).chats.incomingNoticeList.isEmpty());
        QVERIFY(sessionOf(_im).chats.noticeTimers.empty());
        // Stopped at once, so it can never fire into the next session, and then deleted.
        QVERIFY(!watched || !watched->isActive());
        QTRY_VERIFY(watched.isNull());
        QCOMPARE(sessionOf(_im).moments.momentsUnread, 0);
        QCOMPARE(sessionOf(_im).wallet.walletBalance, 0.0);
        QVERIFY(sessionOf(_im).chats.chatQuery.isEmpty());
        QVERIFY(!_im->socketUp());
        QVERIFY(!_im->hasSyncTimer());
        // The person's own switches go back to their defaults.
        QVERIFY(keptOf(_im).settings.notificationsOn);
        QVERIFY(keptOf(_im).settings.readReceiptsOn);
        // Kept: the theme, call switches, remarks, what is on screen, running writes, the connection count.
        QCOMPARE(keptOf(_im).remarks.value(QStringLiteral("7")).value(QStringLiteral("u1")), QStringLiteral("老王"));
        QCOMPARE(keptOf(_im).viewingChatId, std::optional(QStringLiteral("c1")));
        QCOMPARE(keptOf(_im).pendingWrites, 2);
        QCOMPARE(keptOf(_im).settings.themeMode, ThemeMode::dark);
        QVERIFY(!keptOf(_im).settings.privateVideoCallsOn);
        QCOMPARE(keptOf(_im).socketConnects, connects);
        // Unlike the state in memory, the stored token is removed asynchronously, so this check
        // has to retry.
        QTRY_COMPARE(QCoro::waitFor(SessionStore::readToken()), std::nullopt);
    }

    // The next person whose settings cannot be fetched starts from the defaults, not from the switches
    // of whoever signed out before; the theme stays until settings load. Every road out counts: the
    // user's own sign-out, and a sign-in that fails after it loaded the settings.
    void settingsSwitchesDoNotPassToTheNextPerson_data()
    {
        QTest::addColumn<bool>("firstEntryFails");
        QTest::newRow("signed out") << false;
        QTest::newRow("sign-in failed after the settings") << true;
    }
    void settingsSwitchesDoNotPassToTheNextPerson()
    {
        QFETCH(bool, firstEntryFails);
        scriptSession(QStringLiteral("7"));
        // Both switches are turned off and the theme is set to 2, so a value carried over to the
        // next person can be told from a default.
        answer(QStringLiteral("GET"), QStringLiteral("/api/v1/me/settings"),
            QJsonObject{{QStringLiteral("theme_mode"), 2}, {QStringLiteral("notifications_enabled"), false},
                {QStringLiteral("read_receipts_enabled"), false}});
        if (firstEntryFails)
            refuse(QStringLiteral("GET"), QStringLiteral("/api/v1/im/credentials"),
                QStringLiteral("服务器错误"));
        const auto first = QCoro::waitFor(_im->login(QStringLiteral("7"), QStringLiteral("pw")));
        settle();
        QCOMPARE(first.has_value(), firstEntryFails);
        // A failed entry leaves no session to sign out of, so login() itself must already have put
        // the switches back. After a successful one they are first seen to be off, which proves
        // the settings were applied.
        if (!firstEntryFails) {
            QVERIFY(!_im->property("notificationsOn").toBool());
            QVERIFY(!_im->property("readReceiptsOn").toBool());
            _im->logout();
            settle();
        }
        QVERIFY(_im->property("notificationsOn").toBool());
        QVERIFY(_im->property("readReceiptsOn").toBool());
        // The theme outlives both ways out. In the failing row it also shows that the settings had
        // been loaded before the entry failed, so the switches were truly reset and not just never
        // set.
        QCOMPARE(_im->property("themeMode").toInt(), 2);

        // Scripting the session again also replaces the credentials refusal of the failing row.
        // The settings refusal has to come after it, or it would be overwritten.
        scriptSession(QStringLiteral("8"));
        refuse(QStringLiteral("GET"), QStringLiteral("/api/v1/me/settings"), QStringLiteral("服务器错误"));
        QCOMPARE(QCoro::waitFor(_im->login(QStringLiteral("8"), QStringLiteral("pw"))), std::nullopt);
        settle();
        QVERIFY(_im->signedIn());
        QVERIFY(_im->property("notificationsOn").toBool());
        QVERIFY(_im->property("readReceiptsOn").toBool());
        QCOMPARE(_im->property("themeMode").toInt(), 2);
        // The badge counts again for this person.
        Chat unread;
        unread.id = QStringLiteral("c1");
        unread.unreadCount = 2;
        sessionOf(_im).chats.list = {unread};
        QCOMPARE(_im->totalUnread(), 2);
    }

    // Every road out unregisters the push device, in every session of the run: a "kicked" frame ends
    // the first, a kick answer to a session check ends the second, and each removal carries the token
    // of the session it ends.
    void everySignOutUnregistersThePushDevice()
    {
        ImProvider::syncInterval = std::chrono::milliseconds(40);
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        QTRY_VERIFY(_im->socketUp());
        // Waits for the registration, so that the session has a device to unregister when the
        // frame ends it.
        QTRY_COMPARE(count(QStringLiteral("POST"), QStringLiteral("/api/v1/devices")), 1);
        // The device token is read from the request the provider sent, to be compared with the one
        // in both removals.
        const QString device = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/devices"))
                                   .first()
                                   .jsonObject()
                                   .value(QStringLiteral("token"))
                                   .toString();
        _server->pushAll(QStringLiteral(R"({"type":"kicked"})"));
        QTRY_VERIFY(!_im->signedIn());
        QTRY_COMPARE(count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices")), 1);
        QCOMPARE(_im->takeSessionNotice(), std::optional(kKick));

        scriptSession(QStringLiteral("7"));
        // The second session gets a different token. With "tok-7" in both, the headers could not
        // show which session a removal belongs to.
        answer(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/login"),
            QJsonObject{{QStringLiteral("token"), QStringLiteral("tok-7-again")},
                {QStringLiteral("user"), profile(QStringLiteral("7"))}});
        QCOMPARE(QCoro::waitFor(_im->login(QStringLiteral("7"), QStringLiteral("pw"))), std::nullopt);
        QTRY_VERIFY(_im->socketUp());
        QTRY_COMPARE(count(QStringLiteral("POST"), QStringLiteral("/api/v1/devices")), 2);
        // Refused only after the second registration has arrived, so the next 40 ms tick ends a
        // session that is fully set up.
        refuse(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), kKick);
        QTRY_VERIFY(!_im->signedIn());
        QCOMPARE(_im->takeSessionNotice(), std::optional(kKick));
        QTRY_COMPARE(count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices")), 2);
        const auto removals = requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices"));
        // By the time a removal is sent the provider has been signed out, so the request has to
        // carry the token the session had and not the one currently in memory.
        QCOMPARE(removals.at(0).header("authorization"), QByteArray("Bearer tok-7"));
        QCOMPARE(removals.at(1).header("authorization"), QByteArray("Bearer tok-7-again"));
        for (const FakeRequest &removal : removals)
            QCOMPARE(removal.query, QStringLiteral("token=") + device);
        // Gives a repeated removal time to show up; each session may send only one.
        settle();
        QCOMPARE(count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices")), 2);
    }

    void devicePushRegistersOneTokenForEveryUser()
    {
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        QTRY_COMPARE(count(QStringLiteral("POST"), QStringLiteral("/api/v1/devices")), 1);
        const QJsonObject first
            = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/devices")).first().jsonObject();
        const QString device = first.value(QStringLiteral("token")).toString();
        // The form is "local-" followed by a random (version 4) UUID in lower case: the third
        // group starts with 4 and the fourth with 8, 9, a or b.
        QVERIFY(QRegularExpression(
            QStringLiteral("^local-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(device)
                    .hasMatch());
        QCOMPARE(first,
            QJsonObject({{QStringLiteral("platform"), QStringLiteral("local")},
                {QStringLiteral("token"), device}, {QStringLiteral("bundle_id"), QString()}}));
        // The token is kept in the key-value store, apart from the per-user state, which is why it
        // survives both the sign-out and the new provider below.
        QCOMPARE(_kv->store().text(DevicePush::kStoreKey), std::optional(device));

        _im->logout();
        QTRY_COMPARE(count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices")), 1);
        const auto removal = requestsTo(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices")).first();
        QCOMPARE(removal.query, QStringLiteral("token=") + device);
        // The removal still carries the token of the session that just ended.
        QCOMPARE(removal.header("authorization"), QByteArray("Bearer tok-7"));

        // A new provider (a restart) and another user: the same device token.
        _im = std::make_unique<ImProvider>();
        // The count goes on from the first session because the server is the same one, so the
        // second registration is the last request recorded.
        QCOMPARE(signIn(QStringLiteral("8")), std::nullopt);
        QTRY_COMPARE(count(QStringLiteral("POST"), QStringLiteral("/api/v1/devices")), 2);
        QCOMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/devices"))
                     .last()
                     .jsonObject()
                     .value(QStringLiteral("token"))
                     .toString(),
            device);
    }

    void aRemovedDeviceTokenIsMadeAnew()
    {
        // A stored token is used as it stands. "local-old" does not have the UUID form a generated
        // one has, yet it is registered unchanged.
        _kv->store().setText(DevicePush::kStoreKey, QStringLiteral("local-old"));
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        QTRY_COMPARE(count(QStringLiteral("POST"), QStringLiteral("/api/v1/devices")), 1);
        QCOMPARE(requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/devices"))
                     .first()
                     .jsonObject()
                     .value(QStringLiteral("token")),
            QJsonValue(QStringLiteral("local-old")));

        // With the key gone and a new provider in place, sign-in has to generate a token. It must
        // differ from the old one, which shows that no copy outlived the stored value.
        _kv->store().remove(DevicePush::kStoreKey);
        _im = std::make_unique<ImProvider>();
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        QTRY_COMPARE(count(QStringLiteral("POST"), QStringLiteral("/api/v1/devices")), 2);
        const QString fresh = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/devices"))
                                  .last()
                                  .jsonObject()
                                  .value(QStringLiteral("token"))
                                  .toString();
        QVERIFY(fresh.startsWith(QStringLiteral("local-")));
        QVERIFY(fresh != QStringLiteral("local-old"));
    }

    void aKickAnswerToTheDeviceRemovalSignsNobodyOut()
    {
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        QTRY_COMPARE(count(QStringLiteral("POST"), QStringLiteral("/api/v1/devices")), 1);
        // The 600 ms delay makes the refusal arrive in the next user's session. signIn() does not
        // script the DELETE path, so this reply stays in force through the second sign-in.
        refuseLate(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices"), kKick, 600);
        _im->logout();
        // The next user signs in before the removal is refused.
        QCOMPARE(signIn(QStringLiteral("8")), std::nullopt);
        QVERIFY(_im->signedIn());
        QTRY_COMPARE(count(QStringLiteral("DELETE"), QStringLiteral("/api/v1/devices")), 1);
        // Outlasts the 600 ms delay, so the kick answer has come in before the last checks. It
        // concerns the session of user 7, so user 8 must stay signed in and get no notice.
        QTest::qWait(800);
        QVERIFY(_im->signedIn());
        QCOMPARE(keptOf(_im).sessionNotice, std::nullopt);
    }

    void signOutWhileTheServerIsAwayCompletesAtOnce()
    {
        QCOMPARE(signIn(QStringLiteral("7")), std::nullopt);
        // With the server gone the removal of the device cannot succeed. logout() must start it
        // without waiting for it, which the limit of 100 ms checks.
        _server.reset();
        QElapsedTimer clock;
        clock.start();
        _im->logout();
        QVERIFY(clock.elapsed() < 100);
        QVERIFY(!_im->signedIn());
        // Lets the failed request come to its end while the provider still exists.
        settle();
    }
};

// Runs the tests on a QCoreApplication without a GUI, which is enough for the network and the
// timers. The generated moc file is included after it because the class with Q_OBJECT is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TstImProviderSession)
#include "tst_im_provider_session.moc"
