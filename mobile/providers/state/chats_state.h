#pragma once

#include "mobile/models/chat.h"
#include "mobile/models/incoming_chat_notice.h"
#include "mobile/providers/state/owned_timer.h"

#include <QHash>
#include <QList>
#include <QString>

// The conversation list and what hangs off each conversation as a whole.
struct ChatsState {
    // In the order of the last fetch; a conversation opened here goes to the front.
    QList<Chat> list;
    // The conversation list filter.
    QString chatQuery;
    // Composer drafts by conversation id, trimmed and never empty.
    QHash<QString, QString> drafts;
    // In-app notices of new messages, newest first, each with its expiry timer (by message id).
    QList<IncomingChatNotice> incomingNoticeList;
    provider_detail::TimerMap noticeTimers;
    // Who is typing in each conversation, and the timer that ends the indicator.
    QHash<QString, QString> typingUsers;
    provider_detail::TimerMap typingTimers;
    // Live messages are numbered as they come, and each conversation keeps the number of its last one:
    // a list answer that left the server before such a message must not take back its count or its
    // preview.
    quint64 liveMessageSeq = 0;
    QHash<QString, quint64> lastLiveMessageAt;
};

namespace provider_detail {

// Where a conversation stands in the list, or -1.
inline qsizetype chatIndex(const QList<Chat> &chats, const QString &id)
{
    for (qsizetype i = 0; i < chats.size(); ++i) {
        if (chats[i].id == id)
            return i;
    }
    return -1;
}

} // namespace provider_detail
