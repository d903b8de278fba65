/*
 * Holds the conversation list on the client: merging the server's copy, local edits such as mute,
 * pin and clear, drafts, typing and presence texts, notices and message search.
 * pullRefreshConversations fetches the list, _applyConversationList merges it and passes fresh
 * last messages to _offerIncoming, and _pushNotice shows those that pass its checks. Edits change
 * the local list first and then go to the server; when the server refuses, _putChatSetting puts
 * the old value back, while _writeMember fetches the whole list again. The methods share _session
 * and _kept, so code that resumes after a co_await and writes to them checks its session guard and
 * looks list positions up again.
 */
#include "mobile/core/api/async.h"
#include "mobile/core/io/chat_history_store.h"
#include "mobile/models/clock.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/message_search_hit.h"
#include "mobile/core/api/api_path.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"
#include "mobile/providers/provider_answers.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using provider_detail::listAnswer;
using provider_detail::objectAnswer;

namespace {

const QString kRefreshFailed = u"刷新失败"_s;
const QString kNoSuchChat = u"会话不存在"_s;
const QString kNetworkError = u"网络异常"_s;
const QString kCannotOpenChat = u"无法打开会话"_s;
const QString kEnterKeyword = u"请输入搜索关键词"_s;
const QString kSignInFirst = u"请先登录"_s;
const QString kSearchFailed = u"搜索失败"_s;
// Also serves as a suffix: typingLabel puts a member's name directly in front of it for groups.
const QString kTyping = u"正在输入..."_s;
const QString kSomeoneTyping = u"有人正在输入..."_s;
const QString kNewMessage = u"新消息"_s;

// The chain's result is moved into the return value, so the path under construction is not copied.
ApiPath conversationPath(const QString &chatId, api_path::Literal tail)
{
    return std::move(ApiPath("conversations").id(chatId).add(tail));
}

// A linear search that gives the first match, or -1 when the id is not listed. The position holds
// only until the list changes, so a method that waits must search again afterwards instead of
// keeping the number.
qsizetype indexOfChat(const QList<Chat> &chats, const QString &id)
{
    for (qsizetype i = 0; i < chats.size(); ++i) {
        if (chats[i].id == id)
            return i;
    }
    return -1;
}

// Holds one unit of ImProvider::pendingWrites for as long as a background write runs, and gives it
// back however the write ends (answer, failure, or the coroutine being torn down), so the sync can
// never stay paused for good. Once the provider is gone there is nothing left to give back to.
class PendingWrite {
public:
    // The counter is borrowed, not owned: it lives in the provider, and the weak pointer is what
    // tells the destructor whether that provider still exists. The unit is taken here, so the
    // object has to be created before the write starts.
    PendingWrite(int &count, std::weak_ptr<quint64> alive)
        : _count(&count)
        , _alive(std::move(alive))
    {
        ++*_count;
    }
    ~PendingWrite()
    {
        if (!_alive.expired())
            --*_count;
    }
    // A copy would give back a second unit for the one that was taken, and the counter would fall
    // below the number of running writes.
    PendingWrite(const PendingWrite &) = delete;
    PendingWrite &operator=(const PendingWrite &) = delete;

private:
    int *_count;
    std::weak_ptr<quint64> _alive;
};

// Owns the hold in its coroutine frame for as long as the write runs. A failure of the write goes
// no further than a flag here; its details are dropped and the caller only gets the callback.
QCoro::Task<void> runPendingWrite(
    std::unique_ptr<PendingWrite> hold, QCoro::Task<QJsonValue> write, std::function<void()> onFailure)
{
    bool failed = false;
    try {
        co_await std::move(write);
    } catch (...) {
        failed = true;
    }
    // Given back before the callback runs, so that a refresh started by onFailure already finds
    // this write off the counter. Leaving it to the end of the coroutine would keep the unit held
    // during the callback.
    hold.reset();
    if (failed)
        onFailure();
}

} // namespace

