#pragma once

#include "mobile/models/red_packet.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// Wire codes are the position plus one; out-of-range codes are clamped when read.
enum class MessageType { text, image, voice, file, sticker, redPacket };
enum class MessageStatus { sending, sent, delivered, read };

// The one place where the enumerations meet their wire codes; the server readers and the message
// cache both go through here so the two can never disagree.
namespace wire {
int code(MessageType type);
int code(MessageStatus status);
// Clamped into range: 0 or less reads as text, 7 or more as redPacket.
MessageType messageTypeFromCode(qint64 value);
// Clamped into range: 0 or less reads as sending, 5 or more as read.
MessageStatus messageStatusFromCode(qint64 value);
// Quotes keep no type for a code they do not know rather than guessing one.
std::optional<MessageType> exactMessageType(qint64 value);
} // namespace wire

// The quoted message inside a reply.
struct ReplyPreview {
    QString id;
    std::optional<MessageType> type;
    QString content;
    bool unavailable = false;

    // The display text of the quote.
    QString label() const;

    // None for anything but an object with a non-empty "id". Throws JsonKindError for a "type" that
    // is not a number or a "content" that is not a text.
    static std::optional<ReplyPreview> tryParse(const QJsonValue &value);
    // "id", "content", "type" only when known, "unavailable" only when true.
    QJsonObject toJson() const;

    bool operator==(const ReplyPreview &) const = default;
};

struct MessageChange;

struct Message {
    QString id;
    QString conversationId;
    QString senderId;
    QString content;
    QDateTime createdAt; // local time
    MessageType type = MessageType::text;
    MessageStatus status = MessageStatus::sent;
    std::optional<ReplyPreview> reply;
    std::optional<QString> fileName; // never empty when present
    std::optional<qint64> fileSize; // bytes; seconds for a voice note
    std::optional<RedPacketData> redPacket;
    std::optional<int> readCount;
    std::optional<int> memberCount;

    // Sent by the signed-in user (or by the demo user while nobody is signed in).
    bool isOutgoing() const;
    // The read-receipt label of a group message; none without a read count.
    std::optional<QString> groupReadLabel() const;
    Message copyWith(const MessageChange &change) const;

    bool operator==(const Message &) const = default;
};

// The values Message::copyWith may replace. status, reply and redPacket replace when set.
// readCount and memberCount replace whenever they are passed, also with "no count": a read without
// receipts must be able to wipe counts an earlier read left, so pass `std::optional<int>()` to clear
// and leave the member out to keep.
struct MessageChange {
    std::optional<MessageStatus> status = std::nullopt;
    std::optional<ReplyPreview> reply = std::nullopt;
    std::optional<RedPacketData> redPacket = std::nullopt;
    std::optional<std::optional<int>> readCount = std::nullopt;
    std::optional<std::optional<int>> memberCount = std::nullopt;
};

// The preview text of a message for quotes, notices and the conversation views; location texts show
// as "[位置] " and the place.
QString messageQuoteText(const Message &message);
