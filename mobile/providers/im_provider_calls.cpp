#include "mobile/core/api/api_path.h"
#include "mobile/core/api/async.h"
#include "mobile/core/call/call_media_errors.h"
#include "mobile/models/call_credentials.h"
#include "mobile/models/clock.h"
#include "mobile/models/current_user.h"
#include "mobile/models/json_reader.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>

using namespace Qt::StringLiterals;

// The call side of the state object: the history, placing, answering, declining and hanging up the
// one call in progress, the "call.*" frames, the local end with its delayed drop, and the media join.
//
// Every step that waits (the permission gate, a request, the media) may come back to a different
// world: the call may have ended, been dropped, or been replaced by a newer one. Whatever a step
// writes afterwards goes only onto the call it started for, and only while that call is still the
// current, unended one; an old step never revives its call or touches the newer one.

namespace {

// A session id from a frame or an answer; absent or null is no id.
QString sessionIdOf(const QJsonObject &o)
{
    const QJsonValue v = o.value("session_id"_L1);
    return json::isAbsent(v) ? QString() : json::anyText(v);
}

QString textOr(const QJsonObject &o, QLatin1StringView key, const QString &fallback)
{
    const QJsonValue v = o.value(key);
    return json::isAbsent(v) ? fallback : json::anyText(v);
}

// The peer travels as a number; an id that is not a positive decimal number names nobody, and the
// server would read it as user 0.
std::optional<qint64> peerNumber(const QString &peerId)
{
    bool ok = false;
    const qint64 n = peerId.toLongLong(&ok, 10);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

} // namespace

bool ImProvider::callInProgress() const
{
    const auto &call = _session.calls.activeCall;
    return call && call->phase != CallPhase::ended;
}

bool ImProvider::_isCurrentCall(const QString &sessionId) const
{
    const auto &call = _session.calls.activeCall;
    return call && call->sessionId == sessionId && call->phase != CallPhase::ended;
}

void ImProvider::_setActiveCall(std::optional<ActiveCall> call)
{
    _session.calls.activeCall = std::move(call);
    _notify(ChangeSet::calls);
}

// ---- history ---------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ImProvider::refreshCalls()
{
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("calls"));
        _ensureLive(guard);
        if (!json::isAbsent(answer) && !answer.isArray())
            throw JsonKindError(u"data"_s);
        // Everything is read before anything changes, so an unreadable entry leaves the old history.
        QList<CallRecord> history;
        for (const QJsonValue &entry : answer.toArray()) {
            if (entry.isObject())
                history.append(callFromJson(entry.toObject()));
        }
        for (const CallRecord &record : std::as_const(history)) {
            if (record.peerId.isEmpty())
                continue;
            const auto previous = _session.users.knownUsers.constFind(record.peerId);
            const std::optional<User> before = previous == _session.users.knownUsers.cend()
                ? std::nullopt
                : std::optional<User>(*previous);
            _session.users.knownUsers.insert(record.peerId, rememberedCallPeer(record, before));
        }
        _session.calls.history = std::move(history);
        _notify({ChangeSet::calls, ChangeSet::users});
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kCallHistoryFailed, "refreshCalls");
    }
}

// ---- placing ---------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ImProvider::startVoiceCall(QString peerId, QString conversationRef)
{
    co_return co_await startCall(std::move(peerId), std::move(conversationRef), 1);
}

QCoro::Task<std::optional<QString>> ImProvider::startVideoCall(QString peerId, QString conversationRef)
{
    co_return co_await startCall(std::move(peerId), std::move(conversationRef), 2);
}

QCoro::Task<std::optional<QString>> ImProvider::startGroupVoiceCall(QString chatId)
{
    co_return co_await startGroupCall(std::move(chatId), 1);
}

QCoro::Task<std::optional<QString>> ImProvider::startGroupVideoCall(QString chatId)
{
    co_return co_await startGroupCall(std::move(chatId), 2);
}