// Tells ids the server knows from local ones by shape alone: exactly 24 hexadecimal digits, in
// either case. An id of 23 digits, or of 24 characters with one 'g' among them, is local, and the
// setting methods then stop after their local change.
bool ImProvider::_isServerChat(const QString &id)
{
    if (id.size() != 24)
        return false;
    return std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// ---- the list ----

QCoro::Task<void> ImProvider::refreshConversations()
{
    // The failure text is dropped here; callers that want to show it use pullRefreshConversations
    // directly.
    co_await pullRefreshConversations();
}

QCoro::Task<std::optional<QString>> ImProvider::pullRefreshConversations()
{
    const SessionGuard guard = _guard();
    // Read before the request leaves, to tell later which live messages the answer may lack. With
    // 7 noted here, a conversation whose latest live message got number 8 was changed while the
    // request travelled, and the merge keeps its newer local values.
    const quint64 sentAt = _session.chats.liveMessageSeq;
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("conversations"));
        // Has to come before the merge: the session may have ended during the wait, and the answer
        // would otherwise be written into the state of the next one.
        _ensureLive(guard);
        _applyConversationList(listAnswer(answer, u"conversations"_s), sentAt);
        _notify({ChangeSet::chats, ChangeSet::groups, ChangeSet::users, ChangeSet::notices});
        // Runs after the notification, so the list is shown without waiting for presence. It is
        // still inside the try block, so an exception leaving it makes the whole refresh report a
        // failure even though the list has been merged.
        co_await refreshPresence();
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kRefreshFailed, "pullRefreshConversations");
    }
}

// Works in three stages without waiting in between: read every entry into local containers, swap
// them in, then offer notices and correct previews. An exception during the reading stage leaves
// the list, the profiles and the directory as they were.
void ImProvider::_applyConversationList(const QJsonArray &entries, quint64 sentAt)
{
    // Every look-up into the old list goes through this index, so a merge stays linear in the
    // length of the list.
    QHash<QString, qsizetype> before;
    before.reserve(_session.chats.list.size());
    // With duplicate ids the first position wins, which matches what indexOfChat would find.
    for (qsizetype i = 0; i < _session.chats.list.size(); ++i)
        if (!before.contains(_session.chats.list[i].id))
            before.insert(_session.chats.list[i].id, i);

    const QString signedInId = _session.signedInUser ? _session.signedInUser->id : QString();
    QList<Chat> fresh;
    fresh.reserve(entries.size());
    QHash<QString, GroupProfile> profiles;
    // Directory additions wait until the whole answer has been read: a bad entry changes nothing.
    QHash<QString, User> newUsers;
    // Adds only people the directory lacks, and of several entries for one new person in the same
    // answer the first is kept.
    const auto rememberNew = [&](User user) {
        if (!_session.users.knownUsers.contains(user.id) && !newUsers.contains(user.id))
            newUsers.insert(user.id, std::move(user));
    };
    // A member entry with a name is better than the presence step's "用户<id>" stand-in; any other
    // directory entry (a friend, a found user) knows more than a member entry and stays.
    QHash<QString, User> namedMembers;
    const auto rememberMember = [&](User user) {
        const auto known = _session.users.knownUsers.constFind(user.id);
        // All three conditions are needed: the person is known, the member entry has a name that
        // is not blank, and the known nickname is exactly the generated placeholder. Otherwise the
        // entry goes to rememberNew, which leaves a known person untouched.
        if (known != _session.users.knownUsers.cend() && !user.nickname.trimmed().isEmpty()
            && known->nickname == User::presencePlaceholder(user.id, {}).nickname) {
            // The entry replaces the known one as a whole, so the presence already learned is
            // carried over; without this, gaining a name would lose the online state and the
            // last-seen time.
            user.isOnline = known->isOnline;
            user.lastSeen = known->lastSeen;
            namedMembers.insert(user.id, std::move(user));
            return;
        }
        rememberNew(std::move(user));
    };
    for (const QJsonValue &entry : entries) {
        // One entry of the wrong kind rejects the whole answer rather than being skipped; a
        // skipped one would look like a conversation that had been removed.
        if (!entry.isObject())
            throw JsonKindError(u"conversations"_s);
        const QJsonObject o = entry.toObject();
        Chat chat = _chatFromJson(o);
        // The server never knows who is typing; the indicator survives the fetch.
        if (const auto old = before.constFind(chat.id); old != before.cend()) {
            const Chat &was = _session.chats.list[*old];
            if (was.isTyping)
                chat.isTyping = true;
            // The answer may predate a live message that came while it travelled: the server's count
            // then lacks it and its last message is the one before.
            if (_session.chats.lastLiveMessageAt.value(chat.id) > sentAt) {
                // The larger count wins: if the server says 2 and the list already shows 3 because
                // of a live message, 3 stays. A conversation without a live message yields 0 from
                // the look-up above, which is never greater than sentAt, so the server's count is
                // taken.
                chat.unreadCount = std::max(chat.unreadCount, was.unreadCount);
                if (was.lastMessage
                    && (!chat.lastMessage || chat.lastMessage->createdAt < was.lastMessage->createdAt))
                    chat.lastMessage = was.lastMessage;
            }
        }
        if (chat.type == ChatType::privateChat && !chat.memberIds.isEmpty())
            rememberNew(User::chatPeerPlaceholder(chat.memberIds.first(), chat.title, chat.avatarColor));
        // Profiles are collected into a new map that replaces the old one, so a group missing from
        // the answer, or sent without this object, has no profile afterwards.
        if (const QJsonValue group = o.value("group"_L1); group.isObject()) {
            profiles.insert(chat.id, groupFromJson(group.toObject(), [&](const QJsonObject &member) {
                if (std::optional<User> user = memberDirectoryUser(member, signedInId))
                    rememberMember(std::move(*user));
            }));
        }
        fresh.append(std::move(chat));
    }

    // The old list is kept because the positions in the index refer to it; the comparison below
    // needs the last messages shown before the merge.
    const QList<Chat> old = std::exchange(_session.chats.list, std::move(fresh));
    _session.groups.profiles = std::move(profiles);
    for (auto it = newUsers.begin(); it != newUsers.end(); ++it)
        _session.users.knownUsers.insert(it.key(), std::move(it.value()));
    // These people are already in the directory under a placeholder, and insert overwrites that
    // entry.
    for (auto it = namedMembers.begin(); it != namedMembers.end(); ++it)
        _session.users.knownUsers.insert(it.key(), std::move(it.value()));

    // Offering waits until the list, profiles and directory are in place, since a notice's title
    // is built from display names and group member names.
    for (const Chat &chat : std::as_const(_session.chats.list)) {
        if (!chat.lastMessage)
            continue;
        // A listed conversation that had no last message counts any message as news, and a
        // different message with an equal time counts too. A conversation that was not listed
        // before is announced only if it has unread messages, so a first load stays quiet about
        // those already read.
        const auto was = before.constFind(chat.id);
        // A different last message is news only when it is not older than the one shown before (a
        // deletion elsewhere can bring an older message back to the end of the list).
        const bool offer = was != before.cend()
            ? (!old[*was].lastMessage
                || (old[*was].lastMessage->id != chat.lastMessage->id
                    && !(chat.lastMessage->createdAt < old[*was].lastMessage->createdAt)))
            : chat.unreadCount > 0;
        if (offer)
            _offerIncoming(chat, *chat.lastMessage);
    }

    if (_session.messages.hiddenMessageIds.isEmpty())
        return;
    // The ids are gathered first because _syncChatPreview assigns into the same list, which must
    // not happen while the loop is walking it.
    QList<QString> stale;
    for (const Chat &chat : std::as_const(_session.chats.list)) {
        if (!chat.lastMessage)
            continue;
        const auto hidden = _session.messages.hiddenMessageIds.constFind(chat.id);
        if (hidden != _session.messages.hiddenMessageIds.cend() && hidden->contains(chat.lastMessage->id))
            stale.append(chat.id);
    }
    for (const QString &id : std::as_const(stale))
        _syncChatPreview(id);
}

