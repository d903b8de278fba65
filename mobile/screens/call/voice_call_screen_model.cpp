/*
 * Derives what the call screen shows from the provider's active call, matched by the session id
 * the screen was opened for. The getters that describe the call go through _call(), which prefers
 * the live call and falls back to a stored copy of how it ended, while the call buttons require
 * _liveCall(). _reread() stores that copy, refills the member rows and emits changed. The timer
 * refreshes the talk time and asks the page to close once there is no running call left.
 */
#include "voice_call_screen_model.h"

#include "call_format.h"
#include "mobile/core/api/async.h"
#include "mobile/models/clock.h"
#include "mobile/models/graphemes.h"

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kDefaultColor = 0xFF3390EC;

// Native view ids handed to the room engine; unique for the run, as the engine's own views are.
int nextViewId()
{
    // Gives 1, 2, 3 and so on. The counter is a plain static without locking, so calls have to
    // stay on one thread.
    static int next = 1;
    return next++;
}

} // namespace

QHash<int, QByteArray> CallMembersModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {LettersRole, "memberLetters"}, {ColorRole, "memberColor"},
        {AvatarRole, "memberAvatar"}};
}

QVariant CallMembersModel::roleData(const CallMemberRow &row, int role) const
{
    switch (role) {
    case UserIdRole:
        return row.userId;
    case LettersRole:
        return row.letters;
    case ColorRole:
        return QColor::fromRgba(row.color);
    case AvatarRole:
        return row.avatar;
    default:
        return {};
    }
}

void CallMembersModel::show(const QList<CallMemberRow> &rows)
{
    // The count is taken before setRows() so that countChanged goes out only when the number
    // differs; swapping one member for another does not emit it.
    const int before = count();
    setRows(rows);
    if (count() != before)
        emit countChanged();
}

VoiceCallScreenModel::VoiceCallScreenModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::calls, ChangeSet::users, ChangeSet::session}, parent)
{
    // The period is read once here, so a later change of tickInterval does not reach an existing
    // model. The first tick comes one period after construction and asks the page to close if it
    // finds no call, so provider and session id have to be set by then.
    _ticker.setInterval(tickInterval);
    connect(&_ticker, &QTimer::timeout, this, &VoiceCallScreenModel::tick);
    _ticker.start();
}

void VoiceCallScreenModel::setSessionId(const QString &sessionId)
{
    if (_sessionId == sessionId)
        return;
    _sessionId = sessionId;
    // The stored ending belongs to the previous session; left in place, _call() would show it
    // under the new id.
    _ended.reset();
    emit sessionIdChanged();
    _reread();
}

std::optional<ActiveCall> VoiceCallScreenModel::_liveCall() const
{
    if (!_provider || _sessionId.isEmpty())
        return std::nullopt;
    const std::optional<ActiveCall> &call = _provider->activeCall();
    // A call with another session id counts as none, which keeps a newer call from taking over
    // this screen.
    if (!call || call->sessionId != _sessionId)
        return std::nullopt;
    return call;
}

std::optional<ActiveCall> VoiceCallScreenModel::_call() const
{
    std::optional<ActiveCall> live = _liveCall();
    return live ? live : _ended;
}

void VoiceCallScreenModel::_reread()
{
    // Copied while the provider still holds the ended call. After the provider drops it, this copy
    // is the only thing _call() can return, and without it the name and status would turn empty
    // before the page closes.
    if (const auto live = _liveCall(); live && live->phase == CallPhase::ended)
        _ended = live;
    QList<CallMemberRow> rows;
    const auto call = _call();
    // Other kinds of call leave the list empty, which also clears rows shown earlier.
    if (call && call->kind == 2) {
        for (const QString &id : call->joinedIds) {
            // With 10 joined ids, the first 8 become rows and the other two are not looked up.
            if (rows.size() == CallMembersModel::kShown)
                break;
            CallMemberRow row;
            row.userId = id;
            const QString name = _provider->displayNameOf(id);
            // A member without a display name shows "?"; one whose user is unknown keeps the row's
            // default colour and an empty avatar.
            row.letters = name.isEmpty() ? u"?"_s : graphemes::first(name).toUpper();
            if (const auto user = _provider->userById(id)) {
                row.color = user->avatarColor;
                row.avatar = user->avatar.value_or(QString());
            }
            rows.append(row);
        }
    }
    _members.show(rows);
    emit changed();
}

void VoiceCallScreenModel::tick()
{
    // A ringing or connecting call only returns below, an active one also refreshes the talk time,
    // and an ended or absent one falls through to closeRequested.
    if (const auto call = _call()) {
        if (call->phase == CallPhase::active && call->answeredAt) {
            // Computed from the answer time instead of counted up, so late ticks add no drift:
            // answered at 12:00:00 and read at 12:01:15, it is 75.
            _elapsed = call->answeredAt->secsTo(Clock::now());
            emit changed();
        }
        if (call->phase != CallPhase::ended)
            return;
    }
    emit closeRequested();
}

QString VoiceCallScreenModel::name() const
{
    const auto call = _call();
    if (!call)
        return QString();
    if (call->kind != 2)
        return _provider->displayNameOf(call->peerId);
    return call->title.isEmpty() ? u"群通话"_s : call->title;
}

