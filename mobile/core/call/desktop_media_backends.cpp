/*
 * Implements the three media back-ends with objects that hold no device or connection. Refusals
 * are thrown inside coroutines, so a caller meets them when it awaits the task rather than at the
 * call itself. Handlers and listeners passed in are dropped, so no event comes back from here. The
 * functions at the end each hand out one shared instance, while the room client makes a new room
 * per request.
 */
#include "mobile/core/call/desktop_media_backends.h"

#include "mobile/core/call/call_media_errors.h"

namespace {

class NoListener final : public MediaRoomListener {
public:
    void setHandler(std::function<void(MediaRoomEvent)>) override { }
    QCoro::Task<void> dispose() override { co_return; }
};

class NoLocalParticipant final : public LocalMediaParticipant {
public:
    QString identity() const override { return {}; }
    QList<VideoPublication> videoPublications() const override { return {}; }
    QCoro::Task<void> setMicrophoneEnabled(bool) override
    {
        // The unreachable `co_return` below is what makes this function a coroutine. Without it
        // the throw would leave the call directly, before the caller has a task to await.
        throw CallMediaError(kMissing);
        co_return;
    }
    QCoro::Task<void> setCameraEnabled(bool) override
    {
        throw CallMediaError(kMissing);
        co_return;
    }
    inline static const QString kMissing = QStringLiteral("no real-time media client on this desktop");
};

class NoRoom final : public MediaRoom {
public:
    QCoro::Task<void> connect(QString, QString) override
    {
        throw CallMediaError(NoLocalParticipant::kMissing);
        co_return;
    }
    QCoro::Task<void> disconnect() override { co_return; }
    std::shared_ptr<LocalMediaParticipant> localParticipant() const override { return _local; }
    QList<std::shared_ptr<MediaParticipant>> remoteParticipants() const override { return {}; }
    std::shared_ptr<MediaRoomListener> createListener() override { return std::make_shared<NoListener>(); }

private:
    // Created with the room, so `localParticipant()` is non-null even though `connect` fails; its
    // two switches throw for off as well as on.
    std::shared_ptr<LocalMediaParticipant> _local = std::make_shared<NoLocalParticipant>();
};

class NoRoomClient final : public MediaRoomClient {
public:
    std::shared_ptr<MediaRoom> createRoom() override { return std::make_shared<NoRoom>(); }
    QCoro::Task<QList<VideoInputDevice>> videoInputDevices() override { co_return {}; }
};

class NoTrtcEngine final : public TrtcEngine {
public:
    void addListener(std::shared_ptr<TrtcEngineListener>) override { }
    void removeListener(std::shared_ptr<TrtcEngineListener>) override { }
    // The one call here that fails. `TrtcRoom::enter` awaits it first, so audio and preview are
    // not requested after the refusal, while the stops and the exit that `TrtcRoom::leave` awaits
    // complete normally.
    QCoro::Task<void> enterRoom(TrtcEnterParams, TrtcScene) override
    {
        throw CallMediaError(QStringLiteral("no room engine on this desktop"));
        co_return;
    }
    QCoro::Task<void> exitRoom() override { co_return; }
    QCoro::Task<void> startLocalAudio(TrtcAudioQuality) override { co_return; }
    QCoro::Task<void> stopLocalAudio() override { co_return; }
    QCoro::Task<void> muteLocalAudio(bool) override { co_return; }
    QCoro::Task<void> startLocalPreview(bool, int) override { co_return; }
    QCoro::Task<void> stopLocalPreview() override { co_return; }
    QCoro::Task<void> muteLocalVideo(TrtcStream, bool) override { co_return; }
    QCoro::Task<void> startRemoteView(QString, TrtcStream, int) override { co_return; }
};

class NoSubscription final : public MeetingEventSubscription {
public:
    QCoro::Task<void> cancel() override { co_return; }
};

// A channel with nothing on its native side: every method is unknown there.
class NoMeetingChannel final : public MeetingChannel {
public:
    QCoro::Task<QVariant> invoke(QString method, QVariant) override
    {
        // Both placeholders are filled in one pass, so a "%2" inside the method name stays as it
        // is. For "join" the text reads "no implementation for join on channel
        // tavro/chime_meetings".
        throw CallMediaError(QStringLiteral("no implementation for %1 on channel %2").arg(method, kMethods));
        co_return {};
    }
    std::shared_ptr<MeetingEventSubscription> listen(std::function<void(const QVariant &)>) override
    {
        // Non-null, so the caller can cancel it like a real subscription.
        return std::make_shared<NoSubscription>();
    }
};

} // namespace

namespace desktop_media {

std::shared_ptr<MediaRoomClient> roomClient()
{
    static const auto client = std::make_shared<NoRoomClient>();
    return client;
}

std::shared_ptr<TrtcEngine> trtcEngine()
{
    // Built on the first call and kept until the process ends; later callers share this same
    // engine.
    static const auto engine = std::make_shared<NoTrtcEngine>();
    return engine;
}

std::shared_ptr<MeetingChannel> meetingChannel()
{
    static const auto channel = std::make_shared<NoMeetingChannel>();
    return channel;
}

} // namespace desktop_media