// Makes the list's last message agree with what is visible in the conversation. If no visible
// message is held here, the preview becomes empty instead of continuing to show a hidden one. An
// unknown id is ignored.
void ImProvider::_syncChatPreview(const QString &chatId)
{
    const qsizetype i = indexOfChat(_session.chats.list, chatId);
    if (i < 0)
        return;
    const QList<Message> visible = _visibleMessages(chatId);
    if (!visible.isEmpty()) {
        _session.chats.list[i] = _session.chats.list[i].copyWith({.lastMessage = visible.last()});
    } else {
        Chat rebuilt = _session.chats.list[i];
        rebuilt.lastMessage.reset();
        _session.chats.list[i] = std::move(rebuilt);
    }
}

// Returns a copy, so the result stays valid when the list is replaced later, but it does not
// follow changes made to the list.
std::optional<Chat> ImProvider::chatById(const QString &id) const
{
    const qsizetype i = indexOfChat(_session.chats.list, id);
    return i < 0 ? std::nullopt : std::optional<Chat>(_session.chats.list[i]);
}

// A private conversation takes the peer's display name and falls back to the stored title when
// that name is empty. Groups, and private entries without a known member, use the stored title
// directly.
QString ImProvider::chatDisplayTitle(const Chat &chat) const
{
    if (chat.type == ChatType::group || chat.memberIds.isEmpty())
        return chat.title;
    const QString name = displayNameOf(chat.memberIds.first());
    return name.isEmpty() ? chat.title : name;
}

QString ImProvider::chatInitials(const Chat &chat) const
{
    return chat.initials();
}

std::optional<GroupProfile> ImProvider::groupProfileFor(const QString &chatId) const
{
    const auto it = _session.groups.profiles.constFind(chatId);
    return it == _session.groups.profiles.cend() ? std::nullopt : std::optional<GroupProfile>(*it);
}

