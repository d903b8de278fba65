/*
 * Turns the server's JSON objects into User, FriendEntry, Chat and Message values, reading key by
 * key through the json helpers and translating numeric codes through wire. chatFromJson passes its
 * ReadContext on to messageFromJson for the nested last message, so a conversation's preview
 * follows the same receipt rules as a message read on its own. messageFromJson in turn hands the
 * quoted reply and the red packet to their own readers. No state is kept between calls.
 */
#include "mobile/models/record_readers.h"

#include "mobile/models/clock.h"
#include "mobile/models/color.h"
#include "mobile/models/json_reader.h"

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace records {

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a plain cast would give
// -1294967296.
int toInt(qint64 value)
{
    return static_cast<int>(
        std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Keeps "not given" apart from 0, which a reader with a default would blur.
std::optional<int> toOptInt(const std::optional<qint64> &value)
{
    if (!value)
        return std::nullopt;
    return toInt(*value);
}

} // namespace

quint32 parseColor(const std::optional<QString> &text)
{
    return argb::parse(text);
}

std::optional<QDateTime> parseDateTime(const std::optional<QString> &text)
{
    // An absent text takes the same path as a blank one, so both give none.
    return isotime::parse(text.value_or(QString()));
}

User userFromProfile(const QJsonObject &o)
{
    User u;
    u.id = json::anyText(o, "id"_L1);
    u.imNumber = json::text(o, "im_number"_L1);
    u.nickname = json::text(o, "nickname"_L1);
    u.username = json::text(o, "username"_L1);
    u.avatarColor = parseColor(json::optText(o, "avatar_color"_L1));
    // An empty "avatar" is stored like a missing one, so callers need to test only the optional.
    if (auto avatar = json::optText(o, "avatar"_L1); avatar && !avatar->isEmpty())
        u.avatar = std::move(avatar);
    u.bio = json::text(o, "bio"_L1);
    u.phone = json::text(o, "phone"_L1);
    // Presence is not read from a profile, so code that replaces a known person with this result
    // must carry the old isOnline over or the person turns offline.
    u.isOnline = false;
    u.lastSeen = parseDateTime(json::optText(o, "last_seen_at"_L1));
    return u;
}

FriendEntry userFromFriend(const QJsonObject &o)
{
    FriendEntry entry;
    entry.user = userFromProfile(o);
    // A remark of spaces alone trims to empty and so counts as no remark.
    entry.remark = json::text(o, "remark"_L1).trimmed();
    return entry;
}

Chat chatFromJson(const QJsonObject &o, const ReadContext &ctx)
{
    Chat c;
    // Read first because the member list below depends on the type.
    c.type = wire::chatTypeFromCode(json::optInteger(o, "type"_L1));
    // A missing peer means "not named", not a peer called "null".
    const QString peer = json::anyText(o, "peer_user_id"_L1, QString());
    // Other conversation types get no members from this key, even when the server fills it.
    if (c.type == ChatType::privateChat && !peer.isEmpty())
        c.memberIds = {peer};
    c.id = json::anyText(o, "id"_L1);
    c.title = json::text(o, "title"_L1);
    c.avatarColor = parseColor(json::optText(o, "avatar_color"_L1));
    c.subtitle = json::text(o, "subtitle"_L1);
    // A count below zero says nothing is unread; it must not take from the other conversations' sum.
    c.unreadCount = std::max(0, toInt(json::integer(o, "unread_count"_L1)));
    c.isPinned = json::isTrue(o, "is_pinned"_L1);
    c.isMuted = json::isTrue(o, "is_muted"_L1);
    c.isArchived = json::isTrue(o, "is_archived"_L1);
    c.externalId = json::text(o, "external_id"_L1);
    // Nothing is caught here, so a JsonKindError from inside the last message gives up the whole
    // conversation.
    if (const auto last = json::objectOrIgnored(o, "last_message"_L1))
        c.lastMessage = messageFromJson(*last, ctx);
    // The typing flag of a conversation already on the list has to be merged back by the caller.
    c.isTyping = false;
    return c;
}

Message messageFromJson(const QJsonObject &o, const ReadContext &ctx)
{
    Message m;
    m.type = wire::messageTypeFromCode(json::integer(o, "type"_L1, wire::code(MessageType::text)));
    m.status = wire::messageStatusFromCode(json::integer(o, "status"_L1, wire::code(MessageStatus::sent)));
    // Sender and status must both be set before the receipt rule below, which compares them.
    m.senderId = json::anyText(o, "sender_id"_L1);
    // With receipts off the user has chosen not to see who read their messages, whatever the server says.
    if (!ctx.readReceiptsOn && ctx.signedInUserId && m.senderId == *ctx.signedInUserId
        && m.status == MessageStatus::read)
        m.status = MessageStatus::delivered;
    // Unlike the status rule above, this covers messages from any sender. With receipts off the
    // two keys are not read at all, so the counts stay empty.
    if (ctx.readReceiptsOn) {
        m.readCount = toOptInt(json::optInteger(o, "read_count"_L1));
        m.memberCount = toOptInt(json::optInteger(o, "member_count"_L1));
    }
    m.id = json::anyText(o, "id"_L1);
    m.conversationId = json::anyText(o, "conversation_id"_L1, QString());
    m.content = json::textOrIgnored(o, "content"_L1).value_or(QString());
    m.reply = ReplyPreview::tryParse(o.value("reply"_L1));
    if (auto name = json::textOrIgnored(o, "file_name"_L1); name && !name->isEmpty())
        m.fileName = std::move(name);
    m.fileSize = json::integerOrIgnored(o, "file_size"_L1);
    m.redPacket = redPacketRef(o.value("red_packet"_L1));
    const auto created = json::textOrIgnored(o, "created_at"_L1);
    // A missing or unreadable time becomes the moment of reading, so reading the same object twice
    // can give two different times.
    m.createdAt = parseDateTime(created).value_or(Clock::now());
    return m;
}

std::optional<RedPacketData> redPacketRef(const QJsonValue &value)
{
    // An absent key arrives as an undefined value and fails this test too, so a message without a
    // packet ends here.
    if (!value.isObject())
        return std::nullopt;
    // A missing id must not become a packet called "null" that would later be fetched by that name.
    const QString packetId = json::anyText(value.toObject(), "packet_id"_L1, QString());
    if (packetId.isEmpty())
        return std::nullopt;
    return RedPacketData::bareReference(packetId);
}

} // namespace records