QCoro::Task<std::optional<QString>> ImProvider::startCall(QString peerId, QString conversationRef, int media)
{
    const std::optional<qint64> peer = peerNumber(peerId);
    if (!peer)
        co_return kPeerInvalid;
    if (media != 1 && media != 2)
        co_return kCallMediaInvalid;
    if (media == 1 && !_kept.settings.privateVoiceCallsOn)
        co_return u"私聊语音通话未开启"_s;
    if (media == 2 && !_kept.settings.privateVideoCallsOn)
        co_return u"私聊视频通话未开启"_s;
    if (callInProgress())
        co_return kCallInProgress;

    const SessionGuard guard = _guard();
    try {
        const std::optional<QString> refusal = co_await CallMediaSession::ensureCallPermissions(media == 2);
        if (refusal)
            co_return refusal;
        _ensureLive(guard);
        // An invitation may have rung while the gate was asking.
        if (callInProgress())
            co_return kCallInProgress;

        const OrderedJsonObject body{
            {u"peer_id"_s, *peer},
            {u"media"_s, media},
            {u"conversation_ref"_s, conversationRef},
        };
        const QJsonValue answer = co_await _api.post(ApiPath("call-sessions"), body);
        _ensureLive(guard);
        if (!answer.isObject())
            throw JsonKindError(u"data"_s);
        const QString sessionId = sessionIdOf(answer.toObject());
        if (sessionId.isEmpty())
            co_return kCallStartFailed;
        if (const std::optional<QString> busy = _placedCallOvertaken(sessionId))
            co_return busy;

        const QString me = currentUser().id;
        ActiveCall call;
        call.sessionId = sessionId;
        call.peerId = peerId;
        call.isOutgoing = true;
        call.media = media;
        call.conversationRef = conversationRef;
        call.kind = 1;
        call.memberIds = {me, peerId};
        call.joinedIds = {me};
        call.phase = CallPhase::ringing;
        _setActiveCall(std::move(call));
        fireAndForget(_joinMediaAfterAccept(true), "call prejoin");
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kCallStartFailed, "startCall");
    }
}

QCoro::Task<std::optional<QString>> ImProvider::startGroupCall(QString chatId, int media)
{
    if (chatId.isEmpty())
        co_return kChatInvalid;
    if (media != 1 && media != 2)
        co_return kCallMediaInvalid;
    if (media == 1 && !_kept.settings.groupVoiceCallsOn)
        co_return u"群语音通话未开启"_s;
    if (media == 2 && !_kept.settings.groupVideoCallsOn)
        co_return u"群视频通话未开启"_s;
    if (callInProgress())
        co_return kCallInProgress;
    const std::optional<Chat> chat = chatById(chatId);
    if (!chat || chat->type != ChatType::group)
        co_return kGroupCallOnlyInGroups;

    const SessionGuard guard = _guard();
    try {
        const std::optional<QString> refusal = co_await CallMediaSession::ensureCallPermissions(media == 2);
        if (refusal)
            co_return refusal;
        _ensureLive(guard);
        if (callInProgress())
            co_return kCallInProgress;

        const QJsonObject body{{u"conversation_id"_s, chatId}, {u"media"_s, media}};
        const QJsonValue answer = co_await _api.post(ApiPath("call-sessions"), body);
        _ensureLive(guard);
        if (!answer.isObject())
            throw JsonKindError(u"data"_s);
        const QJsonObject data = answer.toObject();
        const QString sessionId = sessionIdOf(data);
        if (sessionId.isEmpty())
            co_return kCallStartFailed;
        if (const std::optional<QString> busy = _placedCallOvertaken(sessionId))
            co_return busy;

        const QString me = currentUser().id;
        ActiveCall call;
        call.sessionId = sessionId;
        call.peerId = me;
        call.isOutgoing = true;
        call.media = media;
        call.conversationRef = chatId;
        call.kind = 2;
        call.title = textOr(data, "title"_L1, chat->title);
        call.memberIds = callIdList(data.value("member_ids"_L1));
        if (call.memberIds.isEmpty())
            call.memberIds = chat->memberIds;
        call.joinedIds = callIdList(data.value("joined_ids"_L1));
        if (call.joinedIds.isEmpty())
            call.joinedIds = {me};
        call.phase = CallPhase::ringing;
        _setActiveCall(std::move(call));
        fireAndForget(_joinMediaAfterAccept(true), "group call prejoin");
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kCallStartFailed, "startGroupCall");
    }
}