QList<Chat> ImProvider::activeChats() const
{
    const QString q = _session.chats.chatQuery.toLower();
    // Sorting moves these small rows rather than whole conversations. The pointers refer into the
    // session's list, so nothing may change that list until the results have been copied out
    // below.
    struct Row {
        const Chat *chat;
        qint64 time;
    };
    QList<Row> rows;
    rows.reserve(_session.chats.list.size());
    for (const Chat &chat : _session.chats.list) {
        // A row passes if the query occurs in the stored title, the displayed title or the last
        // message, ignoring case. The query is used as typed, including surrounding blanks.
        if (!q.isEmpty() && !chat.title.toLower().contains(q) && !chatDisplayTitle(chat).toLower().contains(q)
            && !(chat.lastMessage && chat.lastMessage->content.toLower().contains(q)))
            continue;
        // Without a last message the time is 0, which puts the conversation behind those with
        // recent messages, though a pinned one still precedes all unpinned rows.
        rows.append({&chat, chat.lastMessage ? chat.lastMessage->createdAt.toMSecsSinceEpoch() : 0});
    }
    // Stable, so conversations the order cannot tell apart keep the server's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.chat->isPinned != b.chat->isPinned)
            return a.chat->isPinned;
        return a.time > b.time;
    });
    QList<Chat> result;
    result.reserve(rows.size());
    for (const Row &row : std::as_const(rows))
        result.append(*row.chat);
    return result;
}

int ImProvider::totalUnread() const
{
    if (!_kept.settings.notificationsOn)
        return 0;
    // Summed wide and capped: two large counts from the server must not wrap (the badge shows "99+").
    qint64 total = 0;
    // Muted conversations do not count, and a negative count is taken as 0 so that it cannot
    // reduce the others: 3 and -2 give 3, not 1.
    for (const Chat &chat : _session.chats.list) {
        if (!chat.isMuted)
            total += std::max(0, chat.unreadCount);
    }
    return int(std::min<qint64>(total, std::numeric_limits<int>::max()));
}

QString ImProvider::typingLabel(const Chat &chat) const
{
    if (!chat.isTyping)
        return QString();
    // A private conversation needs no name, as only the peer can be typing. In a group the name
    // comes from typingUsers; if the person or their name is unknown, the general text is used.
    if (chat.type == ChatType::privateChat)
        return kTyping;
    const QString who = _session.chats.typingUsers.value(chat.id);
    if (!who.isEmpty()) {
        const QString name = chatMemberName(chat.id, who);
        if (!name.isEmpty())
            return name + kTyping;
    }
    return kSomeoneTyping;
}

// No value means that nothing can be said: the peer is missing from the entry or the directory, or
// the group has no profile. Callers must tell this apart from a known offline state.
std::optional<ChatPresence> ImProvider::chatPresence(const Chat &chat) const
{
    if (chat.type == ChatType::privateChat) {
        if (chat.memberIds.isEmpty())
            return std::nullopt;
        const std::optional<User> peer = userById(chat.memberIds.first());
        if (!peer)
            return std::nullopt;
        if (peer->isOnline)
            return ChatPresence{true, u"在线"_s};
        if (!peer->lastSeen)
            return ChatPresence{false, u"离线"_s};
        return ChatPresence{false, _formatLastSeen(*peer->lastSeen) + u"在线"_s};
    }
    const auto profile = _session.groups.profiles.constFind(chat.id);
    if (profile == _session.groups.profiles.cend())
        return std::nullopt;
    int online = 0;
    for (const GroupMember &member : profile->members) {
        // The signed-in user counts as online without a directory look-up. A group that lists this
        // user therefore shows at least 1 online, and the plain member count appears only when the
        // user is not among the members and nobody else is online.
        if (_session.signedInUser && member.userId == _session.signedInUser->id) {
            ++online;
            continue;
        }
        const std::optional<User> user = userById(member.userId);
        if (user && user->isOnline)
            ++online;
    }
    if (online == 0)
        return ChatPresence{false, QString::number(profile->members.size()) + u" 位成员"_s};
    return ChatPresence{true, QString::number(online) + u" 人在线"_s};
}

// Whole units are cut off, not rounded. 59 seconds is still "刚刚"; 90 minutes fails the test for
// under 60 and gives 1 hour; 47 hours exceeds 23 and gives 1 day. A time in the future makes the
// difference negative and also reads as "刚刚".
QString ImProvider::_formatLastSeen(const QDateTime &time)
{
    const qint64 ms = time.msecsTo(Clock::now());
    constexpr qint64 kMinute = 60 * 1000;
    constexpr qint64 kHour = 60 * kMinute;
    constexpr qint64 kDay = 24 * kHour;
    if (ms < kMinute)
        return u"刚刚"_s;
    if (ms / kMinute < 60)
        return QString::number(ms / kMinute) + u" 分钟前"_s;
    if (ms / kHour > 23)
        return QString::number(ms / kDay) + u" 天前"_s;
    return QString::number(ms / kHour) + u" 小时前"_s;
}

