/*
 * Keeps each call as a session in _callBook and moves it from ringing to active to ended.
 * placeCall and placeGroupCall check a request and hand a filled session to _openCall, which
 * stores it, invites the other members and starts the ring timer. The later routes look the
 * session up through _callOf, change who has joined, answered or declined, and only then send a
 * frame, because a frame carries the joined list as it stands. _endCall is the one way into the
 * ended state, whether a route or expireRing asks for it, and it writes the history that
 * callHistoryOf reads back.
 */
#include "mobile/models/clock.h"
#include "support/fake_backend.h"

#include <QJsonArray>
#include <QTimer>
#include <algorithm>

using namespace Qt::StringLiterals;

// The call-session side of the server: placing, answering, declining, cancelling, hanging up, leaving
// and ending calls, the ring timeout, the "call.*" frames to the members concerned, and each member's
// call history.

namespace {

using State = FakeCallSession::State;

QJsonArray idArray(const QStringList &ids)
{
    QJsonArray out;
    for (const QString &id : ids)
        out.append(id);
    return out;
}

// Whole seconds from the first answer to the end, so endedAt must be set before this is called. A
// call answered at 10:00:00 and ended at 10:01:05 gives 65; one that nobody answered gives 0, and
// so does a clock that went backwards in between.
int durationOf(const FakeCallSession &s)
{
    if (!s.answeredAt.isValid())
        return 0;
    return int(std::max<qint64>(0, s.answeredAt.secsTo(s.endedAt)));
}

} // namespace

// --- seeding and inspection -------------------------------------------------------------------------

const FakeCallSession *FakeBackend::callSession(const QString &sessionId) const
{
    // Ended calls are still found here, because _endCall changes their state and leaves them in
    // the book. Null means that the id is unknown.
    auto it = _callBook->sessions.find(sessionId);
    return it == _callBook->sessions.end() ? nullptr : &it->second;
}

QList<FakeCallRecord> FakeBackend::callHistoryOf(const QString &userId) const
{
    QList<FakeCallRecord> out;
    for (const FakeCallRecord &r : std::as_const(_callBook->records)) {
        if (r.ownerId == userId)
            out.append(r);
    }
    // The sort is stable, so records with the same start time stay in the order they were added.
    std::stable_sort(out.begin(), out.end(),
        [](const FakeCallRecord &a, const FakeCallRecord &b) { return a.startedAt > b.startedAt; });
    return out;
}

// Both seeded records and those written by _endCall come through here. A record that brings its
// own id keeps it and does not advance the counter.
void FakeBackend::addCallRecord(FakeCallRecord record)
{
    if (record.id.isEmpty())
        record.id = QString::number(_callBook->nextRecordId++);
    if (!record.startedAt.isValid())
        record.startedAt = Clock::now();
    _callBook->records.append(std::move(record));
}

// Replaces the earlier fields as a whole. The credentials route writes session_id and room_name
// over its copy, so those two keys cannot be set from here.
void FakeBackend::setCallCredentials(const QJsonObject &fields)
{
    _callBook->credentials = fields;
}

// Read when a call is placed, so a call that is already ringing keeps the timeout it started with.
void FakeBackend::setRingTimeout(std::chrono::milliseconds timeout)
{
    _callBook->ringTimeout = timeout;
}

// The ring timer is not stopped when a call is answered or ended, so this runs for those calls too
// and has to do nothing unless the call is still ringing.
void FakeBackend::expireRing(const QString &sessionId)
{
    auto it = _callBook->sessions.find(sessionId);
    // A call that somebody answered goes on; a group call times out only while nobody joined.
    if (it == _callBook->sessions.end() || it->second.state != State::ringing)
        return;
    _endCall(it->second, u"call.timeout"_s);
}

// --- rules ------------------------------------------------------------------------------------------

