#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// The second media back-end: one engine shared by the whole process, which enters numeric rooms,
// renders into native views known by their ids and tells registered listeners when a remote user's
// video comes and goes. Only what the call media session calls is here.

enum class TrtcRole { anchor, audience };
enum class TrtcScene { videoCall, audioCall };
enum class TrtcAudioQuality { speech, music };
enum class TrtcStream { big, small };

// The room to enter; the engine leaves every text parameter that is not named here empty.
struct TrtcEnterParams {
    qint64 sdkAppId = 0;
    QString userId;
    QString userSig;
    qint64 roomId = 0;
    TrtcRole role = TrtcRole::anchor;

    bool operator==(const TrtcEnterParams &) const = default;
};

struct TrtcEngineListener {
    std::function<void(const QString &userId, bool available)> onUserVideoAvailable;
};

class TrtcEngine {
public:
    virtual ~TrtcEngine() = default;
    virtual void addListener(std::shared_ptr<TrtcEngineListener> listener) = 0;
    virtual void removeListener(std::shared_ptr<TrtcEngineListener> listener) = 0;
    virtual QCoro::Task<void> enterRoom(TrtcEnterParams params, TrtcScene scene) = 0;
    virtual QCoro::Task<void> exitRoom() = 0;
    virtual QCoro::Task<void> startLocalAudio(TrtcAudioQuality quality) = 0;
    virtual QCoro::Task<void> stopLocalAudio() = 0;
    virtual QCoro::Task<void> muteLocalAudio(bool mute) = 0;
    virtual QCoro::Task<void> startLocalPreview(bool frontCamera, int viewId) = 0;
    virtual QCoro::Task<void> stopLocalPreview() = 0;
    virtual QCoro::Task<void> muteLocalVideo(TrtcStream stream, bool mute) = 0;
    virtual QCoro::Task<void> startRemoteView(QString userId, TrtcStream stream, int viewId) = 0;
};