// ---- _session.chats.drafts and the filter ----

QString ImProvider::draftFor(const QString &chatId) const
{
    return _session.chats.drafts.value(chatId);
}

// Text that is blank after trimming removes the draft. Memory and the notification come before the
// disk, so a failing store does not hold up what is shown. Without a signed-in user there is no
// account to file the draft under, and nothing happens.
void ImProvider::saveDraft(const QString &chatId, const QString &text)
{
    if (!_session.signedInUser || chatId.isEmpty())
        return;
    const QString id = chatId;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        _session.chats.drafts.remove(id);
    else
        _session.chats.drafts.insert(id, trimmed);
    _notify(ChangeSet::chats);
    try {
        ChatHistoryStore::saveDraft(_session.signedInUser->id, id, trimmed);
    } catch (...) {
        noteFailure(std::current_exception(), "saveDraft");
        // The draft is kept in memory for this session; only the copy for the next run is lost.
    }
}

// Drafts are read once per session entry; a failing read fails the entry, since typing over a draft
// that was never loaded would silently replace it.
void ImProvider::loadDrafts()
{
    if (!_session.signedInUser || _session.signedInUser->id.isEmpty())
        return;
    _session.chats.drafts = ChatHistoryStore::readDrafts(_session.signedInUser->id);
    _notify(ChangeSet::chats);
}

// Only stores the text; activeChats applies it the next time the list is read.
void ImProvider::setChatSearchQuery(const QString &text)
{
    _session.chats.chatQuery = text;
    _notify(ChangeSet::chats);
}

// ---- the conversation on screen and its notices ----

QCoro::Task<void> ImProvider::openChat(QString chatId)
{
    // This position is used only up to the first co_await. The order matters to the user: the
    // unread count goes at once, stored messages appear next, and only then do the two requests
    // run.
    qsizetype i = indexOfChat(_session.chats.list, chatId);
    if (i < 0)
        co_return;
    if (_session.chats.list[i].unreadCount > 0) {
        _session.chats.list[i] = _session.chats.list[i].copyWith({.unreadCount = 0, .isTyping = false});
        _notify(ChangeSet(ChangeSet::chats) | ChangeSet::typingOf(chatId));
    }
    const SessionGuard guard = _guard();
    // The stored copy is read only when memory holds no messages for this conversation, so it
    // cannot overwrite newer ones.
    if (_session.messages.byChat.value(chatId).isEmpty() && _session.signedInUser) {
        try {
            const QList<Message> stored = ChatHistoryStore::read(_session.signedInUser->id, chatId);
            if (!stored.isEmpty()) {
                // The stored copy may still contain messages hidden in this session; they are
                // filtered out before anything is shown.
                const QSet<QString> hidden = _session.messages.hiddenMessageIds.value(chatId);
                QList<Message> kept;
                kept.reserve(stored.size());
                for (const Message &m : stored) {
                    if (!hidden.contains(m.id))
                        kept.append(m);
                }
                _session.messages.byChat.insert(chatId, std::move(kept));
                _notify(ChangeSet::messagesOf(chatId));
            }
        } catch (...) {
            noteFailure(std::current_exception(), "openChat");
            // Without the cached copy the conversation simply waits for the server's page.
        }
    }
    try {
        co_await _api.post(conversationPath(chatId, "read"), QJsonObject());
    } catch (...) {
        noteFailure(std::current_exception(), "openChat");
        // A lost read report is repaired by the next one; the messages are fetched regardless.
    }
    // Both outcomes of the report arrive here, including one that comes back after the session has
    // ended; the fetch must not start for that old session.
    if (!guard.live())
        co_return;
    // Reported read just above: the page that follows needs no second report.
    co_await _fetchNewest(chatId, false);
}

void ImProvider::setViewingChat(const std::optional<QString> &chatId)
{
    _kept.viewingChatId = chatId;
    if (!_kept.viewingChatId)
        return;
    const QString id = *_kept.viewingChatId;
    // Timers are keyed by message id, not by conversation, so the ids are noted before the notices
    // that carry them are removed.
    QList<QString> gone;
    for (const IncomingChatNotice &notice : std::as_const(_session.chats.incomingNoticeList)) {
        if (notice.conversationId == id)
            gone.append(notice.messageId);
    }
    if (gone.isEmpty())
        return;
    _session.chats.incomingNoticeList.removeIf([&id](const IncomingChatNotice &n) { return n.conversationId == id; });
    for (const QString &messageId : std::as_const(gone))
        _session.chats.noticeTimers.erase(messageId);
    _notify(ChangeSet::notices);
}

