/*
 * Applies single events about conversations and users to the session state in memory: a new
 * message, a read report, typing, presence, a recall, a deletion, a dropped conversation. The
 * handlers first turn away events with empty ids, then change the state and announce the change
 * through _notify, so that a listener finds the new state already in place. Conversation rows are
 * found by id through chatIndex and replaced with a changed copy. Changes to message history are
 * also queued for the disk cache, while requests to the server are started without being waited
 * for.
 */
#include "mobile/core/api/async.h"
#include "mobile/models/clock.h"
#include "mobile/providers/im_provider.h"

#include <QTimer>
#include <algorithm>
#include <limits>

using provider_detail::chatIndex;

void ImProvider::_applyLiveMessage(const QJsonObject &json)
{
    const Message message = _messageFromJson(json);
    const QString chatId = message.conversationId;
    if (chatId.isEmpty())
        return;
    // Checked before any state is touched, so a message deleted here cannot come back as a row, a
    // preview or an unread count.
    if (_isHiddenMessage(chatId, message.id))
        return;

    // Appended in place: a copy of the list taken out and put back would copy the whole history.
    QList<Message> &list = _session.messages.byChat[chatId];
    const bool isNew
        = std::none_of(list.cbegin(), list.cend(), [&message](const Message &m) { return m.id == message.id; });
    if (isNew)
        list.append(message);

    const QString me = currentUser().id;
    const bool fromOther = message.senderId != me;
    const bool onScreen = _kept.viewingChatId && *_kept.viewingChatId == chatId;
    const qsizetype index = chatIndex(_session.chats.list, chatId);
    // There is no row to update for an unknown conversation. The message stays in byChat while the
    // list fetch brings the row.
    if (index < 0) {
        fireAndForget(refreshConversations());
    } else {
        Chat chat = _session.chats.list[index].copyWith({.lastMessage = message, .isTyping = false});
        // Counted for every frame, also a repeated one: the next list fetch brings the server's count.
        // A count the server sent at the top of the range stays there.
        if (fromOther && !onScreen && chat.unreadCount < std::numeric_limits<int>::max())
            chat = chat.copyWith({.unreadCount = chat.unreadCount + 1});
        _session.chats.list[index] = chat;
        // A running number, not a clock time: if the counter stands at 4, this conversation gets
        // 5, and a larger number means a later arrival.
        _session.chats.lastLiveMessageAt.insert(chatId, ++_session.chats.liveMessageSeq);
        if (isNew)
            _offerIncoming(chat, message);
        _session.chats.typingUsers.remove(chatId);
        if (fromOther && chat.isArchived)
            fireAndForget(_unarchiveIfNeeded(chatId));
    }
    // This message was not added to the unread count above, so the server has to be told that it
    // was seen.
    if (fromOther && onScreen)
        fireAndForget(markRead(chatId));
    _notify(ChangeSet({ChangeSet::chats, ChangeSet::notices}) | ChangeSet::messagesOf(chatId) | ChangeSet::typingOf(chatId));
    // Only this message is owed to the cache, not the history: byChat[chatId] may have just
    // created the list, and a history write would then save this single row as the whole
    // conversation.
    _persistUpsert(message);
}

void ImProvider::_applyLiveRead(const QString &chatId, const QString &readerId)
{
    if (!_kept.settings.readReceiptsOn || chatId.isEmpty() || readerId.isEmpty() || readerId == currentUser().id)
        return;
    const qsizetype index = chatIndex(_session.chats.list, chatId);
    if (index >= 0 && _session.chats.list[index].type == ChatType::group) {
        // Group read counts are the server's to count; the newest page carries them.
        fireAndForget(refreshMessages(chatId));
        return;
    }
    const auto list = _session.messages.byChat.find(chatId);
    if (list == _session.messages.byChat.end())
        return;
    const QString me = currentUser().id;
    // The report names no message, so it covers every own message held for this conversation.
    for (Message &m : *list) {
        if (m.senderId == me)
            m.status = MessageStatus::read;
    }
    _notify(ChangeSet::messagesOf(chatId));
    _persistMessages(chatId);
}

