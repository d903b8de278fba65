#pragma once

#include "mobile/core/call/media_room.h"
#include "mobile/core/call/meeting_channel.h"
#include "mobile/core/call/trtc_engine.h"
#include "mobile/core/call/trtc_room.h"
#include "mobile/models/call_credentials.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The media side of the one call in progress: joins its audio and video over the back-end that the
// call's credentials name, carries the microphone and camera state and hands the call screen what it
// draws. Emits `changed` after every change.
//
// Every join runs under a generation number. The handles it creates are kept from the moment they
// exist, so a disconnect while the join still waits releases them (microphone and camera included);
// after each wait the join checks that no disconnect or newer join overtook it, and if one did it
// disconnects what it connected itself and fails with CallMediaAborted.
class CallMediaSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool cameraOn READ cameraOn NOTIFY changed)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY changed)
    Q_PROPERTY(bool frontCamera READ frontCamera NOTIFY changed)
    Q_PROPERTY(bool amazonJoined READ amazonJoined NOTIFY changed)
    Q_PROPERTY(bool amazonRemoteVideo READ amazonRemoteVideo NOTIFY changed)
public:
    struct Backends {
        std::shared_ptr<MediaRoomClient> roomClient;
        std::shared_ptr<TrtcEngine> trtcEngine; // the process's shared instance
        std::shared_ptr<MeetingChannel> meetingChannel;
    };
    // The back-ends as this desktop has them.
    static Backends desktopBackends();

    inline static const QString kDesktopRefusal = QStringLiteral("桌面端暂不支持通话");
    inline static const QString kNotConfigured = QStringLiteral("通话服务未配置");
    inline static const QString kMeetingNotConfigured = QStringLiteral("亚马逊通话凭证未配置");

    explicit CallMediaSession(QObject *parent = nullptr);
    explicit CallMediaSession(Backends backends, QObject *parent = nullptr);
    ~CallMediaSession() override;

    // The permission step before any call is placed or answered: none allows it, a text refuses it
    // with that message. The gate is injected; unset, it refuses with kDesktopRefusal without asking
    // anything of the system.
    using PermissionGate = std::function<QCoro::Task<std::optional<QString>>(bool video)>;
    static QCoro::Task<std::optional<QString>> ensureCallPermissions(bool video);
    static void setPermissionGate(PermissionGate gate);

    // Fails with CallMediaError when the credentials lack what the back-end needs or the back-end
    // refuses (having released whatever it had joined), or with CallMediaAborted when overtaken.
    QCoro::Task<void> connect(CallCredentials credentials, bool video);
    // Leaves whatever is joined or being joined; never fails.
    QCoro::Task<void> disconnect();
    // The toggles never fail: a back-end that refuses leaves the flag as it was.
    QCoro::Task<void> setMuted(bool muted);
    QCoro::Task<void> setCameraEnabled(bool on);
    QCoro::Task<void> switchCamera();

    std::shared_ptr<MediaTrack> localVideoTrack() const;
    std::shared_ptr<MediaTrack> remoteVideoTrack() const;
    // Called by the room engine's video views once their native views exist.
    void attachLocalTrtcView(int viewId);
    void attachRemoteTrtcView(int viewId);

    // State. The joined handles are none while a join is still under way.
    std::shared_ptr<MediaRoom> room() const { return _roomReady ? _handles.room : nullptr; }
    std::shared_ptr<MediaRoomListener> roomListener() const { return _handles.listener; }
    std::shared_ptr<TrtcRoom> trtcRoom() const { return _trtcReady ? _handles.trtc : nullptr; }
    bool muted() const { return _muted; }
    bool cameraOn() const { return _cameraOn; }
    bool hasVideo() const { return _hasVideo; }
    bool frontCamera() const { return _frontCamera; }
    std::optional<QString> trtcRemoteUserId() const { return _trtcRemoteUserId; }
    std::optional<int> trtcLocalViewId() const { return _trtcLocalViewId; }
    std::optional<int> trtcRemoteViewId() const { return _trtcRemoteViewId; }
    bool amazonJoined() const { return _amazonJoined; }
    bool amazonRemoteVideo() const { return _amazonRemoteVideo; }

signals:
    void changed();
    // Every handle of an earlier join has been let go (a teardown that was under way has finished).
    void mediaReleased();

private:
    // Everything a join has created, from the moment it exists.
    struct Handles {
        std::shared_ptr<MediaRoomListener> listener;
        std::shared_ptr<MediaRoom> room;
        std::shared_ptr<TrtcRoom> trtc;
        bool bridge = false; // "join" was asked of the meeting bridge
    };

    QCoro::Task<void> _release();
    static QCoro::Task<void> _teardown(Handles handles, std::shared_ptr<MeetingChannel> channel);
    // Lets a join go on only while nothing overtook it; otherwise disconnects `mine` and throws
    // CallMediaAborted.
    static QCoro::Task<void> _stayCurrent(QPointer<CallMediaSession> self, quint64 generation, Handles mine,
        std::shared_ptr<MeetingChannel> channel);
    QCoro::Task<void> _joinRoom(quint64 generation, CallCredentials credentials, bool video);
    QCoro::Task<void> _joinTrtc(quint64 generation, CallCredentials credentials, bool video);
    QCoro::Task<void> _joinBridge(quint64 generation, CallCredentials credentials, bool video);
    bool _current(quint64 generation) const { return generation == _generation; }
    void _onTrtcRemoteVideo(quint64 generation, const QString &userId, bool available);
    void _bindRemoteView();
    void _startQuietly(QCoro::Task<void> task, const char *what);

    Backends _backends;
    quint64 _generation = 0;
    int _teardowns = 0; // releases still waiting for a back-end to let go
    Handles _handles;
    bool _roomReady = false;
    bool _trtcReady = false;
    bool _muted = false;
    bool _cameraOn = false;
    bool _hasVideo = false;
    bool _frontCamera = true;
    std::optional<QString> _trtcRemoteUserId;
    std::optional<int> _trtcLocalViewId;
    std::optional<int> _trtcRemoteViewId;
    bool _amazonJoined = false;
    bool _amazonRemoteVideo = false;
};