// The checks that refuse a message come before its id is recorded. A message refused because the
// conversation is muted or on screen is therefore not marked as noticed and can still be offered
// later.
void ImProvider::_offerIncoming(const Chat &chat, const Message &message)
{
    if (message.senderId == currentUser().id || chat.isMuted)
        return;
    // With no viewing id set, no notice is made at all; one appears only when an id is set and it
    // names a different conversation.
    if (!_kept.viewingChatId || *_kept.viewingChatId == chat.id)
        return;
    if (_kept.noticedMessageIds.contains(message.id))
        return;
    // A message deleted on this computer stays out of sight, banners included.
    if (const auto hidden = _session.messages.hiddenMessageIds.constFind(chat.id);
        hidden != _session.messages.hiddenMessageIds.cend() && hidden->contains(message.id))
        return;
    // Keeps the same message from being announced twice when it is offered again. The oldest ids
    // fall out beyond kMaxNoticedIds, which bounds the list but means a message that has dropped
    // out is no longer recognised.
    _kept.noticedMessageIds.append(message.id);
    while (_kept.noticedMessageIds.size() > kMaxNoticedIds)
        _kept.noticedMessageIds.removeFirst();

    QString title = chatDisplayTitle(chat);
    // The sender is added after the group's title, unless the name is unknown or equal to the
    // title.
    if (chat.type == ChatType::group) {
        const QString sender = chatMemberName(chat.id, message.senderId);
        if (!sender.isEmpty() && sender != title)
            title = title + u" · "_s + sender;
    }
    if (title.isEmpty())
        title = kNewMessage;
    _pushNotice({message.id, chat.id, title, messageQuoteText(message)});
}

// The newest notice goes to the front and the surplus leaves from the back. Each notice that stays
// gets a single-shot timer that dismisses it after noticeLifetime.
void ImProvider::_pushNotice(const IncomingChatNotice &notice)
{
    _session.chats.incomingNoticeList.prepend(notice);
    while (_session.chats.incomingNoticeList.size() > kMaxNotices) {
        const QString dropped = _session.chats.incomingNoticeList.takeLast().messageId;
        // The same message id can occur in the list more than once, and the copies share one
        // timer. It is dropped only with the last copy, or the remaining one would never expire.
        const bool stillShown = std::any_of(_session.chats.incomingNoticeList.cbegin(), _session.chats.incomingNoticeList.cend(),
            [&dropped](const IncomingChatNotice &n) { return n.messageId == dropped; });
        if (!stillShown)
            _session.chats.noticeTimers.erase(dropped);
    }
    // The trimming above may have removed the new notice itself; it then needs no timer.
    if (!std::any_of(_session.chats.incomingNoticeList.cbegin(), _session.chats.incomingNoticeList.cend(),
            [&notice](const IncomingChatNotice &n) { return n.messageId == notice.messageId; }))
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(noticeLifetime);
    // The timer fires long after this call has returned, so the callback captures its own copy of
    // the id instead of referring to the notice.
    const QString messageId = notice.messageId;
    connect(timer, &QTimer::timeout, this, [this, messageId] { dismissIncomingNotice(messageId); });
    // If the id already has a timer, the new one takes its place and the lifetime starts again.
    _session.chats.noticeTimers.insert_or_assign(messageId, provider_detail::OwnedTimer(timer));
    timer->start();
}

void ImProvider::dismissIncomingNotice(const QString &messageId)
{
    _session.chats.noticeTimers.erase(messageId);
    // An id that is no longer listed changes nothing and sends no notification, so a late or
    // repeated dismissal is harmless.
    if (_session.chats.incomingNoticeList.removeIf(
            [&messageId](const IncomingChatNotice &n) { return n.messageId == messageId; })
        > 0)
        _notify(ChangeSet::notices);
}

// ---- conversation settings ----

QCoro::Task<std::optional<QString>> ImProvider::toggleMute(QString chatId)
{
    const qsizetype i = indexOfChat(_session.chats.list, chatId);
    if (i < 0)
        co_return kNoSuchChat;
    // The old value serves twice: its opposite is what the list shows and the server is sent, and
    // the value itself is what _putChatSetting restores on failure.
    const bool old = _session.chats.list[i].isMuted;
    _session.chats.list[i] = _session.chats.list[i].copyWith({.isMuted = !old});
    _notify(ChangeSet::chats);
    if (!_isServerChat(chatId))
        co_return std::nullopt;
    const QJsonObject body{{u"is_muted"_s, !old}};
    const ChatChange revert{.isMuted = old};
    co_return co_await _putChatSetting(chatId, body, revert);
}

