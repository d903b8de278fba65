#pragma once

#include "mobile/core/call/media_room.h"
#include "mobile/core/call/meeting_channel.h"
#include "mobile/core/call/trtc_engine.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// Stand-ins for the three media back-ends. Each records every call with its arguments, completes on a
// later turn of the event loop (or, for a held method, when the test releases it), fails a named method
// on request, and raises the back-end's events when the test asks.

struct FakeMediaCall {
    QString method;
    QVariantList args;
};

// Opened once by a release; what a held call waits for.
class FakeMediaGate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// The record and the completion rules shared by the stand-ins of one back-end. Copies share one record.
class FakeMediaLog {
public:
    FakeMediaLog();

    QList<FakeMediaCall> calls() const;
    QStringList methods() const; // every call's method, oldest first
    int count(const QString &method) const;
    // The newest call of `method`; an empty method when there was none.
    FakeMediaCall last(const QString &method) const;
    void clear();

    // Later calls of `method` wait until `release`.
    void hold(const QString &method);
    void stopHolding(const QString &method);
    int waiting(const QString &method) const;
    // Completes every call of `method` waiting now, oldest first, before returning.
    void release(const QString &method);
    // Calls of `method` that complete from now on fail with CallMediaError(message).
    void failOn(const QString &method, const QString &message = QStringLiteral("refused by the stand-in"));
    void succeed(const QString &method);

    void record(QString method, QVariantList args = {});
    QCoro::Task<void> step(QString method, QVariantList args = {});

private:
    struct State;
    static QCoro::Task<void> _step(std::shared_ptr<State> state, QString method, QVariantList args);
    std::shared_ptr<State> _state;
};

// --- the room client ---------------------------------------------------------------------------------

class FakeVideoTrack : public MediaTrack {
public:
    explicit FakeVideoTrack(QString id, MediaTrackKind kind = MediaTrackKind::video)
        : _id(std::move(id))
        , _kind(kind)
    {
    }
    MediaTrackKind kind() const override { return _kind; }
    QString id() const override { return _id; }

private:
    QString _id;
    MediaTrackKind _kind;
};

class FakeLocalVideoTrack : public LocalVideoTrack {
public:
    FakeLocalVideoTrack(FakeMediaLog log, QString deviceId)
        : device(std::move(deviceId))
        , _log(std::move(log))
    {
    }
    QString id() const override { return QStringLiteral("local-camera"); }
    QString deviceId() const override { return device; }
    QCoro::Task<void> switchDevice(QString deviceId) override;

    QString device;

private:
    FakeMediaLog _log;
};

class FakeRemoteParticipant : public MediaParticipant {
public:
    explicit FakeRemoteParticipant(QString identity)
        : _identity(std::move(identity))
    {
    }
    QString identity() const override { return _identity; }
    QList<VideoPublication> videoPublications() const override { return publications; }

    QList<VideoPublication> publications;

private:
    QString _identity;
};

class FakeLocalParticipant : public LocalMediaParticipant {
public:
    FakeLocalParticipant(FakeMediaLog log, QString cameraDevice)
        : _log(std::move(log))
        , _cameraDevice(std::move(cameraDevice))
    {
    }
    QString identity() const override { return QStringLiteral("me"); }
    QList<VideoPublication> videoPublications() const override { return publications; }
    QCoro::Task<void> setMicrophoneEnabled(bool on) override;
    QCoro::Task<void> setCameraEnabled(bool on) override;

    bool micOn = false;
    bool cameraOn = false;
    QList<VideoPublication> publications; // the camera's track while it is on

private:
    FakeMediaLog _log;
    QString _cameraDevice;
};

class FakeRoomListener : public MediaRoomListener {
public:
    explicit FakeRoomListener(FakeMediaLog log)
        : _log(std::move(log))
    {
    }
    void setHandler(std::function<void(MediaRoomEvent)> handler) override { _handler = std::move(handler); }
    QCoro::Task<void> dispose() override;
    void deliver(MediaRoomEvent event) const;

    bool disposed = false;

private:
    FakeMediaLog _log;
    std::function<void(MediaRoomEvent)> _handler;
};

class FakeMediaRoom : public MediaRoom {
public:
    FakeMediaRoom(FakeMediaLog log, QString cameraDevice);

    QCoro::Task<void> connect(QString url, QString token) override;
    QCoro::Task<void> disconnect() override;
    std::shared_ptr<LocalMediaParticipant> localParticipant() const override { return local; }
    QList<std::shared_ptr<MediaParticipant>> remoteParticipants() const override;
    std::shared_ptr<MediaRoomListener> createListener() override;

