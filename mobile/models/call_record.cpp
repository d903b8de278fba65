/*
 * Turns a call-history JSON object into a record, maps its numeric codes to enums and back, and
 * merges the record into a user entry for the other party.
 */
#include "mobile/models/call_record.h"

#include "mobile/models/clock.h"
#include "mobile/models/color.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/narrow.h"

using namespace Qt::StringLiterals;

CallType callTypeFromCode(qint64 code)
{
    switch (code) {
    case 1:
        return CallType::incoming;
    case 3:
        return CallType::missed;
    default:
        return CallType::outgoing;
    }
}

int callTypeCode(CallType type)
{
    // Depends on the enum order: incoming, outgoing and missed give 1, 2 and 3, matching
    // callTypeFromCode(). Reordering the enum would change the codes.
    return static_cast<int>(type) + 1;
}

CallMedia callMediaFromCode(qint64 code)
{
    return code == 2 ? CallMedia::video : CallMedia::voice;
}

int callMediaCode(CallMedia media)
{
    return media == CallMedia::video ? 2 : 1;
}

CallRecord callFromJson(const QJsonObject &o)
{
    CallRecord r;
    r.id = json::anyText(o, "id"_L1);
    r.peerId = json::anyText(o, "peer_id"_L1);
    r.type = callTypeFromCode(json::integer(o, "direction"_L1, 2));
    r.media = callMediaFromCode(json::integer(o, "media"_L1, 1));
    // Empty or unreadable text makes parse() return nothing, and the call is then dated at the
    // moment of reading.
    r.startedAt = isotime::parse(json::text(o, "started_at"_L1)).value_or(Clock::now());
    r.durationSeconds = narrowToInt(json::integer(o, "duration_seconds"_L1, 0));
    r.peerNickname = json::text(o, "peer_nickname"_L1).trimmed();
    const QString avatar = json::text(o, "peer_avatar"_L1);
    if (!avatar.isEmpty())
        r.peerAvatar = avatar;
    r.peerAvatarColor = argb::parse(json::optText(o, "peer_avatar_color"_L1));
    return r;
}

User rememberedCallPeer(const CallRecord &record, const std::optional<User> &previous)
{
    User u;
    if (previous)
        u = *previous;
    u.id = record.peerId;
    // The record's nickname wins, then the earlier entry's; with neither, peer 42 is named 用户42.
    if (!record.peerNickname.isEmpty())
        u.nickname = record.peerNickname;
    else if (!previous || previous->nickname.isEmpty())
        u.nickname = u"用户"_s + record.peerId;
    // The colour replaces the earlier one even when the JSON had none, because parsing then gave
    // the default colour.
    u.avatarColor = record.peerAvatarColor;
    if (record.peerAvatar)
        u.avatar = record.peerAvatar;
    return u;
}