std::optional<QString> ImProvider::_placedCallOvertaken(const QString &sessionId)
{
    // An invitation rang while the request was on its way: that call stays. The session placed for
    // nothing is called off, or the other side would ring for a call nobody here will take.
    if (!callInProgress())
        return std::nullopt;
    fireAndForget(_postCallAction(sessionId, u"cancel"_s), "call placed behind an incoming one");
    return kCallInProgress;
}

// ---- media join ------------------------------------------------------------------------------------

QCoro::Task<void> ImProvider::_joinMediaAfterAccept(bool prejoin)
{
    if (!callInProgress())
        co_return;
    const ActiveCall started = *_session.calls.activeCall;
    const QString sessionId = started.sessionId;
    const SessionGuard guard = _guard();
    const QPointer<ImProvider> self(this);

    if (!prejoin)
        _setActiveCall(started.copyWith({.phase = CallPhase::connecting, .clearError = true}));

    std::optional<QString> failure;
    try {
        const QJsonValue answer
            = co_await _api.get(ApiPath("call-sessions").id(sessionId).add("credentials"));
        // Ended, dropped or replaced while the server answered: nothing has been connected yet.
        if (!guard.live() || !_isCurrentCall(sessionId))
            co_return;
        if (!answer.isObject())
            throw JsonKindError(u"data"_s);
        const CallCredentials credentials = CallCredentials::fromJson(answer.toObject());

        co_await _callMedia->connect(credentials, started.media == 2);
        if (!self)
            co_return;
        if (!guard.live() || !_isCurrentCall(sessionId)) {
            // What this join connected belongs to a call that is over.
            co_await _callMedia->disconnect();
            co_return;
        }
        if (prejoin) {
            _notify(ChangeSet::calls);
            co_return;
        }
        // Written onto the call as it is now: frames that arrived during the join (who joined, the
        // title) stay.
        _setActiveCall(_session.calls.activeCall->copyWith(
            {.phase = CallPhase::active, .clearError = true, .answeredAt = Clock::now()}));
        co_return;
    } catch (const CallMediaAborted &) {
        // A hang-up, a drop or a newer call overtook the join and released its media.
        co_return;
    } catch (const ApiException &e) {
        failure = e.message.trimmed().isEmpty() ? kCallMediaFailed : e.message;
    } catch (const CallMediaError &) {
        // The back-ends' own texts ("通话服务未配置", ...) are not for the user.
        failure = kCallMediaFailed;
    } catch (...) {
        failure = failureOf(std::current_exception(), kCallMediaFailed, "_joinMediaAfterAccept");
    }
    if (!self || !guard.live() || !_isCurrentCall(sessionId))
        co_return;
    _setActiveCall(_session.calls.activeCall->copyWith({.error = failure.value_or(kCallMediaFailed)}));
    if (!prejoin)
        co_await hangupActiveCall();
}

// ---- answering, declining, hanging up --------------------------------------------------------------

QCoro::Task<void> ImProvider::acceptActiveCall()
{
    if (!_session.calls.activeCall || _session.calls.activeCall->isOutgoing)
        co_return;
    const ActiveCall call = *_session.calls.activeCall;
    const SessionGuard guard = _guard();
    const QPointer<ImProvider> self(this);

    const std::optional<QString> refusal = co_await CallMediaSession::ensureCallPermissions(call.media == 2);
    if (!self || !guard.live() || !_session.calls.activeCall || _session.calls.activeCall->sessionId != call.sessionId)
        co_return;
    if (refusal) {
        _setActiveCall(_session.calls.activeCall->copyWith({.error = *refusal}));
        co_return;
    }

    try {
        co_await _api.post(ApiPath("call-sessions").id(call.sessionId).add("accept"), QJsonObject());
    } catch (...) {
        const std::optional<QString> failure
            = failureOf(std::current_exception(), kCallAcceptFailed, "acceptActiveCall");
        if (self && guard.live() && _isCurrentCall(call.sessionId))
            _setActiveCall(_session.calls.activeCall->copyWith({.error = failure.value_or(kCallAcceptFailed)}));
        co_return;
    }
    if (!self || !guard.live() || !_isCurrentCall(call.sessionId))
        co_return;
    co_await _joinMediaAfterAccept(false);
}

