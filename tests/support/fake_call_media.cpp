/*
 * Test doubles for a media room client, a room engine and a meeting channel that need no real
 * back-end. Asynchronous methods await FakeMediaLog::step(), which records the call at once,
 * suspends, then throws CallMediaError or returns; only after that does the double change its
 * public state. A test can therefore see a call before its effect, hold it in between, or fail it
 * with the state untouched. Synchronous methods just record, and the methods that raise events
 * call the registered handlers directly without logging.
 */
#include "support/fake_call_media.h"

#include "mobile/core/call/call_media_errors.h"

#include <QMap>
#include <chrono>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace {

// g++ 12 cannot build a braced argument list inside a coroutine; the lists are made out here.
template <typename... T> QVariantList args(const T &...values)
{
    // The fold appends left to right, so args(url, token) puts url at index 0 and token at index
    // 1.
    QVariantList out;
    (out.append(QVariant::fromValue(values)), ...);
    return out;
}

} // namespace

struct FakeMediaLog::State {
    QList<FakeMediaCall> calls;
    QSet<QString> holding;
    QHash<QString, QList<std::shared_ptr<FakeMediaGate>>> waiting;
    QHash<QString, QString> failures;
};

FakeMediaLog::FakeMediaLog()
    : _state(std::make_shared<State>())
{
}

QList<FakeMediaCall> FakeMediaLog::calls() const
{
    // Returned by value, so calls recorded later do not change the list a test already holds.
    return _state->calls;
}

QStringList FakeMediaLog::methods() const
{
    QStringList out;
    // The state is reached through a pointer and is not const here; as_const keeps the loop from
    // detaching the list.
    for (const FakeMediaCall &c : std::as_const(_state->calls))
        out.append(c.method);
    return out;
}

int FakeMediaLog::count(const QString &method) const
{
    return int(methods().count(method));
}

FakeMediaCall FakeMediaLog::last(const QString &method) const
{
    // Searched from the newest end: after connect, disconnect, connect, a lookup of "connect"
    // gives the third call.
    for (auto it = _state->calls.crbegin(); it != _state->calls.crend(); ++it) {
        if (it->method == method)
            return *it;
    }
    return {};
}

void FakeMediaLog::clear()
{
    // Only the record is emptied; holds, parked calls and requested failures stay in force.
    _state->calls.clear();
}

void FakeMediaLog::hold(const QString &method)
{
    _state->holding.insert(method);
}

void FakeMediaLog::stopHolding(const QString &method)
{
    // Calls already parked stay parked until release(); only calls started after this pass
    // through.
    _state->holding.remove(method);
}

int FakeMediaLog::waiting(const QString &method) const
{
    return int(_state->waiting.value(method).size());
}

void FakeMediaLog::release(const QString &method)
{
    // The gates are taken out before any is opened, because opening one resumes its caller, which
    // may call the same method again. That new call parks on a fresh gate and waits for the next
    // release.
    const QList<std::shared_ptr<FakeMediaGate>> gates = _state->waiting.take(method);
    for (const std::shared_ptr<FakeMediaGate> &gate : gates)
        emit gate->opened();
}

void FakeMediaLog::failOn(const QString &method, const QString &message)
{
    // Failures are looked up when a call completes, so a call that is already held can still be
    // made to fail by setting this before release(). A second message for the same method replaces
    // the first.
    _state->failures.insert(method, message);
}

void FakeMediaLog::succeed(const QString &method)
{
    _state->failures.remove(method);
}

void FakeMediaLog::record(QString method, QVariantList args)
{
    // For synchronous methods: there is no suspension, so holds and failures have no effect on
    // them.
    _state->calls.append(FakeMediaCall{std::move(method), std::move(args)});
}

QCoro::Task<void> FakeMediaLog::step(QString method, QVariantList args)
{
    // The static coroutine gets its own reference to the state, so the record outlives this log
    // object if that is destroyed while a call is suspended.
    return _step(_state, std::move(method), std::move(args));
}

