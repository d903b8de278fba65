/*
 * Places calls over REST, lets the members act on them, and checks the resulting "call.*" frames,
 * session states and call histories. init() makes four users and a group of them, and as() signs
 * each in on first use. act() turns a table step such as "b accept" into a request and returns the
 * refusal text, which is empty when the step was accepted. No socket is opened: callFrames() reads
 * the backend's log of sent frames, so results can be checked as soon as a request has returned.
 * Time is moved through Clock and expireRing(), and only ringTimerExpires() waits for a real
 * timer.
 */
#include "mobile/core/api/api_client.h"
#include "mobile/models/clock.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_server.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>

using testing::awaitTask;

// The server side of calls that the clients and the devserver stand on: who may place, answer, decline,
// cancel, hang up, leave and end, which "call.*" frame each step sends to whom, the ring timeout, and
// what every member's call history says afterwards.
class TstFakeBackendCalls : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> server;
    // Declared after the server whose pointer it is given, so it is destroyed before it.
    std::unique_ptr<FakeBackend> backend;
    std::map<QString, std::unique_ptr<ApiClient>> clients; // by user id
    QString a, b, c, d; // a calls; b, c, d are called
    // Created by a with b, c and d, in the order in which groupCall() expects member_ids.
    QString group;

    // Returns the user's client and signs in on the first request, so one token serves the whole
    // test. The reference stays good when other users are added, because the map entry owns the
    // client by pointer.
    ApiClient &as(const QString &userId)
    {
        // operator[] creates an empty slot for a new user, and the reference lets the lines below
        // fill it in place.
        auto &client = clients[userId];
        if (!client) {
            client = std::make_unique<ApiClient>();
            client->token = backend->signIn(userId);
        }
        return *client;
    }

    // The outcome of one request: the data, or the server's refusal text.
    std::pair<QJsonValue, QString> send(
        const QString &userId, const QString &method, const QString &path, const QJsonObject &body = {})
    {
        // Every method other than "GET" is sent as a POST, and a body given with "GET" is ignored.
        // Callers compare the second part of the result with an empty string to mean success.
        ApiClient &api = as(userId);
        const auto out = awaitTask(method == "GET" ? api.get(path) : api.post(path, body));
        return {out.value.value_or(QJsonValue()), out.errorText()};
    }

    // Places a call through the same request a client would use, unlike backend->placeCall(),
    // which other tests use for setup. A refusal is logged and gives an empty id, so callers check
    // for that before going on.
    QString placeVia(const QString &userId, const QJsonObject &body)
    {
        const auto [data, error] = send(userId, "POST", "/api/v1/call-sessions", body);
        if (!error.isEmpty())
            qWarning("placing failed: %s", qPrintable(error));
        return data.toObject().value("session_id").toString();
    }

    // Frames addressed to the user in the order they were sent, without other kinds of frame. It
    // works for users with no socket, and clearFrameLog() resets what it sees.
    QList<QJsonObject> callFrames(const QString &userId) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &f : backend->framesSentTo(userId)) {
            if (f.value("type").toString().startsWith("call."))
                out.append(f);
        }
        return out;
    }

    // Keeps the array's order, so comparisons of member_ids and joined_ids check the sequence too.
    // A value that is no array gives an empty list.
    static QStringList ids(const QJsonValue &v)
    {
        QStringList out;
        for (const QJsonValue &e : v.toArray())
            out.append(e.toString());
        return out;
    }

    // One step of a table: "b accept", "a cancel", ... on the session.
    QString act(const QString &step, const QString &session)
    {
        // The second word becomes the last part of the path: "b accept" posts to .../accept as b.
        const QStringList parts = step.split(' ');
        // Any first word other than a, b or c means d.
        const QString who = parts.at(0) == "a" ? a : parts.at(0) == "b" ? b : parts.at(0) == "c" ? c : d;
        return send(who, "POST", "/api/v1/call-sessions/" + session + "/" + parts.at(1)).second;
    }

    // The defaults mean "no entry": direction 0 and duration -1 are values that no table row
    // expects.
    struct History {
        int direction = 0;
        // -1 keeps a missing duration apart from the real 0 of a call that was never answered.
        int duration = -1;
        QString peer;
    };
    // Reads only the first entry, which is the newest one; historyCarriesThePeer() checks that
    // order.
    History historyOf(const QString &userId)
    {
        const QJsonArray list = send(userId, "GET", "/api/v1/calls").first.toArray();
        if (list.isEmpty())
            return {};
        const QJsonObject o = list.first().toObject();
        return {o.value("direction").toInt(), o.value("duration_seconds").toInt(-1),
            o.value("peer_id").toString()};
    }