QString VoiceCallScreenModel::statusText() const
{
    const auto call = _call();
    return call ? call_format::status(*call, _elapsed) : QString();
}

QString VoiceCallScreenModel::errorText() const
{
    const auto call = _call();
    // An ended call says its error in the status line instead.
    if (!call || !call->error || call->phase == CallPhase::ended)
        return QString();
    return *call->error;
}

bool VoiceCallScreenModel::isGroup() const
{
    const auto call = _call();
    return call && call->kind == 2;
}

bool VoiceCallScreenModel::isVideo() const
{
    const auto call = _call();
    return call && call->media == 2;
}

bool VoiceCallScreenModel::videoLayout() const
{
    const auto call = _call();
    return call && call->media == 2
        && (call->phase == CallPhase::connecting || call->phase == CallPhase::active);
}

bool VoiceCallScreenModel::incomingActions() const
{
    const auto call = _call();
    return call && call->phase == CallPhase::ringing && !call->isOutgoing;
}

bool VoiceCallScreenModel::showMediaControls() const
{
    const auto call = _call();
    return call && (call->phase == CallPhase::connecting || call->phase == CallPhase::active);
}

bool VoiceCallScreenModel::showVideoControls() const
{
    return showMediaControls() && isVideo();
}

bool VoiceCallScreenModel::muted() const
{
    return _provider && _provider->callMuted();
}

bool VoiceCallScreenModel::cameraOn() const
{
    return _provider && _provider->callCameraOn();
}

QString VoiceCallScreenModel::avatarInitials() const
{
    const auto call = _call();
    if (!call || call->kind == 2)
        return QString();
    // Initials are requested only for a user the provider knows; "?" stands in for an unknown one.
    return _provider->userById(call->peerId) ? _provider->userInitials(call->peerId) : u"?"_s;
}

QColor VoiceCallScreenModel::avatarColor() const
{
    const auto call = _call();
    // No call and an unknown user both end in the default colour.
    const auto user = call ? _provider->userById(call->peerId) : std::nullopt;
    return QColor::fromRgba(user ? user->avatarColor : kDefaultColor);
}

QString VoiceCallScreenModel::avatarUrl() const
{
    const auto call = _call();
    if (!call || call->kind == 2)
        return QString();
    const auto user = _provider->userById(call->peerId);
    return user ? user->avatar.value_or(QString()) : QString();
}

QString VoiceCallScreenModel::stage() const
{
    if (!_provider)
        return u"room"_s;
    // The order decides which back-end wins if more than one is present; "room" is the fallback,
    // also without a provider.
    if (_provider->callMedia().trtcRoom())
        return u"trtc"_s;
    if (_provider->callMedia().amazonJoined())
        return u"bridge"_s;
    return u"room"_s;
}

bool VoiceCallScreenModel::remoteVideoShown() const
{
    if (!_provider)
        return false;
    const CallMediaSession &media = _provider->callMedia();
    // Follows the order of stage(). Here the room alone is enough, the next back-end has its own
    // flag for remote video, and the last one needs an actual track.
    if (media.trtcRoom())
        return true;
    if (media.amazonJoined())
        return media.amazonRemoteVideo();
    return media.remoteVideoTrack() != nullptr;
}

bool VoiceCallScreenModel::localVideoShown() const
{
    // The camera state comes first: with it off, no local picture shows, whichever back-end is in
    // use.
    if (!_provider || !_provider->callCameraOn())
        return false;
    const CallMediaSession &media = _provider->callMedia();
    return media.trtcRoom() || media.amazonJoined() || media.localVideoTrack() != nullptr;
}

// The buttons act only while this screen's own call is the provider's: a screen left showing how its
// call ended must not answer, end or mute a newer one.
void VoiceCallScreenModel::accept()
{
    if (_liveCall())
        fireAndForget(_provider->acceptActiveCall(), "accept call");
}

void VoiceCallScreenModel::reject()
{
    if (_liveCall())
        fireAndForget(_provider->rejectActiveCall(), "decline call");
}

void VoiceCallScreenModel::hangup()
{
    if (_liveCall())
        fireAndForget(_provider->hangupActiveCall(), "hang up");
}

void VoiceCallScreenModel::toggleMute()
{
    if (_liveCall())
        fireAndForget(_provider->toggleCallMute(), "mute");
}

void VoiceCallScreenModel::toggleCamera()
{
    if (_liveCall())
        fireAndForget(_provider->toggleCallCamera(), "camera");
}

void VoiceCallScreenModel::flipCamera()
{
    if (_liveCall())
        fireAndForget(_provider->switchCallCamera(), "switch camera");
}

void VoiceCallScreenModel::attachLocalView()
{
    // Needs only a provider, not a live call of this screen; each attachment takes a new view id.
    if (_provider)
        _provider->callMedia().attachLocalTrtcView(nextViewId());
}

void VoiceCallScreenModel::attachRemoteView()
{
    if (_provider)
        _provider->callMedia().attachRemoteTrtcView(nextViewId());
}
