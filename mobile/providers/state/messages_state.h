#pragma once

#include "mobile/models/message.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The messages held in memory, per conversation.
struct MessagesState {
    // Oldest first; ids are unique within a list.
    QHash<QString, QList<Message>> byChat;
    // Messages that came in older pages; they survive later fetches of the newest page.
    QHash<QString, QSet<QString>> olderMessageIds;
    // Conversations whose oldest message has been reached.
    QSet<QString> historyAtStart;
    // Messages deleted on this computer: never shown, never added again.
    QHash<QString, QSet<QString>> hiddenMessageIds;
};