// Works in one direction only: it takes a conversation out of the archive. One that is not
// archived counts as success without a request.
QCoro::Task<std::optional<QString>> ImProvider::setArchived(QString chatId)
{
    const qsizetype i = indexOfChat(_session.chats.list, chatId);
    if (i < 0)
        co_return kNoSuchChat;
    if (!_session.chats.list[i].isArchived)
        co_return std::nullopt;
    _session.chats.list[i] = _session.chats.list[i].copyWith({.isArchived = false});
    _notify(ChangeSet::chats);
    if (!_isServerChat(chatId))
        co_return std::nullopt;
    const QJsonObject body{{u"is_archived"_s, false}};
    const ChatChange revert{.isArchived = true};
    co_return co_await _putChatSetting(chatId, body, revert);
}

// Sends a setting that the list already shows. On failure only the field named in revert is put
// back, so a message or unread count that arrived during the request is kept.
QCoro::Task<std::optional<QString>> ImProvider::_putChatSetting(
    QString chatId, QJsonObject body, ChatChange revert)
{
    const SessionGuard guard = _guard();
    std::optional<QString> failure;
    try {
        co_await _api.put(conversationPath(chatId, "settings"), body);
        co_return std::nullopt;
    } catch (...) {
        failure = failureOf(std::current_exception(), kNetworkError, "_putChatSetting");
    }
    if (guard.live()) {
        // Searched again because a refresh may have reordered the list or dropped the conversation
        // while the request was running.
        if (const qsizetype j = indexOfChat(_session.chats.list, chatId); j >= 0) {
            _session.chats.list[j] = _session.chats.list[j].copyWith(revert);
            _notify(ChangeSet::chats);
        }
    }
    co_return failure;
}

QCoro::Task<void> ImProvider::_unarchiveIfNeeded(QString chatId)
{
    const qsizetype i = indexOfChat(_session.chats.list, chatId);
    if (i >= 0 && _session.chats.list[i].isArchived)
        co_await setArchived(chatId);
}

// For writes nobody waits for. The request comes as a function so that it starts only for a server
// id and only after the hold is taken. That function must return a task without being a coroutine
// itself, because its captures are destroyed when this method returns, before the answer arrives.
void ImProvider::_writeMember(const QString &chatId, std::function<QCoro::Task<QJsonValue>()> write)
{
    if (!_isServerChat(chatId))
        return;
    auto hold = std::make_unique<PendingWrite>(_kept.pendingWrites, _epoch);
    const SessionGuard guard = _guard();
    QCoro::Task<QJsonValue> running = write();
    fireAndForget(runPendingWrite(std::move(hold), std::move(running), [this, guard] {
        // There is no local undo for these writes: fetching the list brings back the server's
        // state, for example a pin that was not accepted. After a change of session the failure no
        // longer concerns anyone.
        if (guard.live())
            fireAndForget(refreshConversations());
    }));
}

void ImProvider::togglePin(const QString &chatId)
{
    const qsizetype i = indexOfChat(_session.chats.list, chatId);
    if (i < 0)
        return;
    // Fixed once and used for both the list and the request, so the two agree even if the pin is
    // toggled again before the answer.
    const bool pinned = !_session.chats.list[i].isPinned;
    _session.chats.list[i] = _session.chats.list[i].copyWith({.isPinned = pinned});
    _notify(ChangeSet::chats);
    _writeMember(chatId, [this, chatId, pinned] {
        return _api.put(conversationPath(chatId, "settings"), {{u"is_pinned"_s, pinned}});
    });
}

// Takes effect here at once, and also clears the messages kept for an id that is not in the list.
// If the server refuses to hide the conversation, the refresh that follows can bring it back.
void ImProvider::deleteChat(const QString &chatId)
{
    _session.chats.list.removeIf([&chatId](const Chat &c) { return c.id == chatId; });
    _session.messages.byChat.remove(chatId);
    _session.messages.hiddenMessageIds.remove(chatId);
    _forgetMessages(chatId);
    _session.groups.profiles.remove(chatId);
    _notify(ChangeSet({ChangeSet::chats, ChangeSet::groups}) | ChangeSet::messagesOf(chatId));
    _writeMember(
        chatId, [this, chatId] { return _api.post(conversationPath(chatId, "hide"), QJsonObject()); });
}