    // Raises an event to every listener that is not disposed.
    void raise(MediaRoomEvent event);
    std::shared_ptr<FakeRemoteParticipant> addRemote(const QString &identity);
    // Connected, or holding microphone or camera.
    bool live() const { return connected || local->micOn || local->cameraOn; }

    bool connected = false;
    std::shared_ptr<FakeLocalParticipant> local;
    QList<std::shared_ptr<FakeRemoteParticipant>> remotes;
    QList<std::shared_ptr<FakeRoomListener>> listeners;

private:
    FakeMediaLog _log;
};

// Method names in the log: "createRoom", "createListener", "connect", "disconnect",
// "setMicrophoneEnabled", "setCameraEnabled", "disposeListener", "videoInputDevices", "switchDevice".
class FakeMediaRoomClient : public MediaRoomClient {
public:
    std::shared_ptr<MediaRoom> createRoom() override;
    QCoro::Task<QList<VideoInputDevice>> videoInputDevices() override;
    std::shared_ptr<FakeMediaRoom> lastRoom() const { return rooms.isEmpty() ? nullptr : rooms.last(); }

    FakeMediaLog log;
    QList<VideoInputDevice> devices{
        {QStringLiteral("camera-front"), QStringLiteral("前置摄像头")},
        {QStringLiteral("camera-back"), QStringLiteral("后置摄像头")},
    };
    QList<std::shared_ptr<FakeMediaRoom>> rooms; // every room created, oldest first
};

// --- the shared room engine --------------------------------------------------------------------------

// Method names in the log are the engine's own ("addListener", "enterRoom", "startLocalPreview", ...).
class FakeTrtcEngine : public TrtcEngine {
public:
    void addListener(std::shared_ptr<TrtcEngineListener> listener) override;
    void removeListener(std::shared_ptr<TrtcEngineListener> listener) override;
    QCoro::Task<void> enterRoom(TrtcEnterParams params, TrtcScene scene) override;
    QCoro::Task<void> exitRoom() override;
    QCoro::Task<void> startLocalAudio(TrtcAudioQuality quality) override;
    QCoro::Task<void> stopLocalAudio() override;
    QCoro::Task<void> muteLocalAudio(bool mute) override;
    QCoro::Task<void> startLocalPreview(bool frontCamera, int viewId) override;
    QCoro::Task<void> stopLocalPreview() override;
    QCoro::Task<void> muteLocalVideo(TrtcStream stream, bool mute) override;
    QCoro::Task<void> startRemoteView(QString userId, TrtcStream stream, int viewId) override;

    // Tells every registered listener that a remote user's video came or went.
    void raiseVideoAvailable(const QString &userId, bool available);
    // In the room, sending audio, or showing the camera.
    bool live() const { return inRoom || audioOn || previewView.has_value(); }

    FakeMediaLog log;
    QList<std::shared_ptr<TrtcEngineListener>> listeners;
    std::optional<TrtcEnterParams> entered;
    std::optional<TrtcScene> scene;
    bool inRoom = false;
    bool audioOn = false;
    bool audioMuted = false;
    bool videoMuted = false;
    std::optional<int> previewView;
    bool previewFront = true;
    QHash<QString, int> remoteViews;
};

// --- the meeting channel -----------------------------------------------------------------------------

class FakeMeetingSubscription : public MeetingEventSubscription {
public:
    FakeMeetingSubscription(FakeMediaLog log, std::function<void(const QVariant &)> onEvent)
        : _log(std::move(log))
        , _onEvent(std::move(onEvent))
    {
    }
    QCoro::Task<void> cancel() override;
    void deliver(const QVariant &event) const;

    bool active = true;

private:
    FakeMediaLog _log;
    std::function<void(const QVariant &)> _onEvent;
};

// Method names in the log: the invoked method ("join", "leave", "setMuted", ...) with its arguments as
// the one element of args, "listen", and "cancel" for a subscription.
class FakeMeetingChannel : public MeetingChannel {
public:
    QCoro::Task<QVariant> invoke(QString method, QVariant arguments) override;
    std::shared_ptr<MeetingEventSubscription> listen(std::function<void(const QVariant &)> onEvent) override;

    // Sends an event to every subscription that is still active.
    void raiseEvent(const QVariant &event);
    int activeSubscriptions() const;
    bool live() const { return joined; }

    FakeMediaLog log;
    bool joined = false;
    QList<std::shared_ptr<FakeMeetingSubscription>> subscriptions;
};
