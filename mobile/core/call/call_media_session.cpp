/*
 * Runs the media side of a call over one of three back-ends, a media room, a TRTC room or the
 * native meeting bridge, picked by the provider named in the credentials. connect and disconnect
 * both raise _generation and release what is held before going on. A join stores its handles in
 * _handles before it waits for the back-end, so that a release can find them, and checks its
 * generation after each wait to notice that it was overtaken. Toggles record the wanted state at
 * once, which lets a join still in progress apply it.
 */
#include "mobile/core/call/call_media_session.h"

#include "mobile/core/api/async.h"
#include "mobile/core/call/amazon_meetings_bridge.h"
#include "mobile/core/call/call_media_errors.h"
#include "mobile/core/call/desktop_media_backends.h"

#include <QLoggingCategory>
#include <exception>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcCallMedia, "tavro.call.media")

namespace {

// One gate for the whole process, shared by all sessions. The function-local static is built on
// first use, so setting a gate early does not depend on the order of static initialisation.
CallMediaSession::PermissionGate &permissionGate()
{
    static CallMediaSession::PermissionGate gate;
    return gate;
}

// Decides which room events make the session emit changed. The switch has no default label, so a
// compiler with switch warnings can point out an event added later; until it is listed here it
// causes no redraw.
bool redraws(MediaRoomEvent event)
{
    switch (event) {
    case MediaRoomEvent::trackSubscribed:
    case MediaRoomEvent::trackUnsubscribed:
    case MediaRoomEvent::trackMuted:
    case MediaRoomEvent::trackUnmuted:
    case MediaRoomEvent::participantConnected:
    case MediaRoomEvent::participantDisconnected:
    case MediaRoomEvent::localTrackPublished:
    case MediaRoomEvent::localTrackUnpublished:
        return true;
    case MediaRoomEvent::activeSpeakersChanged:
    case MediaRoomEvent::connectionQualityChanged:
        break;
    }
    return false;
}

// Rethrowing is how the text is reached, since an exception_ptr does not reveal its type. The
// pointer must not be null: std::rethrow_exception has no defined behaviour for that.
QString describe(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown failure"_s;
    }
}

// Turns a failure of the task into a log line. The task is taken by value so that this coroutine's
// frame owns it for as long as it runs, even when the caller has returned long before.
QCoro::Task<void> quietly(QCoro::Task<void> task, const char *what)
{
    try {
        co_await task;
    } catch (...) {
        qCWarning(lcCallMedia).noquote() << what << "refused:" << describe(std::current_exception());
    }
}

} // namespace

CallMediaSession::Backends CallMediaSession::desktopBackends()
{
    return Backends{
        desktop_media::roomClient(), desktop_media::trtcEngine(), desktop_media::meetingChannel()};
}

CallMediaSession::CallMediaSession(QObject *parent)
    : CallMediaSession(desktopBackends(), parent)
{
}

CallMediaSession::CallMediaSession(Backends backends, QObject *parent)
    : QObject(parent)
    , _backends(std::move(backends))
{
    // Q_ASSERT disappears from builds without debug checks, and the joins use these pointers
    // without testing them again, so whoever passes the back-ends must supply all three.
    Q_ASSERT(_backends.roomClient && _backends.trtcEngine && _backends.meetingChannel);
}

CallMediaSession::~CallMediaSession()
{
    // Nobody can wait any more, but a joined back-end must still let go of microphone and camera.
    Handles handles = std::exchange(_handles, Handles{});
    // The tile callback belongs to whichever session holds the bridge; this one is going.
    if (handles.bridge)
        AmazonMeetingsBridge::amazonTileCallback = nullptr;
    // The detached task owns the handles and a reference to the channel, so it can finish after
    // the session is gone. A session that holds nothing starts no task.
    if (handles.listener || handles.room || handles.trtc || handles.bridge)
        fireAndForget(_teardown(std::move(handles), _backends.meetingChannel), "call media teardown");
}

