/*
 * Translates message types and statuses to and from their wire numbers and derives the texts shown
 * for quotes and read receipts. A message's quote text comes from a temporary ReplyPreview, so it
 * uses the same labels as a real quote. Changes go through copyWith, which leaves the original as
 * it was.
 */
#include "mobile/models/message.h"

#include "mobile/core/location/location_payload.h"
#include "mobile/models/bounded_text.h"
#include "mobile/models/current_user.h"

#include <algorithm>

namespace wire {

int code(MessageType type)
{
    return static_cast<int>(type) + 1;
}

int code(MessageStatus status)
{
    return static_cast<int>(status) + 1;
}

MessageType messageTypeFromCode(qint64 value)
{
    // Clamp before shifting: a saturated code at the bottom of the range must not wrap.
    return static_cast<MessageType>(std::clamp<qint64>(value, 1, code(MessageType::redPacket)) - 1);
}

MessageStatus messageStatusFromCode(qint64 value)
{
    return static_cast<MessageStatus>(std::clamp<qint64>(value, 1, code(MessageStatus::read)) - 1);
}

std::optional<MessageType> exactMessageType(qint64 value)
{
    // Unlike messageTypeFromCode, 7 gives none here instead of redPacket; the check must precede
    // the cast.
    if (value < 1 || value > code(MessageType::redPacket))
        return std::nullopt;
    return static_cast<MessageType>(value - 1);
}

} // namespace wire

QString ReplyPreview::label() const
{
    // Checked first, so content still held is not shown once the quote is unavailable.
    if (unavailable)
        return QStringLiteral("引用内容已不可见");
    if (!type)
        return QStringLiteral("消息");
    switch (*type) {
    case MessageType::text:
        return content.isEmpty() ? QStringLiteral("消息") : boundedText(content);
    case MessageType::image:
        return QStringLiteral("图片");
    case MessageType::voice:
        return QStringLiteral("语音");
    case MessageType::file:
        return QStringLiteral("文件");
    case MessageType::sticker:
        return QStringLiteral("表情");
    case MessageType::redPacket:
        return QStringLiteral("红包");
    }
    return QStringLiteral("消息");
}

bool Message::isOutgoing() const
{
    return senderId == currentUserId();
}

std::optional<QString> Message::groupReadLabel() const
{
    if (!readCount)
        return std::nullopt;
    // 3 read of 8 gives "3/8"; a member count of 0 is treated as unknown and gives "已读 3".
    if (memberCount && *memberCount > 0)
        return QString::number(*readCount) + QLatin1Char('/') + QString::number(*memberCount);
    if (*readCount > 0)
        return QStringLiteral("已读 ") + QString::number(*readCount);
    return QStringLiteral("未读");
}

Message Message::copyWith(const MessageChange &change) const
{
    Message copy = *this;
    if (change.status)
        copy.status = *change.status;
    if (change.reply)
        copy.reply = change.reply;
    if (change.redPacket)
        copy.redPacket = change.redPacket;
    // Only the outer optional is unwrapped, so an inner none is assigned and clears the count.
    if (change.readCount)
        copy.readCount = *change.readCount;
    if (change.memberCount)
        copy.memberCount = *change.memberCount;
    return copy;
}

QString messageQuoteText(const Message &message)
{
    // Locations travel as text messages, so the payload is tried first; otherwise its raw form
    // would be the quote.
    if (message.type == MessageType::text) {
        if (const auto location = LocationPayload::tryParse(message.content))
            return QStringLiteral("[位置] ") + boundedText(location->displayTitle());
    }
    return ReplyPreview{message.id, message.type, message.content, false}.label();
}
