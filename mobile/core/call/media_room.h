#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// The first media back-end: a room on a media server, joined with the server's address and an access
// token, with participants that publish audio and video tracks. Only what the call media session calls
// is here; an engine adapter implements it.

enum class MediaTrackKind { audio, video };

// A track that the call screen can draw.
class MediaTrack {
public:
    virtual ~MediaTrack() = default;
    virtual MediaTrackKind kind() const = 0;
    virtual QString id() const = 0;
};

// A track captured from one of this computer's cameras; it can move to another capture device.
class LocalVideoTrack : public MediaTrack {
public:
    MediaTrackKind kind() const override { return MediaTrackKind::video; }
    virtual QString deviceId() const = 0;
    virtual QCoro::Task<void> switchDevice(QString deviceId) = 0;
};

// One published video of a participant; `track` is none until it is subscribed.
struct VideoPublication {
    std::shared_ptr<MediaTrack> track;
};

class MediaParticipant {
public:
    virtual ~MediaParticipant() = default;
    virtual QString identity() const = 0;
    virtual QList<VideoPublication> videoPublications() const = 0;
};

class LocalMediaParticipant : public MediaParticipant {
public:
    virtual QCoro::Task<void> setMicrophoneEnabled(bool on) = 0;
    virtual QCoro::Task<void> setCameraEnabled(bool on) = 0;
};

// What a room tells its listeners. The session redraws on the first eight; the room may report more.
enum class MediaRoomEvent {
    trackSubscribed,
    trackUnsubscribed,
    trackMuted,
    trackUnmuted,
    participantConnected,
    participantDisconnected,
    localTrackPublished,
    localTrackUnpublished,
    activeSpeakersChanged,
    connectionQualityChanged,
};

class MediaRoomListener {
public:
    virtual ~MediaRoomListener() = default;
    // Replaces the handler; events arrive on the event loop until the listener is disposed.
    virtual void setHandler(std::function<void(MediaRoomEvent)> handler) = 0;
    virtual QCoro::Task<void> dispose() = 0;
};

class MediaRoom {
public:
    virtual ~MediaRoom() = default;
    virtual QCoro::Task<void> connect(QString url, QString token) = 0;
    virtual QCoro::Task<void> disconnect() = 0;
    virtual std::shared_ptr<LocalMediaParticipant> localParticipant() const = 0;
    // In the order the room knows them.
    virtual QList<std::shared_ptr<MediaParticipant>> remoteParticipants() const = 0;
    virtual std::shared_ptr<MediaRoomListener> createListener() = 0;
};

struct VideoInputDevice {
    QString id;
    QString label;
};

class MediaRoomClient {
public:
    virtual ~MediaRoomClient() = default;
    // A room with the client's default options, not yet connected.
    virtual std::shared_ptr<MediaRoom> createRoom() = 0;
    virtual QCoro::Task<QList<VideoInputDevice>> videoInputDevices() = 0;
};