void ImProvider::clearChatHistory(const QString &chatId)
{
    const qsizetype i = indexOfChat(_session.chats.list, chatId);
    if (i < 0)
        return;
    // The conversation stays listed but with no messages. The entries removed with them describe
    // the old messages and would be wrong for whatever is loaded next.
    _session.messages.byChat.insert(chatId, {});
    _session.messages.olderMessageIds.remove(chatId);
    _session.messages.historyAtStart.remove(chatId);
    _session.messages.hiddenMessageIds.remove(chatId);
    _forgetMessages(chatId);
    if (_session.signedInUser) {
        try {
            // The hidden ids are also kept on disk, so clearing them in memory alone would not
            // last. A failure is only noted, and the clearing goes on.
            ChatHistoryStore::clearHidden(_session.signedInUser->id, chatId);
        } catch (...) {
            noteFailure(std::current_exception(), "clearChatHistory");
        }
    }
    Chat rebuilt = _session.chats.list[i];
    rebuilt.lastMessage.reset();
    rebuilt.unreadCount = 0;
    rebuilt.isTyping = false;
    _session.chats.list[i] = std::move(rebuilt);
    _notify(ChangeSet(ChangeSet::chats) | ChangeSet::messagesOf(chatId) | ChangeSet::typingOf(chatId));
    _writeMember(
        chatId, [this, chatId] { return _api.post(conversationPath(chatId, "clear"), QJsonObject()); });
}

// ---- opening conversations and searching ----

QCoro::Task<ChatOpenResult> ImProvider::openPrivateChat(QString userId)
{
    // A conversation already listed with this one peer is opened without a request.
    for (const Chat &chat : std::as_const(_session.chats.list)) {
        if (chat.type == ChatType::privateChat && chat.memberIds.size() == 1
            && chat.memberIds.first() == userId)
            co_return ChatOpenResult{chat.id, std::nullopt};
    }
    static const QRegularExpression kDecimal(u"^[+-]?[0-9]+$"_s);
    bool fits = false;
    // The pattern checks the form and toLongLong the range: twenty nines match the pattern but do
    // not fit 64 bits. In both cases of failure fits stays false and no request is sent.
    const qint64 peer = kDecimal.match(userId).hasMatch() ? userId.toLongLong(&fits) : 0;
    if (!fits)
        co_return ChatOpenResult{std::nullopt, kCannotOpenChat};
    const SessionGuard guard = _guard();
    try {
        const QJsonObject body{{u"peer_user_id"_s, peer}};
        const QJsonValue answer = co_await _api.post(ApiPath("conversations"), body);
        _ensureLive(guard);
        Chat chat = _chatFromJson(objectAnswer(answer));
        const QString id = chat.id;
        // The answer may name a conversation the list already holds (listed without its peer, or
        // opened twice at once); it replaces that entry rather than showing a second copy.
        if (const qsizetype i = indexOfChat(_session.chats.list, id); i >= 0) {
            // The answer carries no typing state, so the one shown is kept when the entry is
            // replaced.
            chat.isTyping = _session.chats.list[i].isTyping;
            _session.chats.list[i] = std::move(chat);
        } else {
            _session.chats.list.prepend(std::move(chat));
        }
        _notify(ChangeSet::chats);
        co_return ChatOpenResult{id, std::nullopt};
    } catch (...) {
        co_return ChatOpenResult{std::nullopt, failureOf(std::current_exception(), kCannotOpenChat, "openPrivateChat")};
    }
}

// Changes nothing in the session; the hits and any failure text travel in the result. A hit of the
// wrong kind discards those already read, so the caller gets a complete page or an error.
QCoro::Task<MessageSearchResult> ImProvider::searchMessages(QString query)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        co_return MessageSearchResult{kEnterKeyword, false, {}, std::nullopt};
    if (!_session.signedInUser)
        co_return MessageSearchResult{kSignInFirst, false, {}, std::nullopt};
    try {
        const QJsonValue answer = co_await _api.get(ApiPath("search/messages").query("q", q).query("limit", u"20"_s));
        const QJsonObject o = objectAnswer(answer);
        MessageSearchResult result;
        if (const auto items = json::optArray(o, "items"_L1)) {
            for (const QJsonValue &item : *items) {
                if (!item.isObject())
                    throw JsonKindError(u"items"_s);
                result.items.append(MessageSearchHit::fromJson(item.toObject()));
            }
        }
        result.nextCursor = json::optText(o, "next_cursor"_L1);
        result.hasMore = json::isTrue(o, "has_more"_L1);
        co_return result;
    } catch (...) {
        co_return MessageSearchResult{failureOf(std::current_exception(), kSearchFailed, "searchMessages"), false, {}, std::nullopt};
    }
}
