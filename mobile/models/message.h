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

// The quoted message inside a reply.
struct ReplyPreview {
    QString id;
    std::optional<MessageType> type;
    QString content;
    bool unavailable = false;

    static std::optional<ReplyPreview> tryParse(const QJsonValue &value);
    QJsonObject toJson() const;

    bool operator==(const ReplyPreview &) const = default;
};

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
    std::optional<qint64> fileSize;  // bytes; seconds for a voice note
    std::optional<RedPacketData> redPacket;
    std::optional<int> readCount;
    std::optional<int> memberCount;

    bool operator==(const Message &) const = default;
};