bool FakeBackend::_inCall(const QString &userId) const
{
    // An invited member counts as busy while merely being rung. Declining frees the member at
    // once, even if a group call goes on for the others.
    for (const auto &[id, s] : _callBook->sessions) {
        if (s.state != State::ended && s.memberIds.contains(userId) && !s.declined.contains(userId))
            return true;
    }
    return false;
}

FakeCallSession &FakeBackend::_callOf(const QString &sessionId, const QString &userId)
{
    // An unknown session and one the user is no member of get the same answer. Refusing ended
    // calls here is what keeps the routes from ending a call twice and writing its history again.
    auto it = _callBook->sessions.find(sessionId);
    if (it == _callBook->sessions.end() || !it->second.memberIds.contains(userId))
        throw FakeFailure{u"通话不存在"_s, 404};
    if (it->second.state == State::ended)
        throw FakeFailure{u"通话已结束"_s};
    return it->second;
}

void FakeBackend::_sendCallFrame(const FakeCallSession &s, const QString &type, const QJsonObject &extra)
{
    QJsonObject frame{
        {u"type"_s, type},
        {u"session_id"_s, s.id},
        {u"kind"_s, s.kind},
        {u"media"_s, s.media},
        {u"member_ids"_s, idArray(s.memberIds)},
        {u"joined_ids"_s, idArray(s.joinedIds)},
        {u"title"_s, s.title},
    };
    // Inserted last, so an extra field with the name of a common one replaces it.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        frame.insert(it.key(), it.value());
    // Every member hears how the call goes on, so that a second device of the same person stops
    // ringing and a member who declined sees the call end too.
    for (const QString &member : s.memberIds)
        pushToUser(member, frame);
}

// The session must not have ended yet, since each run adds a history record for every member. The
// end time is set first because the duration is computed from it.
void FakeBackend::_endCall(FakeCallSession &s, const QString &frameType, const QJsonObject &extra)
{
    s.state = State::ended;
    s.endedBy = frameType;
    s.endedAt = Clock::now();
    _sendCallFrame(s, frameType, extra);

    // One history entry per member. Whoever never got through saw a missed call; declining still
    // counts as an incoming call that was seen.
    const int duration = durationOf(s);
    for (const QString &member : std::as_const(s.memberIds)) {
        // Directions are 1 for incoming, 2 for outgoing and 3 for missed. If A calls a group of B,
        // C and D, B answers, C declines and D does nothing, then A gets 2, B and C get 1, and D
        // gets 3.
        FakeCallRecord r;
        r.ownerId = member;
        r.media = s.media;
        r.startedAt = s.startedAt;
        if (member == s.callerId) {
            r.direction = 2;
            // Relies on the caller being first in memberIds, so index 1 is the peer of a private
            // call or the first other member of a group. A caller alone in the group is recorded
            // as their own peer.
            r.peerId = s.kind == 1 ? s.memberIds.value(1) : s.memberIds.value(1, member);
            r.durationSeconds = duration;
        } else {
            r.peerId = s.callerId;
            if (s.answered.contains(member)) {
                r.direction = 1;
                // This is the length of the call, not of the member's own stay: with a first
                // answer at 10:00 and the end at 10:10, someone who joined at 10:05 also gets 600
                // seconds.
                r.durationSeconds = duration;
            } else {
                r.direction = s.declined.contains(member) ? 1 : 3;
            }
        }
        addCallRecord(std::move(r));
    }
}