QCoro::Task<void> ImProvider::_postCallAction(QString sessionId, QString suffix)
{
    // Declining and hanging up never fail for the user: the call ends here whatever the server says.
    try {
        ApiPath path = ApiPath("call-sessions").id(sessionId);
        if (suffix == "reject"_L1)
            path.add("reject");
        else if (suffix == "cancel"_L1)
            path.add("cancel");
        else if (suffix == "leave"_L1)
            path.add("leave");
        else if (suffix == "end"_L1)
            path.add("end");
        else
            path.add("hangup");
        co_await _api.post(path, QJsonObject());
    } catch (...) {
        noteFailure(std::current_exception(), "call action");
    }
}

QCoro::Task<void> ImProvider::rejectActiveCall()
{
    if (!_session.calls.activeCall)
        co_return;
    const QPointer<ImProvider> self(this);
    // The answer may be slow: by then the caller may have rung again, and that call is not declined.
    const QString sessionId = _session.calls.activeCall->sessionId;
    co_await _postCallAction(sessionId, u"reject"_s);
    if (self)
        co_await _endLocalCall(sessionId);
}

QString ImProvider::_hangupSuffix(const ActiveCall &call)
{
    const bool outgoingRinging = call.isOutgoing && call.phase == CallPhase::ringing;
    if (outgoingRinging)
        return u"cancel"_s;
    if (call.kind == 2)
        return call.isOutgoing && call.phase == CallPhase::active ? u"end"_s : u"leave"_s;
    return u"hangup"_s;
}

QCoro::Task<void> ImProvider::hangupActiveCall()
{
    if (!_session.calls.activeCall)
        co_return;
    const QPointer<ImProvider> self(this);
    const ActiveCall call = *_session.calls.activeCall;
    co_await _postCallAction(call.sessionId, _hangupSuffix(call));
    if (self)
        co_await _endLocalCall(call.sessionId);
}

QCoro::Task<void> ImProvider::_endLocalCall(QString sessionId)
{
    // Only the call this end is for; a sign-out or a newer call is not ended by it, and the media of
    // a newer call is not released for it.
    if (!_session.calls.activeCall || _session.calls.activeCall->sessionId != sessionId)
        co_return;
    _session.calls.endedSessions.insert(sessionId);
    const SessionGuard guard = _guard();
    const QPointer<ImProvider> self(this);
    co_await _callMedia->disconnect();
    if (!self || !guard.live() || !_session.calls.activeCall
        || _session.calls.activeCall->sessionId != sessionId)
        co_return;
    _setActiveCall(_session.calls.activeCall->copyWith({.phase = CallPhase::ended}));
    fireAndForget(refreshCalls(), "call history after a call");

    _scheduleCallDrop(sessionId);
}

void ImProvider::_scheduleCallDrop(const QString &sessionId)
{
    const SessionGuard guard = _guard();
    QTimer::singleShot(callDropDelay, this, [this, sessionId, guard] {
        const auto &call = _session.calls.activeCall;
        // A call that replaced the ended one meanwhile stays.
        if (!guard.live() || !call || call->sessionId != sessionId || call->phase != CallPhase::ended)
            return;
        _setActiveCall(std::nullopt);
    });
}

void ImProvider::_disposeActiveCall()
{
    fireAndForget(_callMedia->disconnect(), "call media at sign-out");
    _session.calls.activeCall.reset();
}

// ---- frames ----------------------------------------------------------------------------------------