QCoro::Task<void> FakeMediaLog::_step(std::shared_ptr<State> state, QString method, QVariantList args)
{
    // Recorded before the first suspension; a QCoro task starts running when called, so the entry
    // is there as soon as the method returns its task.
    state->calls.append(FakeMediaCall{method, args});
    if (state->holding.contains(method)) {
        auto gate = std::make_shared<FakeMediaGate>();
        // Registered before waiting so that release() can find it; the local pointer keeps the
        // gate alive after release() has taken it from the table.
        state->waiting[method].append(gate);
        co_await qCoro(gate.get(), &FakeMediaGate::opened);
    } else {
        // Even a zero sleep goes through the event loop, so callers cannot come to rely on
        // completion within the call.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    if (auto it = state->failures.constFind(method); it != state->failures.cend())
        throw CallMediaError(it.value());
}

// --- room client -------------------------------------------------------------------------------------

QCoro::Task<void> FakeLocalVideoTrack::switchDevice(QString deviceId)
{
    co_await _log.step(u"switchDevice"_s, args(deviceId));
    device = deviceId;
}

QCoro::Task<void> FakeLocalParticipant::setMicrophoneEnabled(bool on)
{
    co_await _log.step(u"setMicrophoneEnabled"_s, args(on));
    micOn = on;
}

QCoro::Task<void> FakeLocalParticipant::setCameraEnabled(bool on)
{
    co_await _log.step(u"setCameraEnabled"_s, args(on));
    cameraOn = on;
    // Switching on twice keeps the existing track and any device it was switched to. After an off,
    // the next track starts again from _cameraDevice.
    if (on && publications.isEmpty())
        publications.append(VideoPublication{std::make_shared<FakeLocalVideoTrack>(_log, _cameraDevice)});
    else if (!on)
        publications.clear();
}

QCoro::Task<void> FakeRoomListener::dispose()
{
    // Until this completes the listener still delivers events, so holding "disposeListener" lets a
    // test raise one during disposal.
    co_await _log.step(u"disposeListener"_s);
    disposed = true;
}

void FakeRoomListener::deliver(MediaRoomEvent event) const
{
    if (!disposed && _handler)
        _handler(event);
}

// `local` is declared before `_log` and so is initialised first; it copies the log before the
// parameter is moved from.
FakeMediaRoom::FakeMediaRoom(FakeMediaLog log, QString cameraDevice)
    : local(std::make_shared<FakeLocalParticipant>(log, std::move(cameraDevice)))
    , _log(std::move(log))
{
}

QCoro::Task<void> FakeMediaRoom::connect(QString url, QString token)
{
    co_await _log.step(u"connect"_s, args(url, token));
    connected = true;
}

QCoro::Task<void> FakeMediaRoom::disconnect()
{
    co_await _log.step(u"disconnect"_s);
    // Leaving a room unpublishes what this side sent.
    connected = false;
    // Reached only when the step succeeds; after a failed disconnect live() still reports what was
    // on.
    local->micOn = false;
    local->cameraOn = false;
    local->publications.clear();
}

QList<std::shared_ptr<MediaParticipant>> FakeMediaRoom::remoteParticipants() const
{
    // A list of derived pointers does not convert to a list of base pointers, so each is converted
    // singly; the participants themselves are shared.
    QList<std::shared_ptr<MediaParticipant>> out;
    for (const auto &r : remotes)
        out.append(r);
    return out;
}

std::shared_ptr<MediaRoomListener> FakeMediaRoom::createListener()
{
    _log.record(u"createListener"_s);
    auto listener = std::make_shared<FakeRoomListener>(_log);
    listeners.append(listener);
    return listener;
}

void FakeMediaRoom::raise(MediaRoomEvent event)
{
    // A handler may create another listener, which would change the list during the loop; hence
    // the copy.
    const auto copy = listeners;
    for (const auto &l : copy)
        l->deliver(event);
}

std::shared_ptr<FakeRemoteParticipant> FakeMediaRoom::addRemote(const QString &identity)
{
    auto participant = std::make_shared<FakeRemoteParticipant>(identity);
    remotes.append(participant);
    return participant;
}

std::shared_ptr<MediaRoom> FakeMediaRoomClient::createRoom()
{
    log.record(u"createRoom"_s);
    // The camera is fixed when the room is created: "camera-front" with the default devices, an
    // empty id when there are none.
    auto room = std::make_shared<FakeMediaRoom>(log, devices.isEmpty() ? QString() : devices.first().id);
    rooms.append(room);
    return room;
}

QCoro::Task<QList<VideoInputDevice>> FakeMediaRoomClient::videoInputDevices()
{
    co_await log.step(u"videoInputDevices"_s);
    // A copy: QCoro 0.8 moves from any lvalue handed to co_return, and the list is asked for again.
    co_return QList<VideoInputDevice>(devices);
}

// --- engine ------------------------------------------------------------------------------------------

void FakeTrtcEngine::addListener(std::shared_ptr<TrtcEngineListener> listener)
{
    log.record(u"addListener"_s);
    listeners.append(std::move(listener));
}

void FakeTrtcEngine::removeListener(std::shared_ptr<TrtcEngineListener> listener)
{
    log.record(u"removeListener"_s);
    // Compares pointers, so the very object that was added must be passed; one added twice is
    // removed entirely.
    listeners.removeAll(listener);
}

QCoro::Task<void> FakeTrtcEngine::enterRoom(TrtcEnterParams params, TrtcScene scene)
{
    // Enums are logged as ints; the role is at index 4 and the scene at index 5.
    co_await log.step(u"enterRoom"_s,
        args(params.sdkAppId, params.userId, params.userSig, params.roomId, int(params.role), int(scene)));
    entered = params;
    this->scene = scene;
    inRoom = true;
}

QCoro::Task<void> FakeTrtcEngine::exitRoom()
{
    co_await log.step(u"exitRoom"_s);
    // Audio and preview are left as they are, so live() stays true until those are stopped too.
    inRoom = false;
}

QCoro::Task<void> FakeTrtcEngine::startLocalAudio(TrtcAudioQuality quality)
{
    co_await log.step(u"startLocalAudio"_s, args(int(quality)));
    audioOn = true;
}

QCoro::Task<void> FakeTrtcEngine::stopLocalAudio()
{
    co_await log.step(u"stopLocalAudio"_s);
    audioOn = false;
}

QCoro::Task<void> FakeTrtcEngine::muteLocalAudio(bool mute)
{
    co_await log.step(u"muteLocalAudio"_s, args(mute));
    // audioOn is not touched: a muted engine still counts as live.
    audioMuted = mute;
}

QCoro::Task<void> FakeTrtcEngine::startLocalPreview(bool frontCamera, int viewId)
{
    co_await log.step(u"startLocalPreview"_s, args(frontCamera, viewId));
    previewView = viewId;
    previewFront = frontCamera;
}

QCoro::Task<void> FakeTrtcEngine::stopLocalPreview()
{
    co_await log.step(u"stopLocalPreview"_s);
    // Emptied rather than set to a number, since live() treats any stored view id, 0 included, as
    // a running preview.
    previewView.reset();
}

QCoro::Task<void> FakeTrtcEngine::muteLocalVideo(TrtcStream stream, bool mute)
{
    co_await log.step(u"muteLocalVideo"_s, args(int(stream), mute));
    videoMuted = mute;
}

QCoro::Task<void> FakeTrtcEngine::startRemoteView(QString userId, TrtcStream stream, int viewId)
{
    co_await log.step(u"startRemoteView"_s, args(userId, int(stream), viewId));
    // One view per user: a second start replaces the first, and the stream shows only in the log.
    remoteViews.insert(userId, viewId);
}

void FakeTrtcEngine::raiseVideoAvailable(const QString &userId, bool available)
{
    // Iterates a copy so that a callback may add or remove listeners; one removed midway still
    // gets this event.
    const auto copy = listeners;
    for (const auto &l : copy) {
        if (l->onUserVideoAvailable)
            l->onUserVideoAvailable(userId, available);
    }
}

// --- meeting channel ---------------------------------------------------------------------------------

QCoro::Task<void> FakeMeetingSubscription::cancel()
{
    // Events keep arriving until the cancellation completes; if it fails, the subscription stays
    // active.
    co_await _log.step(u"cancel"_s);
    active = false;
}

void FakeMeetingSubscription::deliver(const QVariant &event) const
{
    if (active && _onEvent)
        _onEvent(event);
}

QCoro::Task<QVariant> FakeMeetingChannel::invoke(QString method, QVariant arguments)
{
    co_await log.step(method, args(arguments));
    // Other method names are only logged, and the reply is a null QVariant whatever the method.
    if (method == u"join"_s)
        joined = true;
    else if (method == u"leave"_s)
        joined = false;
    co_return QVariant();
}

std::shared_ptr<MeetingEventSubscription> FakeMeetingChannel::listen(
    std::function<void(const QVariant &)> onEvent)
{
    log.record(u"listen"_s);
    auto subscription = std::make_shared<FakeMeetingSubscription>(log, std::move(onEvent));
    // Cancelled subscriptions stay in the list, which is why activeSubscriptions() has to filter.
    subscriptions.append(subscription);
    return subscription;
}

void FakeMeetingChannel::raiseEvent(const QVariant &event)
{
    const auto copy = subscriptions;
    for (const auto &s : copy)
        s->deliver(event);
}

int FakeMeetingChannel::activeSubscriptions() const
{
    return int(
        std::count_if(subscriptions.cbegin(), subscriptions.cend(), [](const auto &s) { return s->active; }));
}
