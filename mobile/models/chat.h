#pragma once

#include "mobile/models/color.h"
#include "mobile/models/message.h"

#include <QList>
#include <QString>
#include <optional>

enum class ChatType { privateChat, group };

namespace wire {
// Only 2 means a group; every other code, and none, is a private conversation.
ChatType chatTypeFromCode(std::optional<qint64> code);
int code(ChatType type);
} // namespace wire

struct ChatChange;

// A conversation. Records are replaced, never changed in place.
struct Chat {
    QString id;
    QString title;
    ChatType type = ChatType::privateChat;
    QList<QString> memberIds; // the peer of a private conversation when known; empty for groups
    quint32 avatarColor = argb::kDefault;
    QString subtitle;
    std::optional<Message> lastMessage;
    int unreadCount = 0;
    bool isPinned = false;
    bool isMuted = false;
    bool isTyping = false; // local state only
    bool isArchived = false;
    QString externalId; // id in an outside IM back-end; carried along, used by nothing

    // Avatar letters of the title; "?" for a blank one.
    QString initials() const;
    // Each value set in the change replaces its field. A last message can only be replaced here:
    // removing it means building a new Chat.
    Chat copyWith(const ChatChange &change) const;

    bool operator==(const Chat &) const = default;
};

struct ChatChange {
    std::optional<Message> lastMessage = std::nullopt;
    std::optional<int> unreadCount = std::nullopt;
    std::optional<bool> isPinned = std::nullopt;
    std::optional<bool> isMuted = std::nullopt;
    std::optional<bool> isTyping = std::nullopt;
    std::optional<bool> isArchived = std::nullopt;
};