void ImProvider::_applyLiveTyping(const QString &chatId, const QString &userId, bool typing)
{
    if (chatId.isEmpty() || userId.isEmpty() || userId == currentUser().id)
        return;
    const qsizetype index = chatIndex(_session.chats.list, chatId);
    if (index < 0)
        return;
    _session.chats.list[index] = _session.chats.list[index].copyWith({.isTyping = typing});
    if (typing)
        _session.chats.typingUsers.insert(chatId, userId);
    else
        _session.chats.typingUsers.remove(chatId);

    // The old timer goes in both cases. With a second typing frame two seconds after the first,
    // the sign lasts typingExpiry from the second one.
    _session.chats.typingTimers.erase(chatId);
    if (typing) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, chatId] {
            // Only this conversation's current timer can fire: a replaced one is stopped.
            _session.chats.typingTimers.erase(chatId);
            // Looked up again by id, because rows may have moved or gone while the timer ran.
            const qsizetype at = chatIndex(_session.chats.list, chatId);
            if (at < 0)
                return;
            _session.chats.list[at] = _session.chats.list[at].copyWith({.isTyping = false});
            _session.chats.typingUsers.remove(chatId);
            _notify(ChangeSet::typingOf(chatId));
        });
        _session.chats.typingTimers.insert_or_assign(chatId, provider_detail::OwnedTimer(timer));
        timer->start(typingExpiry);
    }
    _notify(ChangeSet::typingOf(chatId));
}

void ImProvider::_applyPresence(const QString &userId, bool online)
{
    // The user's own presence is not tracked.
    if (userId.isEmpty() || (_session.signedInUser && _session.signedInUser->id == userId))
        return;
    if (online)
        _session.users.onlineIds.insert(userId);
    else
        _session.users.onlineIds.remove(userId);
    const auto known = _session.users.knownUsers.find(userId);
    // Only a user already known is updated. Going offline also records the current time.
    if (known != _session.users.knownUsers.end())
        *known = online ? known->copyWith(true) : known->copyWith(false, Clock::now());
    _notify(ChangeSet::presence);
}

// Also called by recallMessage once the server has accepted. A second run for the same message is
// harmless: the notice keeps the recalled id, so it is simply built again.
void ImProvider::_applyRecall(const QString &chatId, const QString &messageId)
{
    if (chatId.isEmpty() || messageId.isEmpty())
        return;
    const auto list = _session.messages.byChat.find(chatId);
    const bool inMemory = list != _session.messages.byChat.end();
    if (inMemory) {
        // With messages a, b and c, where c quotes b, recalling b leaves a and c, and the quote in
        // c is rebuilt from b's id without the quoted content.
        QList<Message> kept;
        kept.reserve(list->size());
        for (const Message &m : std::as_const(*list)) {
            if (m.id == messageId)
                continue;
            if (m.reply && m.reply->id == messageId) {
                Message quoting = m;
                quoting.reply = ReplyPreview{messageId, std::nullopt, QString(), true};
                kept.append(quoting);
            } else {
                kept.append(m);
            }
        }
        *list = std::move(kept);
    }
    const qsizetype index = chatIndex(_session.chats.list, chatId);
    // Handled apart from the list above, since a row can show this message as its preview while
    // its history is not in memory.
    if (index >= 0 && _session.chats.list[index].lastMessage && _session.chats.list[index].lastMessage->id == messageId) {
        const Message &last = *_session.chats.list[index].lastMessage;
        // Built from scratch instead of copied, so nothing of the recalled content stays behind.
        // The kept createdAt leaves the time of the preview unchanged.
        Message notice;
        notice.id = last.id;
        notice.conversationId = last.conversationId;
        notice.senderId = last.senderId;
        notice.createdAt = last.createdAt;
        notice.type = MessageType::text;
        notice.status = MessageStatus::sent;
        notice.content = QStringLiteral("消息已撤回");
        _session.chats.list[index] = _session.chats.list[index].copyWith({.lastMessage = notice});
    }
    _notify(ChangeSet(ChangeSet::chats) | ChangeSet::messagesOf(chatId));
    if (inMemory)
        _persistMessages(chatId);
}

void ImProvider::_applyMessageDeleted(
    const QString &chatId, const QList<QString> &messageIds, const QString &scope)
{
    if (chatId.isEmpty() || messageIds.isEmpty())
        return;
    deleteMessagesLocally(chatId, messageIds);
    // Without the history in memory, the local deletion cannot work out a new preview, so the
    // server's list supplies it.
    if (scope == QLatin1String("everyone"))
        fireAndForget(refreshConversations());
}

void ImProvider::_dropConversation(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    _session.chats.list.removeIf([&](const Chat &c) { return c.id == chatId; });
    _session.messages.byChat.remove(chatId);
    _session.messages.olderMessageIds.remove(chatId);
    _session.messages.historyAtStart.remove(chatId);
    _session.groups.profiles.remove(chatId);
    _session.messages.hiddenMessageIds.remove(chatId);
    // Drops the cached history together with any write still owed for it.
    _forgetMessages(chatId);
    _notify(ChangeSet({ChangeSet::chats, ChangeSet::groups}) | ChangeSet::messagesOf(chatId));
}
