#pragma once

#include "mobile/models/chat.h"
#include "mobile/models/message.h"
#include "mobile/models/red_packet.h"
#include "mobile/models/user.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Readers of the server's users, conversations and messages. Every reader throws JsonKindError when a
// key holds a value of the wrong kind, and takes defaults for absent keys and nulls.
namespace records {

// What the readers need of the session: the message reader rewrites own read states and drops read
// counts while read receipts are off.
struct ReadContext {
    // The signed-in user's id; none while there is no signed-in user.
    std::optional<QString> signedInUserId;
    bool readReceiptsOn = true;
};

// A friend, a search answer or a blocked user, with the remark the signed-in user gave them.
struct FriendEntry {
    User user;
    QString remark; // trimmed; empty when there is none, which must leave a stored remark alone
};

// ARGB from "#RRGGBB", "RRGGBB" or "AARRGGBB"; unreadable or absent gives the default blue.
quint32 parseColor(const std::optional<QString> &text);
// ISO-8601 in local time; blank or unreadable gives none.
std::optional<QDateTime> parseDateTime(const std::optional<QString> &text);

// A profile, a moment author or the signed-in user. The result is never online.
User userFromProfile(const QJsonObject &o);
// The profile keys plus "remark".
FriendEntry userFromFriend(const QJsonObject &o);

Chat chatFromJson(const QJsonObject &o, const ReadContext &ctx);
Message messageFromJson(const QJsonObject &o, const ReadContext &ctx);

// The bare reference carried by a message: only the packet id is known until the packet is opened.
std::optional<RedPacketData> redPacketRef(const QJsonValue &value);

} // namespace records