QCoro::Task<std::optional<QString>> CallMediaSession::ensureCallPermissions(bool video)
{
    // A copy: the gate may be replaced while this one is still asking.
    const PermissionGate gate = permissionGate();
    // Without an installed gate the answer is the fixed kDesktopRefusal; with one, its answer or
    // its exception goes to the caller unaltered.
    if (!gate)
        co_return kDesktopRefusal;
    co_return co_await gate(video);
}

void CallMediaSession::setPermissionGate(PermissionGate gate)
{
    permissionGate() = std::move(gate);
}

// Lets go of what the handles hold and skips the empty ones. The listener goes before the room it
// listens to, and a failure of either is swallowed so that the remaining back-ends are still left.
// It works on its arguments alone and must stay that way, because it also runs when the session
// has been destroyed.
QCoro::Task<void> CallMediaSession::_teardown(Handles handles, std::shared_ptr<MeetingChannel> channel)
{
    if (handles.listener) {
        try {
            co_await handles.listener->dispose();
        } catch (...) {
        }
    }
    if (handles.room) {
        try {
            co_await handles.room->disconnect();
        } catch (...) {
        }
    }
    if (handles.trtc)
        co_await handles.trtc->leave();
    if (handles.bridge)
        co_await AmazonMeetingsBridge::leave(channel);
}

// A join calls this after each wait, passing the handles it created. It returns if the join is
// still the current one; otherwise it releases those handles and throws, so no later step of the
// join runs. Example: join 4 waits for its room, a disconnect makes the generation 5, and when the
// wait ends 4 is no longer current, so the room is disconnected and CallMediaAborted thrown.
QCoro::Task<void> CallMediaSession::_stayCurrent(QPointer<CallMediaSession> self, quint64 generation,
    Handles mine, std::shared_ptr<MeetingChannel> channel)
{
    if (self && self->_current(generation))
        co_return;
    // The release that overtook this join took these handles already, possibly while the back-end was
    // still connecting; what finished connecting since then is let go here. The room engine and the
    // meeting bridge are one per process: once a newer join holds them, leaving again would end the
    // newer call, so they are left alone then.
    if (self && self->_handles.trtc)
        mine.trtc = nullptr;
    if (self && (self->_handles.bridge || self->_amazonJoined))
        mine.bridge = false;
    co_await _teardown(std::move(mine), std::move(channel));
    throw CallMediaAborted();
}

// Empties _handles and the ready flags before the first wait, so a second release that starts
// meanwhile finds nothing to leave twice. It does not raise the generation itself: connect and
// disconnect do that beforehand, and a failed join releases under the generation it already has.
QCoro::Task<void> CallMediaSession::_release()
{
    QPointer<CallMediaSession> self(this);
    const quint64 generation = _generation;
    Handles handles = std::exchange(_handles, Handles{});
    _roomReady = false;
    _trtcReady = false;
    _amazonJoined = false;
    ++_teardowns;
    co_await _teardown(std::move(handles), _backends.meetingChannel);
    if (!self)
        co_return;
    // The count covers overlapping releases. With two running it stands at 2: the first to finish
    // lowers it to 1 and waits below, the last lowers it to 0, and the signal wakes the first.
    if (--_teardowns == 0)
        emit mediaReleased();
    // An earlier release may still be leaving a back-end; the next join must not start beside it (its
    // late "leave" would end the new meeting).
    while (self && _teardowns > 0)
        co_await qCoro(this, &CallMediaSession::mediaReleased);
    // A newer disconnect or join has reset the state itself and may already be joining again.
    if (!self || !_current(generation))
        co_return;
    // Every connect passes through here before it joins, so a mute, a toggle or a view set earlier
    // is forgotten, and views have to be attached again for each call. _frontCamera is not reset:
    // the next call starts with the camera side chosen last.
    AmazonMeetingsBridge::amazonTileCallback = nullptr;
    _amazonRemoteVideo = false;
    _muted = false;
    _cameraOn = false;
    _hasVideo = false;
    _trtcRemoteUserId.reset();
    _trtcLocalViewId.reset();
    _trtcRemoteViewId.reset();
    emit changed();
}

