#pragma once

#include "mobile/core/call/trtc_engine.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// A joined room of the shared engine: the engine and the listener registered on it.
//
// The room exists (listener registered) before it is entered, so whoever holds it can leave it even
// while the entry is still under way; a hang-up during a join must release microphone and camera.
class TrtcRoom {
public:
    using RemoteVideo = std::function<void(const QString &userId, bool available)>;

    // Registers the listener whose video-availability event goes to `onRemoteVideo`.
    static std::shared_ptr<TrtcRoom> create(std::shared_ptr<TrtcEngine> engine, RemoteVideo onRemoteVideo);

    ~TrtcRoom();
    TrtcRoom(const TrtcRoom &) = delete;
    TrtcRoom &operator=(const TrtcRoom &) = delete;

    // Enters as anchor, starts the local audio in speech quality and, for a video call with a known
    // view, the local preview.
    QCoro::Task<void> enter(bool frontCamera, std::optional<int> localViewId, qint64 roomId, qint64 sdkAppId,
        QString userId, QString userSig, bool video);
    // Never fails; safe to call more than once.
    QCoro::Task<void> leave();

    QCoro::Task<void> previewLocal(bool frontCamera, int viewId);
    QCoro::Task<void> previewRemote(QString userId, int viewId);
    QCoro::Task<void> flipCamera(bool frontCamera, int viewId);
    QCoro::Task<void> setCamera(bool on, bool frontCamera, std::optional<int> viewId);
    QCoro::Task<void> muteAudio(bool mute);

    const std::shared_ptr<TrtcEngine> &engine() const { return _engine; }

private:
    TrtcRoom() = default;

    std::shared_ptr<TrtcEngine> _engine;
    std::shared_ptr<TrtcEngineListener> _listener;
};
