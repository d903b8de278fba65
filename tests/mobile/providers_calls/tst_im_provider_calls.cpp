/*
 * Feeds call frames, scripted server answers and user actions to an ImProvider and checks its
 * current call, the requests it posts and the media it joins. init() builds a fresh provider,
 * server and stores for each test and signs user 100 in by writing the state directly. A test
 * seeds a call through setCall() or a frame, acts, then reads call(), posts(), _rung and _rooms.
 * The permission gate, server address, current user id and drop delay are static, so init() and
 * cleanup() set them anew around each test. Waiting checks are used where a phase changes after an
 * await.
 */
#include "mobile/core/io/session_store.h"
#include "mobile/models/current_user.h"
#include "mobile/providers/im_provider.h"
#include "support/await_task.h"
#include "support/fake_call_media.h"
#include "support/fake_secret_store.h"
#include "support/fake_server.h"
#include "support/provider_probe.h"
#include "support/temp_key_value_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

using testing::awaitTask;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(CallPhase)
Q_DECLARE_METATYPE(ActiveCall)
Q_DECLARE_METATYPE(std::optional<ActiveCall>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(FakeReply)

namespace {

// User ids are text here although the server may send numbers: frames carry 200 or 100 as numbers
// in some rows and must still match these.
const QString kMe = u"100"_s;
const QString kPeer = u"200"_s;
const QString kGroup = u"g1"_s;
// The answer expected from startCall(), startGroupCall() and acceptActiveCall() while no
// permission gate is installed.
const QString kRefusal = u"桌面端暂不支持通话"_s;

// An empty optional means the call may go on; a text would be the reason for refusing it.
QCoro::Task<std::optional<QString>> allowCalls(bool)
{
    co_return std::nullopt;
}

// The gate that lets every call through, for the paths behind the permission step.
struct OpenGate {
    // The gate is static, so it is tied to a scope: a failed QCOMPARE returns from the test early,
    // and the destructor still takes the gate out.
    OpenGate() { CallMediaSession::setPermissionGate([](bool video) { return allowCalls(video); }); }
    ~OpenGate() { CallMediaSession::setPermissionGate({}); }
};

QJsonArray ids(const QStringList &list)
{
    QJsonArray out;
    for (const QString &id : list)
        out.append(id);
    return out;
}

// Builds a call whose joined list holds just the side that started it. An outgoing group call
// (kind 2) has no single other side, so its peer is the user: callOf(s1, true, 2, ...) gives peer
// 100 and joined {100}, while callOf(s1, false, 2, ...) gives peer 200 and joined {200}.
ActiveCall callOf(const QString &session, bool outgoing, int kind, CallPhase phase, int media = 1)
{
    ActiveCall c;
    c.sessionId = session;
    c.peerId = outgoing && kind == 2 ? kMe : kPeer;
    c.isOutgoing = outgoing;
    c.media = media;
    c.kind = kind;
    c.memberIds = {kMe, kPeer};
    c.joinedIds = {outgoing ? kMe : kPeer};
    c.phase = phase;
    return c;
}

// Gives the empty result its full type. A bare std::nullopt in a row would have a type of its own
// and not match the column's.
std::optional<QString> noText()
{
    return std::nullopt;
}

// What awaitTask holds for an operation that completed with `result`.
std::optional<std::optional<QString>> completedWith(std::optional<QString> result)
{
    // The outer optional says the task delivered a value, the inner one whether that value is a
    // failure text. Success is therefore a filled outer holding an empty inner, and must not
    // collapse into an empty outer.
    return std::optional<std::optional<QString>>(std::in_place, std::move(result));
}

} // namespace

// The call side of the state object against a scripted server and recording media stand-ins.
class TstImProviderCalls : public QObject {
    Q_OBJECT

    std::unique_ptr<TempKeyValueStore> _kv;
    std::unique_ptr<FakeServer> _server;
    // Shared with the provider's media back-ends, so a test can read which rooms were connected,
    // hold a connect or make a device call fail.
    std::shared_ptr<FakeMediaRoomClient> _rooms;
    std::unique_ptr<ImProvider> _im;
    // Session ids handed to the incoming-call hook, in order. A session listed twice would mean it
    // rang twice.
    QStringList _rung;

    void actAsMe()
    {
        User me;
        me.id = kMe;
        me.nickname = u"我"_s;
        sessionOf(_im).signedInUser = me;
        ImProviderProbe::signedIn(*_im) = true;
        _im->api().token = u"tok"_s;
        setCurrentUserId(kMe);
    }
    // Puts a call in place without a frame or request, so the hook is not called and _rung stays
    // as it was.
    void setCall(const ActiveCall &call) { sessionOf(_im).calls.activeCall = call; }
    // Returns a copy, so a value taken before an action can be compared with the call after it.
    std::optional<ActiveCall> call() const { return _im->activeCall(); }
    // Delivers a frame as the JSON text a socket would bring, straight into the provider's
    // handler. The object is taken by value, so the type is added to a copy and a caller can send
    // the same frame again.
    void frame(const QString &type, QJsonObject f)
    {
        f.insert(u"type"_s, type);
        _im->_onSocketEvent(QString::fromUtf8(QJsonDocument(f).toJson(QJsonDocument::Compact)));
    }
    // The session id is part of the path, so the counts tell which session a request was meant
    // for, not just that one was made.
    int posts(const QString &path) const { return _server->count(u"POST"_s, path); }
    // Media details for session s1 on the "local" provider, which leads the join to the fake room
    // client. Tests that accept a call need this or an answer of their own, because the join
    // fetches it before connecting.
    void answerCredentials()
    {
        _server->on(u"GET"_s, u"/api/v1/call-sessions/s1/credentials"_s,
            FakeReply::ok(QJsonObject{{u"provider"_s, u"local"_s}, {u"url"_s, u"wss://m.example"_s},
                {u"token"_s, u"t"_s}}));
    }

private slots:
    void init()
    {
        // The ended call is held this long before it goes. The checks of a held call come after a
        // request or two, which a loaded sanitizer run can stretch past a shorter delay: the call is
        // then gone, and its empty optional read as a ringing one.
        ImProvider::callDropDelay = std::chrono::milliseconds(300);
        _kv = std::make_unique<TempKeyValueStore>();
        SessionStore::setSecretStore(std::make_shared<FakeSecretStore>());
        _server = std::make_unique<FakeServer>();
        QVERIFY(_server->isListening());
        // The server has to be listening first, because its address is what requests are sent to.
        ApiClient::useBaseUrl(_server->baseUrl());
        _rooms = std::make_shared<FakeMediaRoomClient>();
        _im = std::make_unique<ImProvider>(CallMediaSession::Backends{
            _rooms, std::make_shared<FakeTrtcEngine>(), std::make_shared<FakeMeetingChannel>()});
        _rung.clear();
        // The hook writes into _rung through this object, so cleanup() destroys the provider while
        // the object is still there.
        _im->setIncomingCallHook([this](const QString &id) { _rung.append(id); });
        // Needs the provider to exist, since the signed-in state is written into it.
        actAsMe();
        // Accepts the session actions for s1 by default. A test replaces a single route to script
        // a failure, and tests using s0 or s9 script those paths themselves.
        for (const char *suffix : {"accept", "reject", "cancel", "hangup", "leave", "end"})
            _server->on(u"POST"_s, u"/api/v1/call-sessions/s1/"_s + QLatin1String(suffix), FakeReply::ok());
        // A dropped call makes the provider fetch the history again, so an answer is ready even in
        // tests that are not about history.
        _server->on(u"GET"_s, u"/api/v1/calls"_s, FakeReply::ok(QJsonArray()));
    }
    void cleanup()
    {
        CallMediaSession::setPermissionGate({});
        // The provider goes first, while the server and the stores it works with still exist.
        _im.reset();
        _server.reset();
        SessionStore::setSecretStore(nullptr);
        _kv.reset();
        resetCurrentUserId();
    }

    // ---- the invitation -------------------------------------------------------------------------

    void invite_data()
    {
        QTest::addColumn<QJsonObject>("invite");
        QTest::addColumn<std::optional<ActiveCall>>("before");
        QTest::addColumn<bool>("rings");
        QTest::addColumn<QStringList>("joined");

        // The smallest invitation that rings. The other rows change one thing in it, and since
        // insert() replaces an existing key, with("caller_id", ...) overrides the caller and does
        // not add a second one.
        const QJsonObject base{{u"session_id"_s, u"s1"_s}, {u"caller_id"_s, kPeer}};
        const auto with = [&base](const char *key, const QJsonValue &v) {
            QJsonObject o = base;
            o.insert(QLatin1String(key), v);
            return o;
        };
        // Covers two rules at once: from_id stands in for a missing caller_id, and the number 200
        // is read as the id "200".
        QJsonObject fromOnly = base;
        fromOnly.remove(u"caller_id"_s);
        fromOnly.insert(u"from_id"_s, 200);
        QJsonObject noSession = base;
        noSession.remove(u"session_id"_s);

        QTest::newRow("rings, caller is the only joined") << base << std::optional<ActiveCall>() << true
                                                          << QStringList{kPeer};
        QTest::newRow("joined list from the frame")
            << with("joined_ids", ids({kPeer, u"300"_s})) << std::optional<ActiveCall>() << true
            << QStringList{kPeer, u"300"_s};
        QTest::newRow("caller from from_id") << fromOnly << std::optional<ActiveCall>() << true
                                             << QStringList{kPeer};
        // An empty caller is refused like a missing one; there would be nobody to show or to list
        // as joined.
        QTest::newRow("no caller") << with("caller_id", u""_s) << std::optional<ActiveCall>() << false
                                   << QStringList();
        QTest::newRow("from me") << with("caller_id", kMe) << std::optional<ActiveCall>() << false
                                 << QStringList();
        QTest::newRow("no session id") << noSession << std::optional<ActiveCall>() << false << QStringList();
        // A ringing or active call blocks the invitation for another session, whether the user
        // placed that call or received it. An ended one that is waiting for its drop does not.
        QTest::newRow("while ringing")
            << base << std::optional(callOf(u"s0"_s, true, 1, CallPhase::ringing)) << false << QStringList();
        QTest::newRow("while active")
            << base << std::optional(callOf(u"s0"_s, false, 1, CallPhase::active)) << false << QStringList();
        QTest::newRow("replaces an ended call still held")
            << base << std::optional(callOf(u"s0"_s, false, 1, CallPhase::ended)) << true << QStringList{kPeer};
    }
    void invite()
    {
        QFETCH(QJsonObject, invite);
        QFETCH(std::optional<ActiveCall>, before);
        QFETCH(bool, rings);
        QFETCH(QStringList, joined);
        // Written directly because a row may ask for no call at all, which setCall() cannot
        // express.
        sessionOf(_im).calls.activeCall = before;

        frame(u"call.invite"_s, invite);

        // A refused invitation must leave the call before it equal in all compared fields, not
        // just keep its session id, and must not reach the hook.
        if (!rings) {
            QCOMPARE(call(), before);
            QVERIFY(_rung.isEmpty());
            return;
        }
        QVERIFY(call());
        QCOMPARE(call()->sessionId, u"s1"_s);
        QCOMPARE(call()->peerId, kPeer);
        QCOMPARE(call()->isOutgoing, false);
        QCOMPARE(call()->phase, CallPhase::ringing);
        QCOMPARE(call()->joinedIds, joined);
        QCOMPARE(_rung, QStringList{u"s1"_s});
    }

    // Only the own back-end delivers call frames.
    void invitesOnlyOnTheOwnBackend()
    {
        sessionOf(_im).realtime.provider = u"tencent"_s;
        frame(u"call.invite"_s, {{u"session_id"_s, u"s1"_s}, {u"caller_id"_s, kPeer}});
        QVERIFY(!call());
        QVERIFY(_rung.isEmpty());
    }

    // ---- frames on the current call -------------------------------------------------------------

    void frames_data()
    {
        QTest::addColumn<ActiveCall>("before");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<CallPhase>("phase");
        QTest::addColumn<QStringList>("joined");

        // The two starting points differ in who has joined: {100} for the placed call and {200}
        // for the incoming group call. Rows whose frame has no joined list expect these to stay.
        const ActiveCall outRinging = callOf(u"s1"_s, true, 1, CallPhase::ringing);
        const ActiveCall groupIn = callOf(u"s1"_s, false, 2, CallPhase::active);
        const QStringList two{kMe, kPeer};
        // Overrides the session id that frames() puts in, so the frame is about a call other than
        // the current one and must change nothing.
        const QJsonObject other{{u"session_id"_s, u"s9"_s}};

        // Acceptance starts the media join for a placed call, so the phase reaches active after
        // the credentials arrive and not within the frame itself.
        QTest::newRow("accept answers a placed call")
            << outRinging << u"call.accept"_s << QJsonObject{{u"joined_ids"_s, ids(two)}} << CallPhase::active
            << two;
        QTest::newRow("accept of another session") << outRinging << u"call.accept"_s << other
                                                   << CallPhase::ringing << QStringList{kMe};
        // The call was already active on this side, so the phase stays; the joined list is
        // replaced by the frame's, here {200} by {200, 300}.
        QTest::newRow("accept on an incoming call only updates the lists")
            << groupIn << u"call.accept"_s << QJsonObject{{u"joined_ids"_s, ids({kPeer, u"300"_s})}}
            << CallPhase::active << QStringList{kPeer, u"300"_s};
        QTest::newRow("private reject ends") << outRinging << u"call.reject"_s
                                             << QJsonObject{{u"actor_id"_s, kPeer}} << CallPhase::ended
                                             << QStringList{kMe};
        // One member declining does not end the call for the others. With actor 300 and user 100
        // the call stays active; the next row sends the same frame with actor 100 and it ends.
        QTest::newRow("a member declines a group call")
            << groupIn << u"call.reject"_s
            << QJsonObject{{u"kind"_s, 2}, {u"scope"_s, u"member"_s}, {u"actor_id"_s, u"300"_s}}
            << CallPhase::active << QStringList{kPeer};
        QTest::newRow("my own decline of a group call ends it")
            << groupIn << u"call.reject"_s
            << QJsonObject{{u"kind"_s, 2}, {u"scope"_s, u"member"_s}, {u"actor_id"_s, kMe}} << CallPhase::ended
            << QStringList{kPeer};
        // With scope "all" the call ends without the frame naming an actor.
        QTest::newRow("group reject for all ends")
            << groupIn << u"call.reject"_s << QJsonObject{{u"kind"_s, 2}, {u"scope"_s, u"all"_s}}
            << CallPhase::ended << QStringList{kPeer};
        QTest::newRow("another member leaves")
            << groupIn << u"call.leave"_s
            << QJsonObject{{u"actor_id"_s, u"300"_s}, {u"scope"_s, u"member"_s}, {u"joined_ids"_s, ids({kPeer})}}
            << CallPhase::active << QStringList{kPeer};
        QTest::newRow("leave for all ends")
            << groupIn << u"call.leave"_s << QJsonObject{{u"actor_id"_s, u"300"_s}, {u"scope"_s, u"all"_s}}
            << CallPhase::ended << QStringList{kPeer};
        // The actor comes as the number 100 and without a scope; matching the user's own id is
        // enough to end the call here.
        QTest::newRow("I left elsewhere") << groupIn << u"call.leave"_s << QJsonObject{{u"actor_id"_s, 100}}
                                          << CallPhase::ended << QStringList{kPeer};
        // These frames end the call without any further field, as long as the session matches. The
        // paired row with s9 shows the session being checked for each of the four types.
        for (const char *t : {"call.cancel", "call.hangup", "call.timeout", "call.end"}) {
            QTest::newRow(t) << outRinging << QString::fromLatin1(t) << QJsonObject() << CallPhase::ended
                             << QStringList{kMe};
            QTest::newRow((QByteArray(t) + " of another session").constData())
                << outRinging << QString::fromLatin1(t) << other << CallPhase::ringing << QStringList{kMe};
        }
        // A frame type the provider does not act on leaves the call ringing instead of ending it.
        QTest::newRow("unknown call frame") << outRinging << u"call.ring"_s << QJsonObject()
                                            << CallPhase::ringing << QStringList{kMe};
    }
    void frames()
    {
        QFETCH(ActiveCall, before);
        QFETCH(QString, type);
        QFETCH(QJsonObject, extra);
        QFETCH(CallPhase, phase);
        QFETCH(QStringList, joined);
        // The accepted placed call fetches credentials for its join. Without them the join would
        // fail and end the call instead of making it active.
        answerCredentials();
        setCall(before);
        QJsonObject f{{u"session_id"_s, u"s1"_s}};
        // The row's fields are laid over the default session s1, so a row that carries s9 wins.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            f.insert(it.key(), it.value());

        frame(type, f);

        QTRY_COMPARE(call()->phase, phase);
        QCOMPARE(call()->joinedIds, joined);
        // Polling ends when the call is gone, so the history check after it sees the fetch made by
        // the drop.
        if (phase == CallPhase::ended) {
            // The ended call stays for the drop delay, then goes, and the history is fetched again.
            QTRY_VERIFY(!call());
            QTRY_COMPARE(_server->count(u"GET"_s, u"/api/v1/calls"_s), 1);
        }
        // A failed join posts a hang-up of its own, and an end reported by a frame needs no
        // answer, so the count stays zero in each row.
        QCOMPARE(posts(u"/api/v1/call-sessions/s1/hangup"_s), 0);
    }

    // ---- placing ----------------------------------------------------------------------------------

    void startCallChecks_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<int>("media");
        QTest::addColumn<QString>("switchOff");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("gateOpen");
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<std::optional<QString>>("result");
        // Whether the request may reach the server. The local checks must stop a bad call before
        // that.
        QTest::addColumn<bool>("sends");

        const FakeReply placed = FakeReply::ok(QJsonObject{{u"session_id"_s, u"s1"_s}});
        // Sends defaults to false, so the rows decided locally leave it out. An empty switch name
        // means both kinds of call are on.
        const auto row = [&](const char *name, QString peer, int media, QString off, bool busy, bool gate,
                             FakeReply answer, std::optional<QString> result, bool sends = false) {
            QTest::newRow(name) << peer << media << off << busy << gate << answer << result << sends;
        };
        row("empty peer", u""_s, 1, {}, false, true, placed, u"对端无效"_s);
        row("peer not a number", u"abc"_s, 1, {}, false, true, placed, u"对端无效"_s);
        row("peer zero", u"0"_s, 1, {}, false, true, placed, u"对端无效"_s);
        // Rows with two faults fix the order of the checks: peer "x" with medium 7 reports the
        // peer, and a switched-off video call during another call reports the switch.
        row("peer check before the medium", u"x"_s, 7, {}, false, true, placed, u"对端无效"_s);
        row("bad medium", kPeer, 3, {}, false, true, placed, u"通话类型无效"_s);
        row("voice switched off", kPeer, 1, u"voice"_s, false, true, placed, u"私聊语音通话未开启"_s);
        row("video switched off", kPeer, 2, u"video"_s, false, true, placed, u"私聊视频通话未开启"_s);
        row("switch before the busy check", kPeer, 2, u"video"_s, true, true, placed, u"私聊视频通话未开启"_s);
        row("a call in progress", kPeer, 1, {}, true, true, placed, u"当前已有通话"_s);
        // Peer, medium, switch and busy checks would pass here, so the missing gate alone decides.
        row("the desktop gate refuses", kPeer, 2, {}, false, false, placed, kRefusal);
        row("server refuses", kPeer, 1, {}, false, true, FakeReply::fail(1, u"对方正在通话中"_s),
            u"对方正在通话中"_s, true);
        // An accepted request without a session id cannot be followed up, cancelled or joined, so
        // it counts as failed and no call is set.
        row("answer without a session", kPeer, 1, {}, false, true, FakeReply::ok(QJsonObject()), u"发起失败"_s,
            true);
        row("answer not an object", kPeer, 1, {}, false, true, FakeReply::ok(QJsonArray()), u"发起失败"_s, true);
        row("placed", kPeer, 2, {}, false, true, placed, noText(), true);
    }
    void startCallChecks()
    {
        QFETCH(QString, peer);
        QFETCH(int, media);
        QFETCH(QString, switchOff);
        QFETCH(bool, busy);
        QFETCH(bool, gateOpen);
        QFETCH(FakeReply, answer);
        QFETCH(std::optional<QString>, result);
        QFETCH(bool, sends);
        // Filled just for rows that want the gate open; otherwise the provider's refusal without a
        // gate is what is tested. It lasts until the test returns.
        std::optional<OpenGate> gate;
        if (gateOpen)
            gate.emplace();
        // The column names the switch to turn off: "video" leaves voice on and turns video off,
        // and an empty value leaves both on.
        keptOf(_im).settings.privateVoiceCallsOn = switchOff != u"voice"_s;
        keptOf(_im).settings.privateVideoCallsOn = switchOff != u"video"_s;
        if (busy)
            setCall(callOf(u"s0"_s, false, 1, CallPhase::active));
        // Empty or the busy call s0, depending on the row. A failed placing must leave exactly
        // this behind.
        const auto before = call();
        _server->on(u"POST"_s, u"/api/v1/call-sessions"_s, answer);
        // Never answered, so the media preparation of a placed call stays pending and cannot move
        // the call on while its ringing state is checked.
        _server->on(u"GET"_s, u"/api/v1/call-sessions/s1/credentials"_s, FakeReply::noAnswer());

        QCOMPARE(awaitTask(_im->startCall(peer, u"c1"_s, media)).value, completedWith(result));

        QCOMPARE(posts(u"/api/v1/call-sessions"_s), sends ? 1 : 0);
        // The body is compared as bytes, so the order counts and the peer must go out as a number
        // though it is kept as text: for medium 1 it reads
        // {"peer_id":200,"media":1,"conversation_ref":"c1"}.
        if (sends) {
            // In this key order.
            QCOMPARE(_server->last(u"POST"_s, u"/api/v1/call-sessions"_s)->body,
                R"({"peer_id":200,"media":)" + QByteArray::number(media) + R"(,"conversation_ref":"c1"})");
        }
        // A text means the placing failed, whether here or at the server, so what follows applies
        // to the placed row alone.
        if (result) {
            QCOMPARE(call(), before);
            return;
        }
        QCOMPARE(call()->sessionId, u"s1"_s);
        QCOMPARE(call()->isOutgoing, true);
        // The one row that gets here places a video call, hence the fixed 2.
        QCOMPARE(call()->media, 2);
        QCOMPARE(call()->conversationRef, u"c1"_s);
        QCOMPARE(call()->memberIds, (QStringList{kMe, kPeer}));
        // Both people are members from the start, but the peer counts as joined once they accept.
        QCOMPARE(call()->joinedIds, QStringList{kMe});
        QCOMPARE(call()->phase, CallPhase::ringing);
        // The media of a placed call is prepared while it rings.
        QTRY_COMPARE(_server->count(u"GET"_s, u"/api/v1/call-sessions/s1/credentials"_s), 1);
    }

    void startGroupCallChecks_data()
    {
        QTest::addColumn<QString>("chatId");
        QTest::addColumn<int>("media");
        QTest::addColumn<QString>("switchOff");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("gateOpen");
        // The rows with a text are all decided before a request is made, so an empty result also
        // means exactly one request.
        QTest::addColumn<std::optional<QString>>("result");

        QTest::newRow("no conversation") << u""_s << 1 << QString() << false << true << std::optional(u"会话无效"_s);
        QTest::newRow("bad medium") << kGroup << 0 << QString() << false << true << std::optional(u"通话类型无效"_s);
        QTest::newRow("voice off") << kGroup << 1 << u"voice"_s << false << true
                                   << std::optional(u"群语音通话未开启"_s);
        QTest::newRow("video off") << kGroup << 2 << u"video"_s << false << true
                                   << std::optional(u"群视频通话未开启"_s);
        // Conversation p1 is private, so two checks could refuse it; the busy text shows that the
        // current call is looked at first.
        QTest::newRow("busy before the group check")
            << u"p1"_s << 1 << QString() << true << true << std::optional(u"当前已有通话"_s);
        QTest::newRow("private conversation") << u"p1"_s << 1 << QString() << false << true
                                              << std::optional(u"仅群聊可发起群通话"_s);
        // A conversation missing from the list cannot be shown to be a group, so it gets the same
        // text as a private one.
        QTest::newRow("unknown conversation") << u"zz"_s << 1 << QString() << false << true
                                              << std::optional(u"仅群聊可发起群通话"_s);
        QTest::newRow("gate refuses") << kGroup << 1 << QString() << false << false << std::optional(kRefusal);
        QTest::newRow("placed") << kGroup << 1 << QString() << false << true << noText();
    }
    void startGroupCallChecks()
    {
        QFETCH(QString, chatId);
        QFETCH(int, media);
        QFETCH(QString, switchOff);
        QFETCH(bool, busy);
        QFETCH(bool, gateOpen);
        QFETCH(std::optional<QString>, result);
        std::optional<OpenGate> gate;
        if (gateOpen)
            gate.emplace();
        keptOf(_im).settings.groupVoiceCallsOn = switchOff != u"voice"_s;
        keptOf(_im).settings.groupVideoCallsOn = switchOff != u"video"_s;
        if (busy)
            setCall(callOf(u"s0"_s, false, 1, CallPhase::ringing));
        Chat group;
        group.id = kGroup;
        group.title = u"周末小组"_s;
        group.type = ChatType::group;
        group.memberIds = {kMe, kPeer, u"300"_s};
        // Keeps the default type, which the provider must not take for a group.
        Chat priv;
        priv.id = u"p1"_s;
        priv.memberIds = {kPeer};
        sessionOf(_im).chats.list = {group, priv};
        // Without member lists in the answer the conversation's own members and "me" stand in.
        _server->on(u"POST"_s, u"/api/v1/call-sessions"_s, FakeReply::ok(QJsonObject{{u"session_id"_s, u"s1"_s}}));
        // Left unanswered so that preparing the media cannot change the call under the checks
        // below.
        _server->on(u"GET"_s, u"/api/v1/call-sessions/s1/credentials"_s, FakeReply::noAnswer());

        QCOMPARE(awaitTask(_im->startGroupCall(chatId, media)).value, completedWith(result));

        QCOMPARE(posts(u"/api/v1/call-sessions"_s), result ? 0 : 1);
        if (result)
            return;
        // Unlike a private call, a group call names its conversation and no peer. The parsed
        // object is compared, so key order does not matter here.
        QCOMPARE(_server->last(u"POST"_s, u"/api/v1/call-sessions"_s)->jsonObject(),
            (QJsonObject{{u"conversation_id"_s, kGroup}, {u"media"_s, 1}}));
        QCOMPARE(call()->kind, 2);
        // A group call has no single other side, so the user's own id takes the peer's place, as
        // in callOf().
        QCOMPARE(call()->peerId, kMe);
        QCOMPARE(call()->title, u"周末小组"_s);
        QCOMPARE(call()->memberIds, group.memberIds);
        QCOMPARE(call()->joinedIds, QStringList{kMe});
        QCOMPARE(call()->conversationRef, kGroup);
    }

    // ---- answering, declining, hanging up -------------------------------------------------------

    void hangupPaths_data()
    {
        // The path follows from kind, direction and phase. A placed call that still rings is
        // cancelled in both kinds. Otherwise a private call is hung up, while a group call is
        // ended for everyone just when the user placed it and it is active; in the other cases the
        // user leaves. So a placed group call gives "cancel" while ringing, "leave" while
        // connecting and "end" once active.
        QTest::addColumn<ActiveCall>("before");
        QTest::addColumn<QString>("suffix");

        QTest::newRow("private, placed, ringing") << callOf(u"s1"_s, true, 1, CallPhase::ringing) << u"cancel"_s;
        QTest::newRow("private, placed, active") << callOf(u"s1"_s, true, 1, CallPhase::active) << u"hangup"_s;
        QTest::newRow("private, placed, connecting")
            << callOf(u"s1"_s, true, 1, CallPhase::connecting) << u"hangup"_s;
        QTest::newRow("private, incoming, ringing")
            << callOf(u"s1"_s, false, 1, CallPhase::ringing) << u"hangup"_s;
        QTest::newRow("private, incoming, active") << callOf(u"s1"_s, false, 1, CallPhase::active) << u"hangup"_s;
        QTest::newRow("group, placed, ringing") << callOf(u"s1"_s, true, 2, CallPhase::ringing) << u"cancel"_s;
        QTest::newRow("group, placed, active") << callOf(u"s1"_s, true, 2, CallPhase::active) << u"end"_s;
        QTest::newRow("group, placed, connecting") << callOf(u"s1"_s, true, 2, CallPhase::connecting) << u"leave"_s;
        QTest::newRow("group, incoming, ringing") << callOf(u"s1"_s, false, 2, CallPhase::ringing) << u"leave"_s;
        QTest::newRow("group, incoming, active") << callOf(u"s1"_s, false, 2, CallPhase::active) << u"leave"_s;
    }
    void hangupPaths()
    {
        QFETCH(ActiveCall, before);
        QFETCH(QString, suffix);
        setCall(before);

        QVERIFY(awaitTask(_im->hangupActiveCall()).succeeded());

        // Counts all five ways out, so a second request beside the right one would be noticed too.
        for (const char *s : {"cancel", "hangup", "leave", "end", "reject"})
            QCOMPARE(posts(u"/api/v1/call-sessions/s1/"_s + QLatin1String(s)), suffix == QLatin1String(s) ? 1 : 0);
        // The call is marked ended when the task finishes and stays visible until the drop delay
        // has passed.
        QCOMPARE(call()->phase, CallPhase::ended);
        QTRY_VERIFY(!call());
    }

    // Declining posts "/reject" whatever the direction; a server that fails still ends the call here,
    // and the error it had stays as the ended status.
    void declineEndsWhateverTheServerSays()
    {
        // Replaces the accepting answer from init() with a refusal.
        _server->on(u"POST"_s, u"/api/v1/call-sessions/s1/reject"_s, FakeReply::fail(1, u"通话已结束"_s));
        ActiveCall ringing = callOf(u"s1"_s, false, 1, CallPhase::ringing);
        // Set beforehand to tell the two texts apart: the server's refusal of the decline must not
        // take the place of the error already shown.
        ringing.error = kRefusal;
        setCall(ringing);

        QVERIFY(awaitTask(_im->rejectActiveCall()).succeeded());

        QCOMPARE(posts(u"/api/v1/call-sessions/s1/reject"_s), 1);
        QCOMPARE(call()->phase, CallPhase::ended);
        QCOMPARE(call()->error, std::optional(kRefusal));
    }

    // An invitation within the drop delay replaces the ended call, and the pending drop leaves it.
    void dropSparesTheCallThatReplacedTheEndedOne()
    {
        // Shorter than in init() because this test waits the whole delay out.
        ImProvider::callDropDelay = std::chrono::milliseconds(150);
        setCall(callOf(u"s0"_s, false, 1, CallPhase::ringing));
        frame(u"call.cancel"_s, {{u"session_id"_s, u"s0"_s}});
        QTRY_COMPARE(call()->phase, CallPhase::ended);
        frame(u"call.invite"_s, {{u"session_id"_s, u"s1"_s}, {u"caller_id"_s, u"300"_s}});
        QCOMPARE(call()->sessionId, u"s1"_s);

        // Twice the drop delay, so the drop planned for s0 has come due. If it cleared the current
        // call without comparing sessions, s1 would be gone now.
        QTest::qWait(300);
        QVERIFY(call());
        QCOMPARE(call()->sessionId, u"s1"_s);
        QCOMPARE(call()->phase, CallPhase::ringing);
    }

    // A slow answer to "拒绝" or "挂断" ends the session it was asked for. Here the caller called off
    // meanwhile and rang again: the new call keeps ringing and gets no request of its own.
    void lateEndActsOnItsOwnSession_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("拒绝") << u"reject"_s;
        QTest::newRow("挂断") << u"hangup"_s;
    }
    void lateEndActsOnItsOwnSession()
    {
        QFETCH(QString, action);
        setCall(callOf(u"s0"_s, false, 1, CallPhase::ringing));
        // Session s0 has no route from init(), and the delay leaves time for the caller's cancel
        // and the new invitation to arrive before the answer.
        _server->on(u"POST"_s, u"/api/v1/call-sessions/s0/"_s + action, FakeReply::ok().after(std::chrono::milliseconds(300)));
        const auto ending = testing::startTask(action == u"reject"_s ? _im->rejectActiveCall() : _im->hangupActiveCall());
        // The request must be on its way before the cancel frame comes; otherwise the action would
        // find an ended call and the overlap would not be tested.
        QTRY_COMPARE(posts(u"/api/v1/call-sessions/s0/"_s + action), 1);
        frame(u"call.cancel"_s, {{u"session_id"_s, u"s0"_s}});
        QTRY_COMPARE(call()->phase, CallPhase::ended);
        frame(u"call.invite"_s, {{u"session_id"_s, u"s1"_s}, {u"caller_id"_s, kPeer}});
        QCOMPARE(call()->sessionId, u"s1"_s);

        // From here on the late answer has been handled. Code that ended "the current call" after
        // its await would have ended s1 instead of s0.
        QTRY_VERIFY(ending->finished);
        QCOMPARE(call()->sessionId, u"s1"_s);
        QCOMPARE(call()->phase, CallPhase::ringing);
        // Checked for each way out, since an action that looked the call up again after waiting
        // could choose another path for s1.
        for (const char *suffix : {"reject", "hangup", "cancel", "leave", "end"})
            QCOMPARE(posts(u"/api/v1/call-sessions/s1/"_s + QLatin1String(suffix)), 0);
        // Leaves time for work that might follow the finished task, such as a drop of the wrong
        // call.
        QTest::qWait(150);
        QCOMPARE(call()->sessionId, u"s1"_s);
        QCOMPARE(call()->phase, CallPhase::ringing);
    }

    // An invitation for a session that already ended here is stale: no ring, no screen, whether the
    // ended call is still held or already dropped.
    void inviteForAnEndedSessionIsIgnored_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("dropped");
        // Three ways to end times two moments gives six rows. The moment matters because once the
        // call is dropped, the provider cannot recognise the session by looking at the current
        // call.
        for (const bool dropped : {false, true}) {
            const char *when = dropped ? "after the drop" : "while held";
            QTest::addRow("declined, %s", when) << u"reject"_s << dropped;
            QTest::addRow("hung up, %s", when) << u"hangup"_s << dropped;
            QTest::addRow("ended by the caller, %s", when) << u"call.cancel"_s << dropped;
        }
    }
    void inviteForAnEndedSessionIsIgnored()
    {
        QFETCH(QString, end);
        QFETCH(bool, dropped);
        const QJsonObject invite{{u"session_id"_s, u"s1"_s}, {u"caller_id"_s, kPeer}};
        // Starts from a real invitation instead of setCall(), so the hook has been called once and
        // a second ring would show in _rung.
        frame(u"call.invite"_s, invite);
        QCOMPARE(_rung, QStringList{u"s1"_s});
        // The two user actions go through the provider's methods; the remaining value is itself a
        // frame type and is sent as one.
        if (end == u"reject"_s)
            QVERIFY(awaitTask(_im->rejectActiveCall()).succeeded());
        else if (end == u"hangup"_s)
            QVERIFY(awaitTask(_im->hangupActiveCall()).succeeded());
        else
            frame(end, {{u"session_id"_s, u"s1"_s}});
        QTRY_COMPARE(call()->phase, CallPhase::ended);
        if (dropped)
            QTRY_VERIFY(!call());

        // The same frame once more, as a delayed or repeated delivery would bring it.
        frame(u"call.invite"_s, invite);
        QCOMPARE(_rung, QStringList{u"s1"_s});
        // Held case: the ended call is still there and must not go back to ringing. Dropped case:
        // no call may appear.
        QCOMPARE(call().has_value(), !dropped);
        if (!dropped)
            QCOMPARE(call()->phase, CallPhase::ended);
        // Another session still rings.
        QTRY_VERIFY(!call());
        // What is remembered is the session, not a general block on invitations: s2 from the same
        // caller rings, and the list grows to {s1, s2}.
        frame(u"call.invite"_s, {{u"session_id"_s, u"s2"_s}, {u"caller_id"_s, kPeer}});
        QCOMPARE(_rung, (QStringList{u"s1"_s, u"s2"_s}));
    }

    // A call that rang while a placed call's request was on its way stays; the placed session is
    // called off and the placing answers "当前已有通话".
    void placedCallNeverReplacesOneThatRang_data()
    {
        QTest::addColumn<bool>("group");
        QTest::newRow("private") << false;
        QTest::newRow("group") << true;
    }
    void placedCallNeverReplacesOneThatRang()
    {
        QFETCH(bool, group);
        const OpenGate gate;
        // Needed by the group row, which looks the conversation up; the private row does not use
        // it.
        Chat chat;
        chat.id = kGroup;
        chat.type = ChatType::group;
        chat.memberIds = {kMe, kPeer};
        sessionOf(_im).chats.list = {chat};
        // The session is handed out 200 ms late, which opens the gap for the invitation.
        _server->on(u"POST"_s, u"/api/v1/call-sessions"_s,
            FakeReply::ok(QJsonObject{{u"session_id"_s, u"s9"_s}}).after(std::chrono::milliseconds(200)));
        // The placed session is s9, for which init() scripts nothing, so its cancel needs a route.
        _server->on(u"POST"_s, u"/api/v1/call-sessions/s9/cancel"_s, FakeReply::ok());
        const auto placing = testing::startTask(group ? _im->startGroupCall(kGroup, 1) : _im->startCall(kPeer, {}, 1));
        // The busy check has passed by now, so the provider must look again when the answer
        // arrives.
        QTRY_COMPARE(posts(u"/api/v1/call-sessions"_s), 1);
        frame(u"call.invite"_s, {{u"session_id"_s, u"s1"_s}, {u"caller_id"_s, u"300"_s}});

        QTRY_VERIFY(placing->finished);
        QCOMPARE(placing->value, completedWith(u"当前已有通话"_s));
        QCOMPARE(call()->sessionId, u"s1"_s);
        QCOMPARE(call()->isOutgoing, false);
        QCOMPARE(call()->phase, CallPhase::ringing);
        // Waited for, because the cancel may go out after the placing has already reported its
        // result. Without it the other side would keep ringing for a call nobody holds.
        QTRY_COMPARE(posts(u"/api/v1/call-sessions/s9/cancel"_s), 1);
        // The abandoned session must not get its media prepared.
        QCOMPARE(_server->count(u"GET"_s, u"/api/v1/call-sessions/s9/credentials"_s), 0);
    }

    void acceptRefusedByTheDesktopGate()
    {
        // No OpenGate in this test, so the permission step refuses.
        setCall(callOf(u"s1"_s, false, 2, CallPhase::ringing, 2));

        QVERIFY(awaitTask(_im->acceptActiveCall()).succeeded());

        // The refusal leaves the call ringing with the reason attached, so it can still be
        // declined, and the server never hears of an accept.
        QCOMPARE(call()->phase, CallPhase::ringing);
        QCOMPARE(call()->error, std::optional(kRefusal));
        QCOMPARE(posts(u"/api/v1/call-sessions/s1/accept"_s), 0);
    }

    void acceptIgnoresPlacedCalls()
    {
        // With the gate open, the direction alone can be what stops the accept.
        OpenGate gate;
        const ActiveCall placed = callOf(u"s1"_s, true, 1, CallPhase::ringing);
        setCall(placed);
        QVERIFY(awaitTask(_im->acceptActiveCall()).succeeded());
        // The whole call is compared, so not even an error text may be left on it.
        QCOMPARE(call(), std::optional(placed));
        QCOMPARE(posts(u"/api/v1/call-sessions/s1/accept"_s), 0);
    }

    void acceptJoinsTheMedia()
    {
        OpenGate gate;
        answerCredentials();
        setCall(callOf(u"s1"_s, false, 1, CallPhase::ringing));

        QVERIFY(awaitTask(_im->acceptActiveCall()).succeeded());

        // The accept goes to the server once, and the join then takes the call through connecting
        // to active.
        QCOMPARE(posts(u"/api/v1/call-sessions/s1/accept"_s), 1);
        QCOMPARE(call()->phase, CallPhase::active);
        QVERIFY(call()->answeredAt);
        QVERIFY(!call()->error);
        QVERIFY(_im->callMedia().room());
        // The credentials are handed to the room client unchanged, address first and token second.
        QCOMPARE(_rooms->log.last(u"connect"_s).args, (QVariantList{u"wss://m.example"_s, u"t"_s}));
    }

    // A refused answer keeps the call ringing with the reason; a failing join hangs up with its text.
    void answerFailures_data()
    {
        QTest::addColumn<FakeReply>("accept");
        QTest::addColumn<FakeReply>("credentials");
        QTest::addColumn<std::optional<QString>>("error");
        // Tells the two stages apart: a failed accept leaves the call ringing, a failure after it
        // ends the call, because the server already counts it as answered.
        QTest::addColumn<CallPhase>("phase");

        const FakeReply ok = FakeReply::ok();
        const FakeReply good = FakeReply::ok(
            QJsonObject{{u"provider"_s, u"local"_s}, {u"url"_s, u"wss://m"_s}, {u"token"_s, u"t"_s}});
        QTest::newRow("accept refused") << FakeReply::fail(1, u"通话已被接听"_s) << good
                                        << std::optional(u"通话已被接听"_s) << CallPhase::ringing;
        // An answer that cannot be read as the server's format gets a general text, and the call
        // can still be accepted again.
        QTest::newRow("accept unreadable") << FakeReply::raw("<html>", "text/html") << good
                                           << std::optional(u"服务器响应异常"_s) << CallPhase::ringing;
        QTest::newRow("credentials refused") << ok << FakeReply::fail(1, u"凭证过期"_s)
                                             << std::optional(u"凭证过期"_s) << CallPhase::ended;
        // A well-formed answer of the wrong kind has no message to show, so the text for a failed
        // join is used.
        QTest::newRow("credentials not an object")
            << ok << FakeReply::ok(u"x"_s) << std::optional(u"媒体连接失败"_s) << CallPhase::ended;
        // The address is a single space and the token is missing; a blank address counts as none.
        QTest::newRow("media not configured hides the back-end's text")
            << ok << FakeReply::ok(QJsonObject{{u"provider"_s, u"local"_s}, {u"url"_s, u" "_s}})
            << std::optional(u"媒体连接失败"_s) << CallPhase::ended;
    }
    void answerFailures()
    {
        QFETCH(FakeReply, accept);
        QFETCH(FakeReply, credentials);
        QFETCH(std::optional<QString>, error);
        QFETCH(CallPhase, phase);
        OpenGate gate;
        _server->on(u"POST"_s, u"/api/v1/call-sessions/s1/accept"_s, accept);
        _server->on(u"GET"_s, u"/api/v1/call-sessions/s1/credentials"_s, credentials);
        setCall(callOf(u"s1"_s, false, 1, CallPhase::ringing));

        QVERIFY(awaitTask(_im->acceptActiveCall()).succeeded());

        QCOMPARE(call()->phase, phase);
        QCOMPARE(call()->error, error);
        // The hang-up is tied to the phase: the server is told once when the join failed after an
        // accept, and not at all while the call still rings.
        QCOMPARE(posts(u"/api/v1/call-sessions/s1/hangup"_s), phase == CallPhase::ended ? 1 : 0);
        QVERIFY(!_im->callMedia().room());
    }

    // A join whose call ended, or was replaced, while the server answered connects nothing and
    // neither touches nor hangs up the call that is current now.
    void lateJoin_data()
    {
        QTest::addColumn<QString>("overtakenBy");
        QTest::newRow("hung up") << u"hangup"_s;
        QTest::newRow("dropped, then a new invitation") << u"invite"_s;
        QTest::newRow("signed out") << u"signout"_s;
    }
    void lateJoin()
    {
        QFETCH(QString, overtakenBy);
        OpenGate gate;
        // Answers 250 ms late, so the join is still waiting when the call is taken away from it.
        _server->on(u"GET"_s, u"/api/v1/call-sessions/s1/credentials"_s,
            FakeReply::ok(QJsonObject{{u"provider"_s, u"local"_s}, {u"url"_s, u"wss://m"_s}, {u"token"_s, u"t"_s}})
                .after(std::chrono::milliseconds(250)));
        setCall(callOf(u"s1"_s, false, 1, CallPhase::ringing));
        // Held by shared pointer, so the outcome stays valid for the coroutine even if a failed
        // check leaves the test early.
        auto join = std::make_shared<testing::Outcome<void>>();
        testing::detail::capture(_im->acceptActiveCall(), join);
        // Makes sure the join is past the accept and waiting for credentials before anything
        // overtakes it.
        QTRY_COMPARE(_server->count(u"GET"_s, u"/api/v1/call-sessions/s1/credentials"_s), 1);
        QCOMPARE(call()->phase, CallPhase::connecting);

        if (overtakenBy == u"signout"_s) {
            // Sign-out removes the call at once; the frame in the other branch ends it first and
            // leaves the removal to the drop delay.
            _im->logout();
        } else {
            frame(u"call.hangup"_s, {{u"session_id"_s, u"s1"_s}});
            QTRY_VERIFY(!call());
            if (overtakenBy == u"invite"_s)
                frame(u"call.invite"_s, {{u"session_id"_s, u"s2"_s}, {u"caller_id"_s, u"300"_s}});
        }
        // Empty after a hang-up or sign-out, session s2 after the new invitation. The join must
        // leave either as it is.
        const auto now = call();
        QTRY_VERIFY(join->finished);

        QCOMPARE(call(), now);
        // No room was even created, which is stronger than one being created and closed again.
        QCOMPARE(_rooms->rooms.size(), 0);
        // The ends came by frame or sign-out, so no request is due for s1, and a join that mistook
        // s2 for its own would show up in the second count.
        for (const char *s : {"cancel", "hangup", "leave", "end"}) {
            QCOMPARE(posts(u"/api/v1/call-sessions/s1/"_s + QLatin1String(s)), 0);
            QCOMPARE(posts(u"/api/v1/call-sessions/s2/"_s + QLatin1String(s)), 0);
        }
    }

    // A hang-up while the room is still connecting releases it as soon as it is there.
    void hangupDuringConnectReleasesTheRoom()
    {
        // The ended call stays for the checks below, however long the join takes to finish.
        ImProvider::callDropDelay = std::chrono::hours(1);
        OpenGate gate;
        answerCredentials();
        // The fake keeps the connect pending until it is released, so the hang-up falls inside the
        // connect whatever the timing.
        _rooms->log.hold(u"connect"_s);
        setCall(callOf(u"s1"_s, false, 1, CallPhase::ringing));
        auto join = std::make_shared<testing::Outcome<void>>();
        testing::detail::capture(_im->acceptActiveCall(), join);
        // One connect is now waiting, so the credentials have been fetched and the room is being
        // joined.
        QTRY_COMPARE(_rooms->log.waiting(u"connect"_s), 1);

        // Completes while the connect is still held, so hanging up does not wait for the media.
        QVERIFY(awaitTask(_im->hangupActiveCall()).succeeded());
        _rooms->log.release(u"connect"_s);
        QTRY_VERIFY(join->finished);

        QCOMPARE(call()->phase, CallPhase::ended);
        // The join was overtaken, not refused, so it must not put a failure text on the ended
        // call.
        QVERIFY(!call()->error);
        QVERIFY(!_rooms->lastRoom()->live());
        // One request from the hang-up itself; the join that finds its call ended must not send a
        // second.
        QCOMPARE(posts(u"/api/v1/call-sessions/s1/hangup"_s), 1);
    }

    // ---- microphone and camera --------------------------------------------------------------------

    void toggles_data()
    {
        QTest::addColumn<int>("media");
        QTest::addColumn<bool>("cameraChanges");
        QTest::newRow("voice call") << 1 << false;
        QTest::newRow("video call") << 2 << true;
    }
    void toggles()
    {
        QFETCH(int, media);
        QFETCH(bool, cameraChanges);
        OpenGate gate;
        answerCredentials();
        setCall(callOf(u"s1"_s, false, 1, CallPhase::ringing, media));
        QVERIFY(awaitTask(_im->acceptActiveCall()).succeeded());
        // The camera starts on for a video call (2) and off for a voice call (1).
        QCOMPARE(_im->callCameraOn(), media == 2);

        QVERIFY(awaitTask(_im->toggleCallMute()).succeeded());
        QCOMPARE(_im->callMuted(), true);
        // The flag and the room's microphone are opposites: muted true goes with micOn false.
        QCOMPARE(_rooms->lastRoom()->local->micOn, false);
        QVERIFY(awaitTask(_im->toggleCallCamera()).succeeded());
        // Off in both rows: for video, true && !true is false because the toggle turned it off;
        // for voice, false && !false is false because there is no camera to turn on.
        QCOMPARE(_im->callCameraOn(), media == 2 && !cameraChanges);
        const bool front = _im->callMedia().frontCamera();
        QVERIFY(awaitTask(_im->switchCallCamera()).succeeded());
        // With the camera now off there is nothing to switch on either kind of call.
        QCOMPARE(_im->callMedia().frontCamera(), front);

        // A refused toggle puts the flag back and reports nothing.
        _rooms->log.failOn(u"setMicrophoneEnabled"_s);
        // This toggle would unmute, from true to false. The device call fails, so the flag goes
        // back to true while the task still succeeds.
        QVERIFY(awaitTask(_im->toggleCallMute()).succeeded());
        QCOMPARE(_im->callMuted(), true);
    }

    void muteWithoutACall()
    {
        // Without a room the mute choice is still kept as a flag. The camera differs: without a
        // video call the toggle does nothing.
        QVERIFY(awaitTask(_im->toggleCallMute()).succeeded());
        QCOMPARE(_im->callMuted(), true);
        QVERIFY(awaitTask(_im->toggleCallCamera()).succeeded());
        QCOMPARE(_im->callCameraOn(), false);
    }

    // ---- history ----------------------------------------------------------------------------------

    void history()
    {
        // Known before the history arrives, with an IM number that the call record lacks, so a
        // record that replaced the user instead of adding to it would lose something visible.
        User known;
        known.id = kPeer;
        known.nickname = u"老王"_s;
        known.imNumber = u"8001"_s;
        sessionOf(_im).users.knownUsers.insert(kPeer, known);
        _server->on(u"GET"_s, u"/api/v1/calls"_s,
            FakeReply::ok(QJsonArray{
                QJsonObject{{u"id"_s, 1}, {u"peer_id"_s, 200}, {u"direction"_s, 3}, {u"media"_s, 2},
                    {u"peer_avatar_color"_s, u"#FF0000"_s}},
                u"skipped"_s,
                QJsonObject{{u"id"_s, u"2"_s}, {u"peer_id"_s, u"300"_s}, {u"peer_nickname"_s, u" 小李 "_s}},
            }));

        QCOMPARE(awaitTask(_im->refreshCalls()).value, completedWith(noText()));

        // Three entries came in: the bare string is passed over and the two objects remain, one
        // with numeric ids and one with text ids.
        QCOMPARE(_im->calls().size(), 2);
        QCOMPARE(_im->calls().at(0).type, CallType::missed);
        // The directory learns the peers: a known one keeps its nickname and takes the record's colour.
        const auto wang = sessionOf(_im).users.knownUsers.value(kPeer);
        QCOMPARE(wang.nickname, u"老王"_s);
        QCOMPARE(wang.imNumber, u"8001"_s);
        // "#FF0000" has no alpha part, so the stored colour gets full opacity in its top byte:
        // 0xFFFF0000.
        QCOMPARE(wang.avatarColor, 0xFFFF0000u);
        // The unknown peer 300 is added from the record, with the spaces around the nickname
        // removed.
        QCOMPARE(sessionOf(_im).users.knownUsers.value(u"300"_s).nickname, u"小李"_s);
    }

    void historyFailuresKeepTheOldList_data()
    {
        QTest::addColumn<FakeReply>("answer");
        QTest::addColumn<QString>("text");
        // A refusal shows the server's own text; answers of the wrong shape have none and get the
        // operation's general text.
        QTest::newRow("refused") << FakeReply::fail(1, u"请稍后再试"_s) << u"请稍后再试"_s;
        QTest::newRow("not a list") << FakeReply::ok(QJsonObject()) << u"加载通话记录失败"_s;
        // The first entry is readable and the second has a number as its nickname. Unlike a bare
        // string, which is passed over, this fails the whole answer, so no half-read list takes
        // the old one's place.
        QTest::newRow("an entry of the wrong kind")
            << FakeReply::ok(QJsonArray{QJsonObject{{u"id"_s, u"9"_s}},
                   QJsonObject{{u"id"_s, u"8"_s}, {u"peer_nickname"_s, 5}}})
            << u"加载通话记录失败"_s;
    }
    void historyFailuresKeepTheOldList()
    {
        QFETCH(FakeReply, answer);
        QFETCH(QString, text);
        CallRecord old;
        old.id = u"1"_s;
        // One entry to lose: an implementation that cleared the list before reading the answer
        // would fail the comparison below.
        sessionOf(_im).calls.history = {old};
        _server->on(u"GET"_s, u"/api/v1/calls"_s, answer);

        QCOMPARE(awaitTask(_im->refreshCalls()).value, completedWith(text));
        QCOMPARE(_im->calls(), QList<CallRecord>{old});
        QVERIFY(!sessionOf(_im).users.knownUsers.contains(u"9"_s));
    }

    // ---- sign-out ---------------------------------------------------------------------------------

    void signOutDropsTheCallWithoutARequest()
    {
        OpenGate gate;
        answerCredentials();
        setCall(callOf(u"s1"_s, false, 1, CallPhase::ringing));
        QVERIFY(awaitTask(_im->acceptActiveCall()).succeeded());
        // Confirms there is a live room, as otherwise the check after the sign-out would prove
        // nothing.
        QVERIFY(_rooms->lastRoom()->live());
        // An entry to be cleared, so the empty history below is the work of the sign-out.
        sessionOf(_im).calls.history = {CallRecord{}};

        _im->logout();

        // Call and history are gone as soon as logout() returns, while the room may close a little
        // later, hence the waiting check on it.
        QVERIFY(!call());
        QVERIFY(_im->calls().isEmpty());
        QTRY_VERIFY(!_rooms->lastRoom()->live());
        for (const char *s : {"cancel", "hangup", "leave", "end", "reject"})
            QCOMPARE(posts(u"/api/v1/call-sessions/s1/"_s + QLatin1String(s)), 0);
    }
};

QTEST_MAIN(TstImProviderCalls)
#include "tst_im_provider_calls.moc"