QString FakeBackend::_openCall(FakeCallSession s)
{
    s.id = newObjectId();
    s.startedAt = Clock::now();
    // The caller counts as joined and answered from the start, so a caller who hangs up is not
    // taken for someone who declined.
    s.joinedIds = {s.callerId};
    s.answered = {s.callerId};
    // Copied before the session is moved into the book, as the map key, the timer and the return
    // value still need it.
    const QString id = s.id;
    _callBook->sessions[id] = std::move(s);
    const FakeCallSession &placed = _callBook->sessions[id];

    QJsonObject invite{
        {u"type"_s, u"call.invite"_s},
        {u"session_id"_s, placed.id},
        {u"caller_id"_s, placed.callerId},
        {u"kind"_s, placed.kind},
        {u"media"_s, placed.media},
        {u"conversation_ref"_s, placed.conversationRef},
        {u"member_ids"_s, idArray(placed.memberIds)},
        {u"joined_ids"_s, idArray(placed.joinedIds)},
        {u"title"_s, placed.title},
    };
    for (const QString &member : placed.memberIds) {
        if (member != placed.callerId)
            pushToUser(member, invite);
    }

    // The timer holds the id and looks the session up again when it fires. With this object as its
    // context, it does not fire once the backend is destroyed.
    QTimer::singleShot(_callBook->ringTimeout, this, [this, id] { expireRing(id); });
    return id;
}

QString FakeBackend::placeCall(
    const QString &callerId, const QString &peerId, int media, const QString &conversationRef)
{
    // Called only for its check: it throws when the caller has no account.
    _account(callerId);
    if (media != 1 && media != 2)
        throw FakeFailure{u"通话类型无效"_s};
    if (peerId.isEmpty() || peerId == callerId || !user(peerId))
        throw FakeFailure{u"对端无效"_s};
    // Only an explicit false turns a feature off; a missing key leaves it available.
    const QString feature = media == 1 ? u"private_voice_enabled"_s : u"private_video_enabled"_s;
    if (_callFeatures.value(feature) == QJsonValue(false))
        throw FakeFailure{media == 1 ? u"私聊语音通话未开启"_s : u"私聊视频通话未开启"_s};
    // A block in either direction stops the call, and the text does not tell which side set it.
    if (_blocked(peerId, callerId) || _blocked(callerId, peerId))
        throw FakeFailure{u"无法呼叫对方"_s};
    if (_inCall(callerId))
        throw FakeFailure{u"当前已有通话"_s};
    if (_inCall(peerId))
        throw FakeFailure{u"对方正在通话中"_s};

    FakeCallSession s;
    s.kind = 1;
    s.media = media;
    s.callerId = callerId;
    s.conversationRef = conversationRef;
    // The caller has to come first, because _endCall takes the entry at index 1 as the peer.
    s.memberIds = {callerId, peerId};
    return _openCall(std::move(s));
}

QString FakeBackend::placeGroupCall(const QString &callerId, const QString &conversationId, int media)
{
    if (media != 1 && media != 2)
        throw FakeFailure{u"通话类型无效"_s};
    const FakeConversation &c = _memberConversation(conversationId, callerId);
    if (c.type != 2)
        throw FakeFailure{u"仅群聊可发起群通话"_s};
    const QString feature = media == 1 ? u"group_voice_enabled"_s : u"group_video_enabled"_s;
    if (_callFeatures.value(feature) == QJsonValue(false))
        throw FakeFailure{media == 1 ? u"群语音通话未开启"_s : u"群视频通话未开启"_s};
    // Only the caller must be free. Members who are in another call are still invited.
    if (_inCall(callerId))
        throw FakeFailure{u"当前已有通话"_s};

    FakeCallSession s;
    s.kind = 2;
    s.media = media;
    s.callerId = callerId;
    s.conversationRef = conversationId;
    s.title = c.title;
    // Puts the caller first whatever the joining order: members B, A, C with A calling become A,
    // B, C.
    s.memberIds = {callerId};
    for (const QString &m : c.memberIds) {
        if (m != callerId)
            s.memberIds.append(m);
    }
    return _openCall(std::move(s));
}

// --- routes -----------------------------------------------------------------------------------------

