#include "mobile/core/call/amazon_meetings_bridge.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {

bool exactlyTrue(const QVariant &v)
{
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// Built outside the coroutines: g++ 12 cannot compile a braced map of literals inside a coroutine.
QVariantMap joinArguments(const QJsonObject &attendee, const QJsonObject &meeting, bool video)
{
    return QVariantMap{{u"meeting"_s, meeting.toVariantMap()}, {u"attendee"_s, attendee.toVariantMap()},
        {u"video"_s, video}};
}

QVariantMap flagArgument(const QString &key, bool value)
{
    QVariantMap map;
    map.insert(key, value);
    return map;
}

} // namespace

void AmazonMeetingsBridge::_onEvent(const QVariant &event)
{
    if (event.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = event.toMap();
    // Copied first: the callback may replace itself (a disconnect it triggers clears it).
    const TileCallback callback = amazonTileCallback;
    if (callback)
        callback(exactlyTrue(map.value(u"local"_s)), exactlyTrue(map.value(u"remote"_s)));
}

QCoro::Task<void> AmazonMeetingsBridge::_listenTiles(std::shared_ptr<MeetingChannel> channel)
{
    if (std::shared_ptr<MeetingEventSubscription> old = std::exchange(amazonTileSubscription, nullptr)) {
        // A stale subscription that cannot be cancelled must not stop the next meeting.
        try {
            co_await old->cancel();
        } catch (...) {
        }
    }
    // An ordinary callback, not a coroutine; clang-tidy 16 takes its parameter for the coroutine's own.
    amazonTileSubscription = channel->listen([](const QVariant &event) { _onEvent(event); }); // NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters)
}

QCoro::Task<void> AmazonMeetingsBridge::join(
    std::shared_ptr<MeetingChannel> channel, QJsonObject attendee, QJsonObject meeting, bool video)
{
    co_await _listenTiles(channel);
    co_await channel->invoke(u"join"_s, joinArguments(attendee, meeting, video));
}

QCoro::Task<void> AmazonMeetingsBridge::leave(std::shared_ptr<MeetingChannel> channel)
{
    try {
        co_await channel->invoke(u"leave"_s, QVariant());
    } catch (...) {
    }
    if (std::shared_ptr<MeetingEventSubscription> old = std::exchange(amazonTileSubscription, nullptr)) {
        try {
            co_await old->cancel();
        } catch (...) {
        }
    }
}

QCoro::Task<void> AmazonMeetingsBridge::setMuted(std::shared_ptr<MeetingChannel> channel, bool muted)
{
    co_await channel->invoke(u"setMuted"_s, flagArgument(u"muted"_s, muted));
}

QCoro::Task<void> AmazonMeetingsBridge::setCamera(std::shared_ptr<MeetingChannel> channel, bool on)
{
    co_await channel->invoke(u"setCamera"_s, flagArgument(u"on"_s, on));
}

QCoro::Task<void> AmazonMeetingsBridge::switchCamera(std::shared_ptr<MeetingChannel> channel)
{
    co_await channel->invoke(u"switchCamera"_s, QVariant());
}