// Raising the generation before releasing is what overtakes a join in progress: its next
// _stayCurrent sees the change and makes the waiting connect throw CallMediaAborted.
QCoro::Task<void> CallMediaSession::disconnect()
{
    ++_generation;
    co_await _release();
}

// Replaces whatever call or join came before. It completes once the back-end is joined, throws
// CallMediaAborted when something newer took over, and otherwise passes on the back-end's own
// failure after cleaning up.
QCoro::Task<void> CallMediaSession::connect(CallCredentials credentials, bool video)
{
    QPointer<CallMediaSession> self(this);
    const quint64 generation = ++_generation;
    co_await _release();
    if (!self || !_current(generation))
        throw CallMediaAborted();
    _hasVideo = video;
    _cameraOn = video;

    // The failure is carried out of the handler because co_await is not allowed inside a catch
    // block, and the cleanup below has to wait.
    std::exception_ptr failure;
    try {
        if (credentials.provider == u"tencent"_s)
            co_await _joinTrtc(generation, credentials, video);
        else if (credentials.provider == u"amazon"_s)
            co_await _joinBridge(generation, credentials, video);
        else
            co_await _joinRoom(generation, credentials, video);
    } catch (const CallMediaAborted &) {
        // An overtaken join has already let go of its own handles. Releasing here as well would
        // take away those of the newer join.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A back-end that refused after the room was opened would otherwise keep it (and the microphone).
    if (!self || !_current(generation))
        throw CallMediaAborted();
    qCInfo(lcCallMedia).noquote() << "join failed:" << describe(failure);
    // The failure is held in this coroutine's frame, so it can still be rethrown if the session is
    // destroyed during this wait.
    co_await _release();
    std::rethrow_exception(failure);
}

QCoro::Task<void> CallMediaSession::_joinRoom(quint64 generation, CallCredentials credentials, bool video)
{
    QPointer<CallMediaSession> self(this);
    // Values are trimmed first, so a token of blanks counts as missing and the join fails before a
    // room is created.
    const QString url = credentials.url.value_or(QString()).trimmed();
    const QString token = credentials.token.value_or(QString()).trimmed();
    if (url.isEmpty() || token.isEmpty())
        throw CallMediaError(kNotConfigured);
    const std::shared_ptr<MeetingChannel> channel = _backends.meetingChannel;

    const std::shared_ptr<MediaRoom> room = _backends.roomClient->createRoom();
    const std::shared_ptr<MediaRoomListener> listener = room->createListener();
    // The handler may outlive the session or the call it was made for; the weak pointer covers the
    // first case, the generation the second.
    listener->setHandler([self, generation](MediaRoomEvent event) {
        if (self && self->_current(generation) && redraws(event))
            emit self->changed();
    });
    _handles.listener = listener;
    _handles.room = room;
    // The listener is left out because the release that overtakes this join takes it from _handles
    // and disposes of it.
    const Handles mine{nullptr, room, nullptr, false};

    co_await room->connect(url, token);
    co_await _stayCurrent(self, generation, mine, channel);
    const std::shared_ptr<LocalMediaParticipant> local = room->localParticipant();
    // A mute or camera toggle made while the room was connecting is honoured, not overwritten.
    co_await local->setMicrophoneEnabled(!_muted);
    co_await _stayCurrent(self, generation, mine, channel);
    // connect set _cameraOn to the value of video, so in a video call a false here means the user
    // switched the camera off during the waits above.
    if (video && _cameraOn) {
        co_await local->setCameraEnabled(true);
        co_await _stayCurrent(self, generation, mine, channel);
    }
    _roomReady = true;
    emit changed();
}

QCoro::Task<void> CallMediaSession::_joinTrtc(quint64 generation, CallCredentials credentials, bool video)
{
    QPointer<CallMediaSession> self(this);
    // A missing number and 0 are treated alike: either one makes the credentials count as not
    // configured.
    const qint64 sdkAppId = credentials.sdkAppId.value_or(0);
    const qint64 roomId = credentials.roomId.value_or(0);
    const QString userId = credentials.userId.value_or(QString()).trimmed();
    const QString userSig = credentials.userSig.value_or(QString()).trimmed();
    if (sdkAppId == 0 || roomId == 0 || userId.isEmpty() || userSig.isEmpty())
        throw CallMediaError(kNotConfigured);
    const std::shared_ptr<MeetingChannel> channel = _backends.meetingChannel;

    // An ordinary callback, not a coroutine; clang-tidy 16 takes its parameter for the coroutine's own.
    const std::shared_ptr<TrtcRoom> trtc
        = TrtcRoom::create(_backends.trtcEngine, [self, generation](const QString &user, bool available) { // NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters)
              if (self)
                  self->_onTrtcRemoteVideo(generation, user, available);
          });
    _handles.trtc = trtc;
    const Handles mine{nullptr, nullptr, trtc, false};

    // enter is given this view, so only a different one needs a preview of its own later. With no
    // view at entry and view 7 attached meanwhile, previewLocal runs for 7; with 7 at both times
    // it does not.
    const std::optional<int> viewAtEntry = _trtcLocalViewId;
    co_await trtc->enter(_frontCamera, viewAtEntry, roomId, sdkAppId, userId, userSig, video);
    co_await _stayCurrent(self, generation, mine, channel);
    // enter is told about video but not about mute or a later camera toggle, so both are brought
    // into line afterwards.
    if (_muted) {
        co_await trtc->muteAudio(true);
        co_await _stayCurrent(self, generation, mine, channel);
    }
    if (video && !_cameraOn) {
        co_await trtc->setCamera(false, _frontCamera, _trtcLocalViewId);
        co_await _stayCurrent(self, generation, mine, channel);
    } else if (video && _trtcLocalViewId && _trtcLocalViewId != viewAtEntry) {
        // The local view appeared while the room was being entered.
        co_await trtc->previewLocal(_frontCamera, *_trtcLocalViewId);
        co_await _stayCurrent(self, generation, mine, channel);
    }
    _trtcReady = true;
    emit changed();
    // A remote video announced during the entry is shown now that the room is there.
    _bindRemoteView();
}

QCoro::Task<void> CallMediaSession::_joinBridge(quint64 generation, CallCredentials credentials, bool video)
{
    QPointer<CallMediaSession> self(this);
    if (!credentials.meeting || !credentials.attendee)
        throw CallMediaError(kMeetingNotConfigured);
    const std::shared_ptr<MeetingChannel> channel = _backends.meetingChannel;

    // Installed before the join because AmazonMeetingsBridge::join starts listening before it asks
    // the bridge to join, and a tile event may arrive during that wait. The local flag is not
    // used.
    AmazonMeetingsBridge::amazonTileCallback = [self, generation](bool, bool remote) {
        if (!self || !self->_current(generation))
            return;
        self->_amazonRemoteVideo = remote;
        emit self->changed();
    };
    // A flag is enough here: the bridge is one per process and is left through the channel, with
    // no room object to keep.
    _handles.bridge = true;
    const Handles mine{nullptr, nullptr, nullptr, true};

    co_await AmazonMeetingsBridge::join(channel, *credentials.attendee, *credentials.meeting, video);
    co_await _stayCurrent(self, generation, mine, channel);
    if (_muted) {
        co_await AmazonMeetingsBridge::setMuted(channel, true);
        co_await _stayCurrent(self, generation, mine, channel);
    }
    if (video && !_cameraOn) {
        co_await AmazonMeetingsBridge::setCamera(channel, false);
        co_await _stayCurrent(self, generation, mine, channel);
    }
    _amazonJoined = true;
    emit changed();
}

// Stores the wish, then passes it to whichever back-end is joined; before that the stored value is
// all there is, and the join reads it. The handles are copied into locals so that a release or the
// end of the session during a wait cannot pull them away.
QCoro::Task<void> CallMediaSession::setMuted(bool muted)
{
    QPointer<CallMediaSession> self(this);
    const quint64 generation = _generation;
    const bool before = _muted;
    _muted = muted;
    const std::shared_ptr<MediaRoom> joinedRoom = room();
    const std::shared_ptr<TrtcRoom> trtc = trtcRoom();
    const bool bridge = _amazonJoined;
    const std::shared_ptr<MeetingChannel> channel = _backends.meetingChannel;
    bool refused = false;
    try {
        if (joinedRoom)
            co_await joinedRoom->localParticipant()->setMicrophoneEnabled(!muted);
        if (trtc)
            co_await trtc->muteAudio(muted);
        if (bridge)
            co_await AmazonMeetingsBridge::setMuted(channel, muted);
    } catch (...) {
        refused = true;
        qCWarning(lcCallMedia).noquote() << "mute refused:" << describe(std::current_exception());
    }
    if (!self)
        co_return;
    // The flag tells the truth about the microphone; a later toggle or a disconnect wins over this one.
    if (refused && _current(generation) && _muted == muted)
        _muted = before;
    emit changed();
}

QCoro::Task<void> CallMediaSession::setCameraEnabled(bool on)
{
    // _hasVideo is set by connect and cleared by a release, so the camera cannot be turned on in
    // an audio call or outside a call.
    if (!_hasVideo)
        co_return;
    QPointer<CallMediaSession> self(this);
    const quint64 generation = _generation;
    const bool before = _cameraOn;
    _cameraOn = on;
    const std::shared_ptr<MediaRoom> joinedRoom = room();
    const std::shared_ptr<TrtcRoom> trtc = trtcRoom();
    const bool bridge = _amazonJoined;
    const std::shared_ptr<MeetingChannel> channel = _backends.meetingChannel;
    // Camera side and view are taken once, before the first wait, since the members may change or
    // vanish with the session while the back-end works.
    const bool front = _frontCamera;
    const std::optional<int> localView = _trtcLocalViewId;
    bool refused = false;
    try {
        if (joinedRoom)
            co_await joinedRoom->localParticipant()->setCameraEnabled(on);
        if (trtc)
            co_await trtc->setCamera(on, front, localView);
        if (bridge)
            co_await AmazonMeetingsBridge::setCamera(channel, on);
    } catch (...) {
        refused = true;
        qCWarning(lcCallMedia).noquote() << "camera toggle refused:" << describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (refused && _current(generation) && _cameraOn == on)
        _cameraOn = before;
    emit changed();
}

QCoro::Task<void> CallMediaSession::switchCamera()
{
    if (!_hasVideo || !_cameraOn)
        co_return;
    QPointer<CallMediaSession> self(this);
    const quint64 generation = _generation;
    const bool front = !_frontCamera;
    _frontCamera = front;
    const std::shared_ptr<MediaRoom> joinedRoom = room();
    const std::shared_ptr<TrtcRoom> trtc = trtcRoom();
    const bool bridge = _amazonJoined;
    const std::shared_ptr<MeetingChannel> channel = _backends.meetingChannel;
    const std::shared_ptr<MediaRoomClient> client = _backends.roomClient;
    const std::optional<int> localView = _trtcLocalViewId;
    bool refused = false;
    try {
        if (joinedRoom) {
            const QList<VideoInputDevice> devices = co_await client->videoInputDevices();
            if (devices.size() >= 2) {
                // The cast finds the first publication whose track is a local video track, the
                // kind that can change its device.
                std::shared_ptr<LocalVideoTrack> track;
                for (const VideoPublication &p : joinedRoom->localParticipant()->videoPublications()) {
                    if ((track = std::dynamic_pointer_cast<LocalVideoTrack>(p.track)))
                        break;
                }
                if (track) {
                    // Picks the first device that is not in use: with A and B present, A in use
                    // gives B and B in use gives A. The preset first entry remains only if no id
                    // differs.
                    QString target = devices.first().id;
                    for (const VideoInputDevice &d : devices) {
                        if (d.id != track->deviceId()) {
                            target = d.id;
                            break;
                        }
                    }
                    co_await track->switchDevice(target);
                }
            }
        }
        // Flipping needs a view to draw into. Without one only the stored side changes, and a view
        // attached later is previewed with that side.
        if (trtc && localView)
            co_await trtc->flipCamera(front, *localView);
        if (bridge)
            co_await AmazonMeetingsBridge::switchCamera(channel);
    } catch (...) {
        refused = true;
        qCWarning(lcCallMedia).noquote() << "camera switch refused:" << describe(std::current_exception());
    }
    if (!self)
        co_return;
    // Undone only if no later switch came in between. Starting from true, two quick switches ask
    // for false and then true; if the first is refused it finds true instead of its false and
    // leaves the value alone.
    if (refused && _current(generation) && _frontCamera == front)
        _frontCamera = !front;
    emit changed();
}

std::shared_ptr<MediaTrack> CallMediaSession::localVideoTrack() const
{
    const std::shared_ptr<MediaRoom> joined = room();
    if (!joined)
        return nullptr;
    // Only the first publication is considered, and the result is null if it has no track or one
    // of another kind.
    const QList<VideoPublication> publications = joined->localParticipant()->videoPublications();
    if (publications.isEmpty())
        return nullptr;
    const std::shared_ptr<MediaTrack> &track = publications.first().track;
    return track && track->kind() == MediaTrackKind::video ? track : nullptr;
}

// Returns the first video track found among the remote participants, in the order the room lists
// them. A publication without a track is passed over, and null means there is nothing to show.
std::shared_ptr<MediaTrack> CallMediaSession::remoteVideoTrack() const
{
    const std::shared_ptr<MediaRoom> joined = room();
    if (!joined)
        return nullptr;
    for (const std::shared_ptr<MediaParticipant> &participant : joined->remoteParticipants()) {
        for (const VideoPublication &p : participant->videoPublications()) {
            if (p.track && p.track->kind() == MediaTrackKind::video)
                return p.track;
        }
    }
    return nullptr;
}

void CallMediaSession::attachLocalTrtcView(int viewId)
{
    // Remembered even when no room is joined yet, so that a join in progress can start the preview
    // once it has entered.
    _trtcLocalViewId = viewId;
    if (const std::shared_ptr<TrtcRoom> trtc = trtcRoom(); trtc && _hasVideo && _cameraOn)
        _startQuietly(trtc->previewLocal(_frontCamera, viewId), "local preview");
}

void CallMediaSession::attachRemoteTrtcView(int viewId)
{
    _trtcRemoteViewId = viewId;
    _bindRemoteView();
}

void CallMediaSession::_onTrtcRemoteVideo(quint64 generation, const QString &userId, bool available)
{
    // A late event of a room that has been left says nothing about the current call.
    if (!_current(generation))
        return;
    if (available) {
        _trtcRemoteUserId = userId;
        _bindRemoteView();
    } else if (_trtcRemoteUserId == userId) {
        // Only the user currently shown can clear the entry: if "b" turned video on after "a", a
        // later "off" from "a" leaves "b" in place.
        _trtcRemoteUserId.reset();
    }
    emit changed();
}

// The room, the remote user and the view can become known in any order. Each arrival calls this,
// and nothing happens until all three are there.
void CallMediaSession::_bindRemoteView()
{
    const std::shared_ptr<TrtcRoom> trtc = trtcRoom();
    if (trtc && _trtcRemoteUserId && _trtcRemoteViewId)
        _startQuietly(trtc->previewRemote(*_trtcRemoteUserId, *_trtcRemoteViewId), "remote view");
}

// Both coroutines keep the bare pointer in what until the task ends, so it must point to text that
// lasts, such as a string literal.
void CallMediaSession::_startQuietly(QCoro::Task<void> task, const char *what)
{
    fireAndForget(quietly(std::move(task), what), what);
}