private slots:
    void init()
    {
        server = std::make_unique<FakeServer>();
        QVERIFY(server->isListening());
        ApiClient::useBaseUrl(server->baseUrl());
        backend = std::make_unique<FakeBackend>(server.get());
        a = backend->addUser({.nickname = "陈晓明", .username = "demo"});
        // The colour is set because historyCarriesThePeer() expects it back in a call record.
        b = backend->addUser({.nickname = "林雨桐", .username = "lin", .avatarColor = "#E91E63"});
        c = backend->addUser({.nickname = "王浩然", .username = "wang"});
        d = backend->addUser({.nickname = "张思琪", .username = "zhang"});
        group = backend->createGroup(a, "周末爬山小分队", {b, c, d});
    }

    // The clients go with the backend that issued their tokens. as() signs in only when a slot is
    // empty, so a client left here would take a stale token into the next test.
    void cleanup()
    {
        clients.clear();
        backend.reset();
        server.reset();
    }

    // The expected numbers follow one scheme. The callee's direction is 1 when the callee did
    // something with the call, even declining it, and 3 when it ended before that. The duration
    // counts seconds from the answer, so it is 0 for a call nobody took.
    void privateCallEnds_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("frame"); // the ending frame both sides get
        QTest::addColumn<QString>("actor");
        QTest::addColumn<int>("callerDuration");
        QTest::addColumn<int>("calleeDirection");

        QTest::newRow("callee declines") << QStringList{"b reject"} << "call.reject"
                                         << "b" << 0 << 1;
        QTest::newRow("caller cancels") << QStringList{"a cancel"} << "call.cancel"
                                        << "a" << 0 << 3;
        // Hanging up instead of declining changes the frame but not the history: the callee has
        // seen the call.
        QTest::newRow("callee hangs up while ringing") << QStringList{"b hangup"} << "call.hangup"
                                                       << "b" << 0 << 1;
        // "+65" sends nothing and only moves the clock, which gives a duration of 65.
        QTest::newRow("answered, caller hangs up")
            << QStringList{"b accept", "+65", "a hangup"} << "call.hangup"
            << "a" << 65 << 1;
        // Two people make a private call, so one leaving ends it and is reported as a hangup; in a
        // group the same step gives "call.leave".
        QTest::newRow("answered, callee leaves") << QStringList{"b accept", "+5", "b leave"} << "call.hangup"
                                                 << "b" << 5 << 1;
        // The caller may press cancel before the news of the answer arrives. The step is then
        // accepted as a hangup, and the duration is 0 because the clock has not moved since the
        // answer.
        QTest::newRow("cancel crossing the answer") << QStringList{"b accept", "a cancel"} << "call.hangup"
                                                    << "a" << 0 << 1;
        // Nobody ended this call, so the actor is empty and the check of actor_id is skipped.
        QTest::newRow("nobody answers") << QStringList{"timeout"} << "call.timeout"
                                        << "" << 0 << 3;
    }

    void privateCallEnds()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, frame);
        QFETCH(QString, actor);
        QFETCH(int, callerDuration);
        QFETCH(int, calleeDirection);

        // Clock is set to this moment and moved only by the "+N" steps, so durations come out
        // exact however long the requests take.
        QDateTime now = QDateTime::currentDateTimeUtc();
        ScopedClock clock(now);
        // Ids are strings in the backend and in the frames, but this request takes peer_id as a
        // number.
        const QString session
            = placeVia(a, {{"peer_id", b.toLongLong()}, {"media", 2}, {"conversation_ref", "c-1"}});
        QVERIFY(!session.isEmpty());

        // Only the callee is rung, with everything its call screen needs.
        QCOMPARE(callFrames(a).size(), 0);
        QCOMPARE(callFrames(b).size(), 1);
        const QJsonObject invite = callFrames(b).first();
        QCOMPARE(invite.value("type").toString(), QString("call.invite"));
        QCOMPARE(invite.value("session_id").toString(), session);
        QCOMPARE(invite.value("caller_id").toString(), a);
        QCOMPARE(invite.value("media").toInt(), 2);
        // 1 marks a private call; a group call carries 2.
        QCOMPARE(invite.value("kind").toInt(), 1);
        // The caller's own reference comes back unchanged. In a group call this field holds the
        // group's id.
        QCOMPARE(invite.value("conversation_ref").toString(), QString("c-1"));
        QCOMPARE(ids(invite.value("member_ids")), (QStringList{a, b}));
        // The caller counts as joined from the start, before anyone has answered.
        QCOMPARE(ids(invite.value("joined_ids")), QStringList{a});

        for (const QString &step : steps) {
            if (step == "timeout") {
                // Ends the ringing at once, without waiting for the timer.
                backend->expireRing(session);
            } else if (step.startsWith('+')) {
                // mid(1) drops the plus sign: "+65" adds 65 seconds.
                now = now.addSecs(step.mid(1).toInt());
                Clock::setNow(now);
            } else {
                // An empty text means that the server took the step.
                QCOMPARE(act(step, session), QString());
            }
        }

        // The ending frame goes to both sides, the one who acted included.
        for (const QString &user : {a, b}) {
            const QList<QJsonObject> frames = callFrames(user);
            QVERIFY(!frames.isEmpty());
            QCOMPARE(frames.last().value("type").toString(), frame);
            QCOMPARE(frames.last().value("session_id").toString(), session);
            if (!actor.isEmpty())
                QCOMPARE(frames.last().value("actor_id").toString(), actor == "a" ? a : b);
        }
        // In a private call one refusal ends everything, hence "all"; a group member's refusal has
        // the scope "member" while others remain.
        if (frame == "call.reject")
            QCOMPARE(callFrames(a).last().value("scope").toString(), QString("all"));
        QCOMPARE(backend->callSession(session)->state, FakeCallSession::State::ended);

        const History caller = historyOf(a);
        // 2 marks an outgoing call, whichever way it ended.
        QCOMPARE(caller.direction, 2);
        QCOMPARE(caller.duration, callerDuration);
        QCOMPARE(caller.peer, b);
        const History callee = historyOf(b);
        QCOMPARE(callee.direction, calleeDirection);
        QCOMPARE(callee.peer, a);

        // An ended call takes no more steps, and its credentials are gone.
        QCOMPARE(act("b accept", session), QString("通话已结束"));
        QCOMPARE(send(a, "GET", "/api/v1/call-sessions/" + session + "/credentials").second,
            QString("通话已结束"));
        // Both are free for the next call.
        QVERIFY(!placeVia(b, {{"peer_id", a.toLongLong()}, {"media", 1}}).isEmpty());
    }

    // A setup ending in "_enabled" names the one feature switch to turn off. The other words
    // choose a situation that placingRefusals() prepares, and an empty setup leaves the defaults.
    void placingRefusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("target"); // "peer N" or "group"/"private chat"
        QTest::addColumn<int>("media");
        QTest::addColumn<QString>("error");

        QTest::newRow("peer 0") << ""
                                << "peer 0" << 1 << "对端无效";
        QTest::newRow("oneself") << ""
                                 << "peer a" << 1 << "对端无效";
        QTest::newRow("unknown peer") << ""
                                      << "peer 99999" << 1 << "对端无效";
        QTest::newRow("media 3") << ""
                                 << "peer b" << 3 << "通话类型无效";
        QTest::newRow("private voice off") << "private_voice_enabled"
                                           << "peer b" << 1 << "私聊语音通话未开启";
        QTest::newRow("private video off") << "private_video_enabled"
                                           << "peer b" << 2 << "私聊视频通话未开启";
        QTest::newRow("blocked by the peer") << "blocked"
                                             << "peer b" << 1 << "无法呼叫对方";
        // Placing a call is enough to be busy: the other call in this row is still ringing.
        QTest::newRow("caller in a call") << "caller busy"
                                          << "peer b" << 1 << "当前已有通话";
        // Being rung counts as well: b has not answered the call from c.
        QTest::newRow("peer in a call") << "peer busy"
                                        << "peer b" << 1 << "对方正在通话中";
        QTest::newRow("group voice off") << "group_voice_enabled"
                                         << "group" << 1 << "群语音通话未开启";
        QTest::newRow("group video off") << "group_video_enabled"
                                         << "group" << 2 << "群视频通话未开启";
        QTest::newRow("private conversation") << ""
                                              << "private chat" << 1 << "仅群聊可发起群通话";
        // Someone outside the group is told that the conversation does not exist, so the reply
        // does not reveal that it does.
        QTest::newRow("not a member") << "outsider"
                                      << "group" << 1 << "会话不存在";
    }

    // Prepares one obstacle, tries to place the call and expects the matching text and no ringing
    // anywhere.
    void placingRefusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, target);
        QFETCH(int, media);
        QFETCH(QString, error);

        QString caller = a;
        if (setup.endsWith("_enabled")) {
            // All four switches are written and then one is cleared, so the refusal can only come
            // from that one.
            QJsonObject features{{"private_voice_enabled", true}, {"private_video_enabled", true},
                {"group_voice_enabled", true}, {"group_video_enabled", true}};
            features.insert(setup, false);
            backend->setCallFeatures(features);
            // What the clients read is the same switch.
            QCOMPARE(
                send(a, "GET", "/api/v1/call-features").first.toObject().value(setup), QJsonValue(false));
        } else if (setup == "blocked") {
            // The blocker comes first: b has blocked a.
            backend->blockUser(b, a);
        } else if (setup == "caller busy") {
            backend->placeCall(a, c);
        } else if (setup == "peer busy") {
            backend->placeCall(c, b);
        } else if (setup == "outsider") {
            caller = backend->addUser({.nickname = "外人", .username = "outsider"});
        }
        // The calls placed during setup sent invitations of their own. Without this, the check at
        // the end would count them against the refused attempt.
        backend->clearFrameLog();

        QJsonObject body{{"media", media}};
        if (target == "group") {
            body.insert("conversation_id", group);
        } else if (target == "private chat") {
            body.insert("conversation_id", backend->createPrivateChat(a, b));
        } else {
            // Skips the five characters of "peer ": "peer 99999" leaves 99999, sent as a number,
            // while "peer a" and "peer b" become the real ids.
            const QString who = target.mid(5);
            body.insert("peer_id",
                who == "a"       ? a.toLongLong()
                    : who == "b" ? b.toLongLong()
                                 : who.toLongLong());
        }
        QCOMPARE(send(caller, "POST", "/api/v1/call-sessions", body).second, error);
        // A refused attempt must ring nobody, the caller and the uninvolved members included.
        for (const QString &user : {a, b, c, d})
            QCOMPARE(callFrames(user).size(), 0);
    }

    // A group call: invitations to everyone but the starter, a member's decline and leave that keep it
    // going, the starter's end, and each member's history.
    void groupCall()
    {
        QDateTime now = QDateTime::currentDateTimeUtc();
        ScopedClock clock(now);
        const auto [answer, error]
            = send(a, "POST", "/api/v1/call-sessions", {{"conversation_id", group}, {"media", 1}});
        QCOMPARE(error, QString());
        const QString session = answer.toObject().value("session_id").toString();
        // All members are listed from the start, but only the starter has joined. joined_ids then
        // grows and shrinks as members accept and leave.
        QCOMPARE(ids(answer.toObject().value("member_ids")), (QStringList{a, b, c, d}));
        QCOMPARE(ids(answer.toObject().value("joined_ids")), QStringList{a});
        QCOMPARE(answer.toObject().value("title").toString(), QString("周末爬山小分队"));
        QCOMPARE(callFrames(a).size(), 0);
        for (const QString &user : {b, c, d}) {
            QCOMPARE(callFrames(user).size(), 1);
            QCOMPARE(callFrames(user).first().value("kind").toInt(), 2);
            QCOMPARE(callFrames(user).first().value("conversation_ref").toString(), group);
        }

        // The starter is already in the call and has nothing to answer.
        QCOMPARE(act("a accept", session), QString("不能接听自己发起的通话"));
        QCOMPARE(act("b reject", session), QString());
        QJsonObject last = callFrames(a).last();
        QCOMPARE(last.value("type").toString(), QString("call.reject"));
        // "member" says that only b is out; the call rings on for c and d.
        QCOMPARE(last.value("scope").toString(), QString("member"));
        QCOMPARE(last.value("actor_id").toString(), b);

        QCOMPARE(act("c accept", session), QString());
        // Read from d, who has not answered: members still being rung also learn who has joined.
        last = callFrames(d).last();
        QCOMPARE(last.value("type").toString(), QString("call.accept"));
        QCOMPARE(ids(last.value("joined_ids")), (QStringList{a, c}));
        // Half a minute after c's answer. Both a's and c's durations below come from this step.
        now = now.addSecs(30);
        Clock::setNow(now);

        // Ending the call for everyone is the starter's right. The refusal changes nothing, so c
        // is still in and can leave next.
        QCOMPARE(act("c end", session), QString("只有发起人可以结束通话"));
        QCOMPARE(act("c leave", session), QString());
        last = callFrames(a).last();
        QCOMPARE(last.value("type").toString(), QString("call.leave"));
        QCOMPARE(last.value("scope").toString(), QString("member"));
        QCOMPARE(ids(last.value("joined_ids")), QStringList{a});
        // With only a left in it, the group call stays active; c leaving does not end it.
        QCOMPARE(backend->callSession(session)->state, FakeCallSession::State::active);

        QCOMPARE(act("a end", session), QString());
        // b declined and c has left, yet both are still told that the call is over.
        for (const QString &user : {a, b, c, d})
            QCOMPARE(callFrames(user).last().value("type").toString(), QString("call.end"));

        QCOMPARE(historyOf(a).direction, 2);
        // a was in from the start, but the time counts from the first answer.
        QCOMPARE(historyOf(a).duration, 30);
        QCOMPARE(historyOf(b).direction, 1); // declined, but seen
        QCOMPARE(historyOf(b).duration, 0);
        QCOMPARE(historyOf(c).direction, 1);
        // c left at the same moment at which a ended the call, so both show 30.
        QCOMPARE(historyOf(c).duration, 30);
        QCOMPARE(historyOf(d).direction, 3); // never answered
        QCOMPARE(historyOf(d).peer, a);
    }

    void groupCallEnds_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("frame"); // empty: the call goes on
        QTest::addColumn<QString>("scope");

        // The third refusal leaves nobody who could still join, so the last frame has the scope
        // "all" and the call ends.
        QTest::newRow("everyone declines") << QStringList{"b reject", "c reject", "d reject"} << "call.reject"
                                           << "all";
        // The final step is d's hangup, yet the frame is "call.leave": in a group, hanging up is
        // leaving.
        QTest::newRow("invitees leave while ringing")
            << QStringList{"b leave", "c reject", "d hangup"} << "call.leave"
            << "all";
        // The starter may leave without ending the call. It goes on with b alone and ends when b
        // leaves as well.
        QTest::newRow("the last one in leaves")
            << QStringList{"b accept", "a leave", "b leave"} << "call.leave"
            << "all";
        // b's refusal does not stop the starter from cancelling, since c and d are still being
        // rung. An empty scope means that it is not checked.
        QTest::newRow("starter cancels") << QStringList{"b reject", "a cancel"} << "call.cancel"
                                         << "";
        QTest::newRow("nobody joins") << QStringList{"timeout"} << "call.timeout"
                                      << "";
        // The ring running out ends only a call that nobody has joined; here b is in, so the
        // session goes on.
        QTest::newRow("a join outlives the ring") << QStringList{"b accept", "ring expires"} << ""
                                                  << "";
    }

    void groupCallEnds()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, frame);
        QFETCH(QString, scope);

        const QString session = placeVia(a, {{"conversation_id", group}, {"media", 2}});
        QVERIFY(!session.isEmpty());
        for (const QString &step : steps) {
            // Both words do the same thing. What follows depends on whether anyone has joined by
            // then.
            if (step == "timeout" || step == "ring expires")
                backend->expireRing(session);
            else
                QCOMPARE(act(step, session), QString());
        }
        const bool ended = backend->callSession(session)->state == FakeCallSession::State::ended;
        QCOMPARE(ended, !frame.isEmpty());
        // A call that goes on has no ending frame and no finished history to look at.
        if (!ended)
            return;
        for (const QString &user : {a, b, c, d}) {
            const QJsonObject last = callFrames(user).last();
            QCOMPARE(last.value("type").toString(), frame);
            if (!scope.isEmpty())
                QCOMPARE(last.value("scope").toString(), scope);
        }
        // Each of the two has exactly one entry, the starter and a member who may never have
        // answered.
        QCOMPARE(backend->callHistoryOf(a).size(), 1);
        QCOMPARE(backend->callHistoryOf(d).size(), 1);
    }

    // The one test that lets the real ring timer run. The timeout is set before the call is
    // placed, and QTRY_COMPARE keeps the event loop turning so that the timer can fire.
    void ringTimerExpires()
    {
        backend->setRingTimeout(std::chrono::milliseconds(30));
        const QString ringing = backend->placeCall(a, b);
        QTRY_COMPARE(backend->callSession(ringing)->state, FakeCallSession::State::ended);
        QCOMPARE(callFrames(b).last().value("type").toString(), QString("call.timeout"));
        QCOMPARE(callFrames(a).last().value("type").toString(), QString("call.timeout"));
    }

    // Who may fetch the media credentials of a call, and which steps are refused to the wrong
    // person.
    void credentials()
    {
        const QString session = backend->placeCall(a, b, 2);
        // b has not answered yet; being a member of the ringing call is enough.
        auto [data, error] = send(b, "GET", "/api/v1/call-sessions/" + session + "/credentials");
        QCOMPARE(error, QString());
        // Without setCallCredentials() the backend answers with a local provider and a room named
        // after the session.
        QCOMPARE(data.toObject().value("provider").toString(), QString("local"));
        QCOMPARE(data.toObject().value("session_id").toString(), session);
        QCOMPARE(data.toObject().value("room_name").toString(), "call-" + session);

        // Replaces the default answer, also for a session that already exists.
        backend->setCallCredentials(
            {{"provider", "livekit"}, {"url", "wss://media.example"}, {"token", "t-1"}});
        data = send(a, "GET", "/api/v1/call-sessions/" + session + "/credentials").first;
        QCOMPARE(data.toObject().value("url").toString(), QString("wss://media.example"));
        QCOMPARE(data.toObject().value("token").toString(), QString("t-1"));

        // Only members of the call see them; nobody can act on someone else's call.
        QCOMPARE(send(c, "GET", "/api/v1/call-sessions/" + session + "/credentials").second,
            QString("通话不存在"));
        // c belongs to no part of this call and gets "does not exist", not a refusal that would
        // confirm it.
        QCOMPARE(act("c hangup", session), QString("通话不存在"));
        QCOMPARE(act("b cancel", session), QString("只有发起人可以取消通话"));
        // The two sides have different words for giving up: the caller cancels, the callee
        // rejects. The wrong one is refused, not translated.
        QCOMPARE(act("a reject", session), QString("请取消自己发起的通话"));
        // None of the refused steps has moved the session on.
        QCOMPARE(backend->callSession(session)->state, FakeCallSession::State::ringing);
    }

    void historyCarriesThePeer()
    {
        const QDateTime t = QDateTime::currentDateTimeUtc();
        // The older record is added first, although the reply must begin with the newer one.
        backend->addCallRecord(
            {.ownerId = a, .peerId = b, .direction = 3, .media = 2, .startedAt = t.addDays(-1)});
        backend->addCallRecord(
            {.ownerId = a, .peerId = c, .direction = 1, .startedAt = t, .durationSeconds = 42});
        // Belongs to b's history. The count of 2 below shows that it does not appear in a's, even
        // though a is the peer.
        backend->addCallRecord({.ownerId = b, .peerId = a, .direction = 2, .startedAt = t});
        const QJsonArray list = send(a, "GET", "/api/v1/calls").first.toArray();
        QCOMPARE(list.size(), 2);
        const QJsonObject newest = list.at(0).toObject();
        QCOMPARE(newest.value("peer_id").toString(), c);
        QCOMPARE(newest.value("duration_seconds").toInt(), 42);
        // The record holds only the peer's id; name and colour are filled in from the user made in
        // init().
        QCOMPARE(newest.value("peer_nickname").toString(), QString("王浩然"));
        const QJsonObject older = list.at(1).toObject();
        QCOMPARE(older.value("direction").toInt(), 3);
        QCOMPARE(older.value("media").toInt(), 2);
        QCOMPARE(older.value("peer_avatar_color").toString(), QString("#E91E63"));
        // The start time has to be in a form that isotime::parse() can read back.
        QVERIFY(isotime::parse(older.value("started_at").toString()).has_value());
    }
};

// Needs an event loop for requests and timers but no GUI. It defines its own main(), so these
// tests must be built as a separate program from the other suite.
QTEST_GUILESS_MAIN(TstFakeBackendCalls)
#include "tst_fake_backend_calls.moc"