void ImProvider::_onCallSignal(const QString &type, const QJsonObject &frame)
{
    const QString sessionId = sessionIdOf(frame);
    if (sessionId.isEmpty())
        return;
    const int kind = int(json::integer(frame, "kind"_L1, 1));
    const QStringList memberIds = callIdList(frame.value("member_ids"_L1));
    const QStringList joinedIds = callIdList(frame.value("joined_ids"_L1));
    const QString title = textOr(frame, "title"_L1, QString());
    const QString scope = textOr(frame, "scope"_L1, QString());
    const QJsonValue actorValue = frame.value("actor_id"_L1);
    const std::optional<QString> actor
        = json::isAbsent(actorValue) ? std::nullopt : std::optional(json::anyText(actorValue));
    const QString me = currentUser().id;

    if (type == "call.invite"_L1) {
        QString caller = textOr(frame, "caller_id"_L1, QString());
        if (caller.isEmpty())
            caller = textOr(frame, "from_id"_L1, QString());
        // A session that already ended here (declined, hung up, ended by a frame) does not ring again.
        if (caller.isEmpty() || caller == me || callInProgress()
            || _session.calls.endedSessions.contains(sessionId))
            return;
        ActiveCall call;
        call.sessionId = sessionId;
        call.peerId = caller;
        call.isOutgoing = false;
        call.media = int(json::integer(frame, "media"_L1, 1));
        call.conversationRef = textOr(frame, "conversation_ref"_L1, QString());
        call.kind = kind;
        call.title = title;
        call.memberIds = memberIds;
        call.joinedIds = joinedIds.isEmpty() ? QStringList{caller} : joinedIds;
        call.phase = CallPhase::ringing;
        _setActiveCall(std::move(call));
        if (_onIncomingCall)
            _onIncomingCall(sessionId);
        return;
    }

    if (!_session.calls.activeCall || _session.calls.activeCall->sessionId != sessionId)
        return;
    const ActiveCall &current = *_session.calls.activeCall;

    if (type == "call.accept"_L1) {
        ActiveCallChanges changes;
        if (!memberIds.isEmpty())
            changes.memberIds = memberIds;
        if (!joinedIds.isEmpty())
            changes.joinedIds = joinedIds;
        if (!title.isEmpty())
            changes.title = title;
        const bool answered = current.isOutgoing && current.phase == CallPhase::ringing;
        if (answered) {
            changes.phase = CallPhase::active;
            changes.answeredAt = Clock::now();
            changes.clearError = true;
        }
        _setActiveCall(current.copyWith(changes));
        if (answered)
            fireAndForget(_joinMediaAfterAccept(false), "call join after the answer");
    } else if (type == "call.reject"_L1) {
        // One member of a group call declined; the others go on.
        if (kind == 2 && scope == "member"_L1 && actor != me) {
            _notify(ChangeSet::calls);
            return;
        }
        fireAndForget(_endLocalCall(sessionId), "call end");
    } else if (type == "call.leave"_L1) {
        if (actor == me || scope == "all"_L1) {
            fireAndForget(_endLocalCall(sessionId), "call end");
            return;
        }
        ActiveCallChanges changes;
        if (!joinedIds.isEmpty())
            changes.joinedIds = joinedIds;
        if (!memberIds.isEmpty())
            changes.memberIds = memberIds;
        _setActiveCall(current.copyWith(changes));
    } else if (type == "call.cancel"_L1 || type == "call.hangup"_L1 || type == "call.timeout"_L1
        || type == "call.end"_L1) {
        fireAndForget(_endLocalCall(sessionId), "call end");
    }
}

// ---- microphone and camera -------------------------------------------------------------------------

QCoro::Task<void> ImProvider::toggleCallMute()
{
    const QPointer<ImProvider> self(this);
    co_await _callMedia->setMuted(!_callMedia->muted());
    if (self)
        _notify(ChangeSet::calls);
}

QCoro::Task<void> ImProvider::toggleCallCamera()
{
    if (!_session.calls.activeCall || _session.calls.activeCall->media != 2)
        co_return;
    const QPointer<ImProvider> self(this);
    co_await _callMedia->setCameraEnabled(!_callMedia->cameraOn());
    if (self)
        _notify(ChangeSet::calls);
}

QCoro::Task<void> ImProvider::switchCallCamera()
{
    if (!_session.calls.activeCall || _session.calls.activeCall->media != 2)
        co_return;
    const QPointer<ImProvider> self(this);
    co_await _callMedia->switchCamera();
    if (self)
        _notify(ChangeSet::calls);
}
