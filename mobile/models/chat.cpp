/*
 * Maps conversation kinds to and from their wire codes and makes changed copies of a conversation.
 */
#include "mobile/models/chat.h"

#include "mobile/models/initials.h"

namespace wire {

ChatType chatTypeFromCode(std::optional<qint64> code)
{
    // An empty optional compares unequal to 2, so a missing code needs no test of its own.
    return code == 2 ? ChatType::group : ChatType::privateChat;
}

int code(ChatType type)
{
    return type == ChatType::group ? 2 : 1;
}

} // namespace wire

QString Chat::initials() const
{
    return initialsOf(title);
}

Chat Chat::copyWith(const ChatChange &change) const
{
    Chat copy = *this;
    if (change.lastMessage)
        copy.lastMessage = change.lastMessage;
    // Presence is tested, not the value, so a count of 0 or a flag of false still replaces the old
    // one.
    if (change.unreadCount)
        copy.unreadCount = *change.unreadCount;
    if (change.isPinned)
        copy.isPinned = *change.isPinned;
    if (change.isMuted)
        copy.isMuted = *change.isMuted;
    if (change.isTyping)
        copy.isTyping = *change.isTyping;
    if (change.isArchived)
        copy.isArchived = *change.isArchived;
    return copy;
}