void FakeBackend::_installCallRoutes()
{
    const QString get = u"GET"_s;
    const QString post = u"POST"_s;

    route(get, u"/api/v1/calls"_s, [this](Call &call) {
        QJsonArray out;
        for (const FakeCallRecord &r : callHistoryOf(call.userId)) {
            const FakeAccount *peer = user(r.peerId);
            QJsonObject o{
                {u"id"_s, r.id},
                {u"peer_id"_s, r.peerId},
                {u"direction"_s, r.direction},
                {u"media"_s, r.media},
                {u"started_at"_s, isoTime(r.startedAt)},
                {u"duration_seconds"_s, r.durationSeconds},
            };
            // A peer without an account leaves the record in the list, just without the nickname,
            // colour and picture.
            if (peer) {
                o.insert(u"peer_nickname"_s, peer->nickname);
                o.insert(u"peer_avatar_color"_s, peer->avatarColor);
                if (!peer->avatar.isEmpty())
                    o.insert(u"peer_avatar"_s, peer->avatar);
            }
            out.append(o);
        }
        return FakeReply::ok(out);
    });

    route(post, u"/api/v1/call-sessions"_s, [this](Call &call) {
        const QJsonObject b = call.body();
        // A missing or non-numeric media becomes 0, which both placing methods refuse.
        const int media = b.value(u"media"_s).toInt(0);
        QString id;
        // The mere presence of conversation_id makes this a group call, and any peer_id is then
        // ignored. The id may arrive as text or as a number.
        if (b.contains(u"conversation_id"_s)) {
            id = placeGroupCall(call.userId, b.value(u"conversation_id"_s).toVariant().toString(), media);
        } else {
            // The peer travels as a number; 0 (what a client sends for an unreadable id) names nobody.
            const QJsonValue peer = b.value(u"peer_id"_s);
            // The number 1002 becomes "1002", while the text "1002" is no JSON number, gives 0 and
            // then an empty id, which placeCall refuses.
            const qint64 peerNumber = peer.isDouble() ? qint64(peer.toDouble()) : 0;
            id = placeCall(call.userId, peerNumber > 0 ? QString::number(peerNumber) : QString(), media,
                b.value(u"conversation_ref"_s).toString());
        }
        const FakeCallSession &s = _callBook->sessions[id];
        return FakeReply::ok(QJsonObject{
            {u"session_id"_s, s.id},
            {u"kind"_s, s.kind},
            {u"media"_s, s.media},
            {u"member_ids"_s, idArray(s.memberIds)},
            {u"joined_ids"_s, idArray(s.joinedIds)},
            {u"title"_s, s.title},
        });
    });

    // The captured session id stops at the next slash and becomes the first entry of call.args.
    const QString session = u"/api/v1/call-sessions/([^/]+)"_s;

    route(get, session + u"/credentials"_s, [this](Call &call) {
        const FakeCallSession &s = _callOf(call.args.value(0), call.userId);
        QJsonObject o = _callBook->credentials;
        o.insert(u"session_id"_s, s.id);
        // Derived from the session id alone, so all members of a call are given the same room.
        o.insert(u"room_name"_s, u"call-"_s + s.id);
        if (o.value(u"provider"_s).toString() == u"tencent"_s)
            o.insert(u"user_id"_s, call.userId);
        return FakeReply::ok(o);
    });

    route(post, session + u"/accept"_s, [this](Call &call) {
        FakeCallSession &s = _callOf(call.args.value(0), call.userId);
        if (call.userId == s.callerId)
            throw FakeFailure{u"不能接听自己发起的通话"_s};
        if (s.declined.contains(call.userId))
            throw FakeFailure{u"已拒绝该通话"_s};
        // Accepting again, for instance from a second device, adds no duplicate entry.
        if (!s.joinedIds.contains(call.userId))
            s.joinedIds.append(call.userId);
        s.answered.insert(call.userId);
        // Only the first answer starts the clock; later group members join a call that is already
        // active.
        if (s.state == State::ringing) {
            s.state = State::active;
            s.answeredAt = Clock::now();
        }
        _sendCallFrame(s, u"call.accept"_s, {{u"actor_id"_s, call.userId}});
        return FakeReply::ok();
    });

    route(post, session + u"/reject"_s, [this](Call &call) {
        FakeCallSession &s = _callOf(call.args.value(0), call.userId);
        if (call.userId == s.callerId)
            throw FakeFailure{u"请取消自己发起的通话"_s};
        if (s.joinedIds.contains(call.userId))
            throw FakeFailure{u"通话已接听"_s};
        s.declined.insert(call.userId);
        if (s.kind == 1) {
            _endCall(s, u"call.reject"_s, {{u"actor_id"_s, call.userId}, {u"scope"_s, u"all"_s}});
            return FakeReply::ok();
        }
        // A group call ends when its last invitee declines while nobody joined.
        const bool everyoneDeclined = std::all_of(s.memberIds.cbegin(), s.memberIds.cend(),
            [&s](const QString &m) { return m == s.callerId || s.declined.contains(m); });
        // If A calls B and C, B's refusal goes out with scope "member" and C's then ends the call
        // with "all". Had B joined first, the call would be active and C's refusal would end
        // nothing.
        if (everyoneDeclined && s.state == State::ringing)
            _endCall(s, u"call.reject"_s, {{u"actor_id"_s, call.userId}, {u"scope"_s, u"all"_s}});
        else
            _sendCallFrame(s, u"call.reject"_s, {{u"actor_id"_s, call.userId}, {u"scope"_s, u"member"_s}});
        return FakeReply::ok();
    });

    route(post, session + u"/cancel"_s, [this](Call &call) {
        FakeCallSession &s = _callOf(call.args.value(0), call.userId);
        if (call.userId != s.callerId)
            throw FakeFailure{u"只有发起人可以取消通话"_s};
        // Answered in the meantime: the caller's cancel crossed the answer, and still ends the call.
        const QString frame = s.state == State::ringing ? u"call.cancel"_s
            : s.kind == 1                               ? u"call.hangup"_s
                                                        : u"call.end"_s;
        _endCall(s, frame, {{u"actor_id"_s, call.userId}});
        return FakeReply::ok();
    });

    // Serves both the hangup and the leave route, so the two behave alike and differ only in
    // address. In a private call either side ends it for both.
    const auto leave = [this](Call &call) {
        FakeCallSession &s = _callOf(call.args.value(0), call.userId);
        // Hanging up before answering is a decline.
        if (!s.answered.contains(call.userId))
            s.declined.insert(call.userId);
        if (s.kind == 1) {
            _endCall(s, u"call.hangup"_s, {{u"actor_id"_s, call.userId}});
            return FakeReply::ok();
        }
        // The member stays in the answered set, so the history still shows an answered call after
        // leaving early.
        s.joinedIds.removeAll(call.userId);
        const bool everyoneDeclined = std::all_of(s.memberIds.cbegin(), s.memberIds.cend(),
            [&s](const QString &m) { return m == s.callerId || s.declined.contains(m); });
        // If A calls B and C, B accepts and A leaves, the call goes on with B; when B leaves too,
        // nobody is joined and it ends. A caller who leaves while nobody has answered empties the
        // list at once.
        if (s.joinedIds.isEmpty() || (s.state == State::ringing && everyoneDeclined))
            _endCall(s, u"call.leave"_s, {{u"actor_id"_s, call.userId}, {u"scope"_s, u"all"_s}});
        else
            _sendCallFrame(s, u"call.leave"_s, {{u"actor_id"_s, call.userId}, {u"scope"_s, u"member"_s}});
        return FakeReply::ok();
    };
    route(post, session + u"/hangup"_s, leave);
    route(post, session + u"/leave"_s, leave);

    // Works while ringing as well as after an answer, and unlike leaving it ends a group call even
    // when others are still joined.
    route(post, session + u"/end"_s, [this](Call &call) {
        FakeCallSession &s = _callOf(call.args.value(0), call.userId);
        if (call.userId != s.callerId)
            throw FakeFailure{u"只有发起人可以结束通话"_s};
        _endCall(s, u"call.end"_s, {{u"actor_id"_s, call.userId}});
        return FakeReply::ok();
    });
}
