#pragma once

#include "mobile/core/call/meeting_channel.h"

#include <QJsonObject>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// The calls the client makes of the native meeting bridge, over its method channel, and the one
// subscription to its tile events. The bridge is a single native component, so the tile callback and
// the subscription are process-wide.
class AmazonMeetingsBridge {
public:
    using TileCallback = std::function<void(bool local, bool remote)>;

    // Receives each tile event; installed by a join of the call media session, cleared by its disconnect.
    static inline TileCallback amazonTileCallback;
    static inline std::shared_ptr<MeetingEventSubscription> amazonTileSubscription;

    // (Re)starts listening for tiles, then asks the bridge to join. Fails when the bridge refuses.
    static QCoro::Task<void> join(
        std::shared_ptr<MeetingChannel> channel, QJsonObject attendee, QJsonObject meeting, bool video);
    // Never fails.
    static QCoro::Task<void> leave(std::shared_ptr<MeetingChannel> channel);
    static QCoro::Task<void> setMuted(std::shared_ptr<MeetingChannel> channel, bool muted);
    static QCoro::Task<void> setCamera(std::shared_ptr<MeetingChannel> channel, bool on);
    static QCoro::Task<void> switchCamera(std::shared_ptr<MeetingChannel> channel);

    // A tile event: a map whose "local" and "remote" count only when they are exactly true. Anything
    // that is not a map is no tile event.
    static void _onEvent(const QVariant &event);

private:
    static QCoro::Task<void> _listenTiles(std::shared_ptr<MeetingChannel> channel);
};
