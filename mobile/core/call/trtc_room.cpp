/*
 * Wraps the shared engine for one room: `create` registers a listener, `enter` joins and starts
 * capture, and `leave` undoes both. The methods in between adjust preview, camera and microphone
 * while joined. Each coroutine copies the engine pointer before its first wait and touches no
 * member after it, so the room object may be destroyed while a call is pending. Failures reach the
 * awaiting caller, except in `leave`, which swallows them.
 */
#include "mobile/core/call/trtc_room.h"

std::shared_ptr<TrtcRoom> TrtcRoom::create(std::shared_ptr<TrtcEngine> engine, RemoteVideo onRemoteVideo)
{
    // The constructor is private, so `std::make_shared` cannot be used here.
    std::shared_ptr<TrtcRoom> room(new TrtcRoom);
    room->_engine = std::move(engine);
    room->_listener = std::make_shared<TrtcEngineListener>();
    room->_listener->onUserVideoAvailable = std::move(onRemoteVideo);
    room->_engine->addListener(room->_listener);
    return room;
}

TrtcRoom::~TrtcRoom()
{
    // The engine outlives every room; a listener left behind would call into a session that is gone.
    if (_listener) {
        // Clearing the callback also silences a copy of the listener that the engine may still
        // hold. After `leave` the pointer is null and this block is skipped.
        _listener->onUserVideoAvailable = nullptr;
        _engine->removeListener(_listener);
    }
}

QCoro::Task<void> TrtcRoom::enter(bool frontCamera, std::optional<int> localViewId, qint64 roomId,
    qint64 sdkAppId, QString userId, QString userSig, bool video)
{
    // The engine is held by the coroutine itself: the room may be dropped while the entry waits.
    const std::shared_ptr<TrtcEngine> engine = _engine;
    TrtcEnterParams params;
    params.sdkAppId = sdkAppId;
    params.userId = userId;
    params.userSig = userSig;
    params.roomId = roomId;
    params.role = TrtcRole::anchor;
    // Entry comes first: if it throws, neither microphone nor preview is started.
    co_await engine->enterRoom(params, video ? TrtcScene::videoCall : TrtcScene::audioCall);
    co_await engine->startLocalAudio(TrtcAudioQuality::speech);
    // Without a view id a video call still enters in the video scene; `previewLocal` can start the
    // picture once a view exists.
    if (video && localViewId)
        co_await engine->startLocalPreview(frontCamera, *localViewId);
}

QCoro::Task<void> TrtcRoom::leave()
{
    const std::shared_ptr<TrtcEngine> engine = _engine;
    // Taking the listener out before the first wait stops events at once and makes a second
    // `leave` skip the removal; the three engine steps are simply asked again.
    if (std::shared_ptr<TrtcEngineListener> listener = std::exchange(_listener, nullptr)) {
        listener->onUserVideoAvailable = nullptr;
        engine->removeListener(listener);
    }
    // Each step on its own: a refused preview stop must not keep the microphone open.
    try {
        co_await engine->stopLocalPreview();
    } catch (...) {
    }
    try {
        co_await engine->stopLocalAudio();
    } catch (...) {
    }
    try {
        co_await engine->exitRoom();
    } catch (...) {
    }
}

QCoro::Task<void> TrtcRoom::previewLocal(bool frontCamera, int viewId)
{
    const std::shared_ptr<TrtcEngine> engine = _engine;
    co_await engine->startLocalPreview(frontCamera, viewId);
}

QCoro::Task<void> TrtcRoom::previewRemote(QString userId, int viewId)
{
    const std::shared_ptr<TrtcEngine> engine = _engine;
    co_await engine->startRemoteView(userId, TrtcStream::big, viewId);
}

QCoro::Task<void> TrtcRoom::flipCamera(bool frontCamera, int viewId)
{
    const std::shared_ptr<TrtcEngine> engine = _engine;
    co_await engine->stopLocalPreview();
    co_await engine->startLocalPreview(frontCamera, viewId);
}

QCoro::Task<void> TrtcRoom::setCamera(bool on, bool frontCamera, std::optional<int> viewId)
{
    const std::shared_ptr<TrtcEngine> engine = _engine;
    if (on) {
        // With no view yet, only the mute is lifted and no preview starts.
        if (viewId)
            co_await engine->startLocalPreview(frontCamera, *viewId);
        co_await engine->muteLocalVideo(TrtcStream::big, false);
    } else {
        // Reverse order of switching on: the stream is muted before its preview stops.
        co_await engine->muteLocalVideo(TrtcStream::big, true);
        co_await engine->stopLocalPreview();
    }
}

QCoro::Task<void> TrtcRoom::muteAudio(bool mute)
{
    const std::shared_ptr<TrtcEngine> engine = _engine;
    co_await engine->muteLocalAudio(mute);
}
