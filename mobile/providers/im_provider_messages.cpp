#include "mobile/core/api/async.h"
#include "mobile/core/io/chat_history_store.h"
#include "mobile/models/json_reader.h"
#include "mobile/models/record_readers.h"
#include "mobile/core/api/api_path.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"
#include "mobile/providers/message_merge.h"

#include <QJsonArray>
#include <QMetaObject>
#include <QUrl>
#include <QUuid>
#include <algorithm>

namespace {

const QString kOlderFailed = QStringLiteral("无法加载更早的消息");
const QString kForwardFailed = QStringLiteral("转发失败");
const QString kRecallFailed = QStringLiteral("撤回失败");
const QString kDeleteFailed = QStringLiteral("删除失败");
const QString kDeleteSyncFailed = QStringLiteral("同步删除失败");
const QString kPickMessages = QStringLiteral("请选择消息");

ApiPath messagesPath(const QString &chatId)
{
    return std::move(ApiPath("conversations").id(chatId).add("messages"));
}

QString freshClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A page of messages: a list of message objects, where no answer at all counts as an empty page.
QJsonArray pageEntries(const QJsonValue &answer)
{
    if (json::isAbsent(answer))
        return {};
    if (!answer.isArray())
        throw JsonKindError(QStringLiteral("data"));
    return answer.toArray();
}

} // namespace

using provider_detail::chatIndex;

Message ImProvider::_messageFromJson(const QJsonObject &o) const
{
    records::ReadContext ctx;
    if (_session.signedInUser)
        ctx.signedInUserId = _session.signedInUser->id;
    ctx.readReceiptsOn = _kept.settings.readReceiptsOn;
    return records::messageFromJson(o, ctx);
}

QList<Message> ImProvider::_visibleMessages(const QString &chatId) const
{
    const auto list = _session.messages.byChat.constFind(chatId);
    if (list == _session.messages.byChat.cend())
        return {};
    const auto hidden = _session.messages.hiddenMessageIds.constFind(chatId);
    if (hidden == _session.messages.hiddenMessageIds.cend() || hidden->isEmpty())
        return *list;
    // Hidden messages are kept out of memory, so the list is nearly always shown as it is; it is
    // copied only when a hidden one did get in.
    const auto firstHidden
        = std::find_if(list->cbegin(), list->cend(), [&](const Message &m) { return hidden->contains(m.id); });
    if (firstHidden == list->cend())
        return *list;
    QList<Message> visible;
    visible.reserve(list->size());
    for (const Message &m : *list) {
        if (!hidden->contains(m.id))
            visible.append(m);
    }
    return visible;
}

QList<Message> ImProvider::messagesForChat(const QString &chatId) const
{
    return _visibleMessages(chatId);
}

bool ImProvider::_isHiddenMessage(const QString &chatId, const QString &messageId) const
{
    const auto hidden = _session.messages.hiddenMessageIds.constFind(chatId);
    return hidden != _session.messages.hiddenMessageIds.cend() && hidden->contains(messageId);
}

QCoro::Task<void> ImProvider::refreshMessages(QString chatId)
{
    return _fetchNewest(std::move(chatId), true);
}

bool ImProvider::_bringsIncoming(const QString &chatId, const QList<Message> &fetched) const
{
    const QString me = currentUser().id;
    const QSet<QString> hidden = _session.messages.hiddenMessageIds.value(chatId);
    QSet<QString> incoming;
    for (const Message &m : fetched) {
        if (m.senderId != me && !hidden.contains(m.id))
            incoming.insert(m.id);
    }
    const auto list = _session.messages.byChat.constFind(chatId);
    if (list == _session.messages.byChat.cend())
        return !incoming.isEmpty();
    // From the newest end: a page that brings nothing new is matched within its own length.
    for (auto it = list->crbegin(); it != list->crend() && !incoming.isEmpty(); ++it)
        incoming.remove(it->id);
    return !incoming.isEmpty();
}

void ImProvider::_readOnScreen(const QString &chatId)
{
    const qsizetype i = chatIndex(_session.chats.list, chatId);
    if (i >= 0 && _session.chats.list[i].unreadCount != 0) {
        _session.chats.list[i] = _session.chats.list[i].copyWith({.unreadCount = 0});
        _notify(ChangeSet::chats);
    }
    fireAndForget(markRead(chatId));
}

QCoro::Task<void> ImProvider::_fetchNewest(QString chatId, bool reportRead)
{
    const SessionGuard guard = _guard();
    const QString id = chatId;
    try {
        const QJsonValue answer = co_await _api.get(messagesPath(id));
        _ensureLive(guard);
        const QJsonArray entries = pageEntries(answer);
        QList<Message> fetched;
        fetched.reserve(entries.size());
        for (const QJsonValue &entry : entries) {
            if (!entry.isObject())
                throw JsonKindError(QStringLiteral("message"));
            fetched.append(_messageFromJson(entry.toObject()));
        }
        // Messages that reach the conversation on screen through a fetch (after a reconnect, by the
        // poll) are seen just as live ones are, and reported read the same way; otherwise the server
        // keeps counting them unread while the user looks at them. A count that a list fetch brought
        // in the meantime is shown on screen too, so it goes the same way.
        bool seen = false;
        if (reportRead && _kept.viewingChatId == id) {
            const std::optional<Chat> chat = chatById(id);
            seen = (chat && chat->unreadCount != 0) || _bringsIncoming(id, fetched);
        }
        // The list is taken out while it is merged, so that its rows move instead of being copied.
        const bool hadList = _session.messages.byChat.contains(id);
        message_merge::NewestPageMerge result = message_merge::mergeNewestPage(
            _session.messages.byChat.take(id), fetched, _session.messages.olderMessageIds.value(id), _session.messages.hiddenMessageIds.value(id));
        // A change anywhere in the list counts, not only at its end: a message replaced in the middle
        // of the page, or one whose state changed, must reach the screen.
        if (result.changed || hadList)
            _session.messages.byChat.insert(id, std::move(result.merged));
        if (result.changed) {
            _syncChatPreview(id);
            _notify(ChangeSet(ChangeSet::chats) | ChangeSet::messagesOf(id));
        }
        if (seen)
            _readOnScreen(id);
        _persistMessages(id);
    } catch (...) {
        noteFailure(std::current_exception(), "refreshMessages");
        // The list stays as it is; the next fetch or live frame brings it up to date.
    }
}

QCoro::Task<PageResult> ImProvider::loadOlderMessages(QString chatId)
{
    const QString id = chatId;
    if (_session.messages.historyAtStart.contains(id))
        co_return PageResult{};
    // Only the id is kept across the request: a copy of the list held while waiting would share its
    // storage, and putting the page in front would then copy the whole history.
    QString oldestId;
    {
        const QList<Message> before = _session.messages.byChat.value(id);
        // An ordinary lambda, run on the spot; clang-tidy 16 takes its parameter for the coroutine's own.
        const auto oldest = std::find_if(before.cbegin(), before.cend(),
            [](const Message &m) { return message_merge::isServerId(m.id); }); // NOLINT(cppcoreguidelines-avoid-reference-coroutine-parameters)
        if (oldest != before.cend())
            oldestId = oldest->id;
    }
    if (oldestId.isEmpty()) {
        _session.messages.historyAtStart.insert(id);
        _notify(ChangeSet::messagesOf(id));
        co_return PageResult{};
    }
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer = co_await _api.get(messagesPath(id).query("before", oldestId));
        _ensureLive(guard);
        const QJsonArray entries = pageEntries(answer);
        QList<Message> page;
        page.reserve(entries.size());
        for (const QJsonValue &entry : entries) {
            if (!entry.isObject())
                throw JsonKindError(QStringLiteral("message"));
            page.append(_messageFromJson(entry.toObject()));
        }
        // The server's page size decides whether more history exists; messages hidden here still
        // count, or a page holding one of them would end the history early.
        if (entries.size() < kMessagePageSize)
            _session.messages.historyAtStart.insert(id);
        QList<Message> added
            = message_merge::newOlderMessages(_session.messages.byChat.value(id), page, _session.messages.hiddenMessageIds.value(id));
        if (added.isEmpty()) {
            _session.messages.historyAtStart.insert(id);
            _notify(ChangeSet::messagesOf(id));
            co_return PageResult{};
        }
        QSet<QString> &older = _session.messages.olderMessageIds[id];
        for (const Message &m : added)
            older.insert(m.id);
        const int count = static_cast<int>(added.size());
        _session.messages.byChat.insert(id, message_merge::joinByTime(std::move(added), _session.messages.byChat.take(id)));
        _notify(ChangeSet::messagesOf(id));
        _persistMessages(id);
        co_return PageResult{count, std::nullopt};
    } catch (...) {
        co_return PageResult{0, failureOf(std::current_exception(), kOlderFailed, "loadOlderMessages")};
    }
}

void ImProvider::_mergeSentMessage(const QString &chatId, const Message &message)
{
    // Appended in place: a copy of the list taken out and put back would copy the whole history.
    QList<Message> &list = _session.messages.byChat[chatId];
    // The live echo of the same message may have come first.
    const bool present = std::any_of(
        list.cbegin(), list.cend(), [&message](const Message &m) { return m.id == message.id; });
    if (!present)
        list.append(message);
    _updateChatLastMessage(chatId, message);
    _notify(ChangeSet(ChangeSet::chats) | ChangeSet::messagesOf(chatId) | ChangeSet::typingOf(chatId));
    _persistMessages(chatId);
}

QCoro::Task<std::optional<QString>> ImProvider::_postMessage(
    QString chatId, QJsonObject body, QString failure)
{
    const SessionGuard guard = _guard();
    try {
        const QJsonValue answer = co_await _api.post(messagesPath(chatId), body);
        _ensureLive(guard);
        if (!answer.isObject())
            throw JsonKindError(QStringLiteral("data"));
        _mergeSentMessage(chatId, _messageFromJson(answer.toObject()));
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), failure, "_postMessage");
    }
}

QCoro::Task<std::optional<QString>> ImProvider::sendMessage(
    QString chatId, QString text, std::optional<QString> replyToId)
{
    const QString content = text.trimmed();
    if (content.isEmpty())
        co_return std::nullopt;
    QJsonObject body{
        {QStringLiteral("content"), content}, {QStringLiteral("client_msg_id"), freshClientId()}};
    if (replyToId && !replyToId->isEmpty())
        body.insert(QStringLiteral("reply_to_id"), *replyToId);
    co_return co_await _postMessage(chatId, body, kSendFailed);
}

QCoro::Task<std::optional<QString>> ImProvider::sendImage(
    QString chatId, QString localPath, QByteArray bytes, QString fileName)
{
    co_return co_await _sendMedia(chatId, localPath, bytes, fileName, wire::code(MessageType::image),
        ApiPath("upload/image"), std::nullopt);
}

QCoro::Task<std::optional<QString>> ImProvider::sendFile(QString chatId, QString localPath,
    QByteArray bytes, QString fileName, std::optional<qint64> size)
{
    co_return co_await _sendMedia(chatId, localPath, bytes, fileName, wire::code(MessageType::file),
        ApiPath("upload/file"), size);
}

QString ImProvider::_displayFileName(const QString &fileName)
{
    QString name = fileName.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == name.size() - 1)
        return name;
    return name.mid(slash + 1);
}

QCoro::Task<std::optional<QString>> ImProvider::_sendMedia(QString chatId, QString localPath,
    QByteArray bytes, QString fileName, int typeCode, QString uploadPath, std::optional<qint64> size)
{
    if (!canSendMessage(chatId))
        co_return kCannotSend;
    if (localPath.isEmpty() && bytes.isEmpty())
        co_return QStringLiteral("请选择文件");
    const SessionGuard guard = _guard();
    try {
        const QJsonObject stored = co_await _api.upload(uploadPath, localPath, bytes, fileName);
        _ensureLive(guard);
        const QString url = json::textOrIgnored(stored, QLatin1String("url")).value_or(QString());
        if (url.isEmpty())
            co_return kUploadFailed;
        QString name = _displayFileName(fileName);
        if (name.isEmpty())
            name = json::textOrIgnored(stored, QLatin1String("file_name")).value_or(QString());
        const QJsonValue storedSize = stored.value(QLatin1String("file_size"));
        const qint64 messageSize = storedSize.isDouble() ? json::truncate(storedSize.toDouble())
            : size                                       ? *size
                                                         : bytes.size();
        const QJsonObject body{
            {QStringLiteral("type"), typeCode},
            {QStringLiteral("content"), url},
            {QStringLiteral("file_name"), name},
            {QStringLiteral("file_size"), messageSize},
            {QStringLiteral("client_msg_id"), freshClientId()},
        };
        co_return co_await _postMessage(chatId, body, kSendFailed);
    } catch (...) {
        co_return failureOf(std::current_exception(), kSendFailed, "_sendMedia");
    }
}

QCoro::Task<std::optional<QString>> ImProvider::sendEmoji(QString chatId, QString emoji)
{
    const QString content = emoji.trimmed();
    if (content.isEmpty())
        co_return std::nullopt;
    if (!canSendMessage(chatId))
        co_return kCannotSend;
    const QJsonObject body{
        {QStringLiteral("type"), wire::code(MessageType::sticker)},
        {QStringLiteral("content"), content},
        {QStringLiteral("client_msg_id"), freshClientId()},
    };
    co_return co_await _postMessage(chatId, body, kSendFailed);
}

QCoro::Task<std::optional<QString>> ImProvider::sendVoice(
    QString chatId, QString path, int seconds)
{
    if (!canSendMessage(chatId))
        co_return kCannotSend;
    if (seconds < 1)
        co_return QStringLiteral("录音太短");
    if (seconds > 60)
        co_return QStringLiteral("语音不能超过 60 秒");
    if (path.isEmpty())
        co_return QStringLiteral("录音失败");
    const QString id = chatId;
    const SessionGuard guard = _guard();
    try {
        const QJsonObject stored = co_await _api.upload(ApiPath("upload/file"), path);
        _ensureLive(guard);
        const QJsonValue url = stored.value(QLatin1String("url"));
        if (json::isAbsent(url))
            co_return kUploadFailed;
        if (!url.isString())
            co_return kSendFailed;
        if (url.toString().isEmpty())
            co_return kUploadFailed;
        const QJsonObject body{
            {QStringLiteral("type"), wire::code(MessageType::voice)},
            {QStringLiteral("content"), url.toString()},
            {QStringLiteral("file_size"), seconds},
            {QStringLiteral("client_msg_id"), freshClientId()},
        };
        co_return co_await _postMessage(id, body, kSendFailed);
    } catch (...) {
        co_return failureOf(std::current_exception(), kSendFailed, "sendVoice");
    }
}

QCoro::Task<std::optional<QString>> ImProvider::forwardMessage(
    QString targetChatId, Message message)
{
    if (message.type == MessageType::redPacket)
        co_return QStringLiteral("不能转发红包");
    if (targetChatId.isEmpty() || message.content.trimmed().isEmpty())
        co_return QStringLiteral("无法转发");
    if (!canSendMessage(targetChatId))
        co_return kCannotSend;
    QJsonObject body{
        {QStringLiteral("type"), wire::code(message.type)},
        {QStringLiteral("content"), message.content},
        {QStringLiteral("client_msg_id"), freshClientId()},
    };
    if (message.fileName && !message.fileName->isEmpty())
        body.insert(QStringLiteral("file_name"), *message.fileName);
    if (message.fileSize)
        body.insert(QStringLiteral("file_size"), *message.fileSize);
    co_return co_await _postMessage(targetChatId, body, kForwardFailed);
}

QCoro::Task<std::optional<QString>> ImProvider::recallMessage(QString chatId, QString messageId)
{
    const QString id = chatId;
    const QString message = messageId;
    const SessionGuard guard = _guard();
    try {
        co_await _api.post(
            messagesPath(id).id(message).add("recall"), QJsonObject());
        _ensureLive(guard);
        _applyRecall(id, message);
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kRecallFailed, "recallMessage");
    }
}

QCoro::Task<std::optional<QString>> ImProvider::deleteMessages(
    QString chatId, QList<QString> messageIds, QString scope)
{
    const QString id = chatId;
    QList<QString> ids;
    for (const QString &m : messageIds) {
        if (!m.isEmpty())
            ids.append(m);
    }
    if (id.isEmpty() || ids.isEmpty())
        co_return kPickMessages;
    const bool everyone = scope == QLatin1String("everyone");
    const QJsonObject body{
        {QStringLiteral("message_ids"), QJsonArray::fromStringList(ids)},
        {QStringLiteral("scope"), everyone ? QStringLiteral("everyone") : QStringLiteral("self")},
    };
    const SessionGuard guard = _guard();
    if (everyone) {
        // Nothing disappears here until the server has removed it for everyone.
        try {
            // Formed inside: an id that cannot be a path segment fails the operation with its text.
            co_await _api.post(messagesPath(id).add("delete"), body);
            _ensureLive(guard);
            deleteMessagesLocally(id, ids);
            co_return std::nullopt;
        } catch (...) {
            co_return failureOf(std::current_exception(), kDeleteFailed, "deleteMessages");
        }
    }
    // Deleting for oneself takes effect on this computer at once, whatever the server answers.
    deleteMessagesLocally(id, ids);
    try {
        _ensureLive(guard);
        co_await _api.post(messagesPath(id).add("delete"), body);
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kDeleteSyncFailed, "deleteMessages");
    }
}

void ImProvider::deleteMessagesLocally(const QString &chatId, const QList<QString> &messageIds)
{
    const QString id = chatId;
    QSet<QString> ids;
    for (const QString &m : messageIds) {
        if (!m.isEmpty())
            ids.insert(m);
    }
    if (id.isEmpty() || ids.isEmpty())
        return;
    QSet<QString> &hidden = _session.messages.hiddenMessageIds[id];
    hidden.unite(ids);
    const auto list = _session.messages.byChat.find(id);
    const bool held = list != _session.messages.byChat.end();
    if (held)
        list->removeIf([&ids](const Message &m) { return ids.contains(m.id); });
    // A banner must not keep showing a message that is gone from this computer.
    for (const QString &m : std::as_const(ids))
        dismissIncomingNotice(m);
    // The preview is worked out only from messages held here; without the history in memory the
    // conversation keeps its preview, its time and so its place in the list.
    if (held)
        _syncChatPreview(id);
    _notify(ChangeSet(ChangeSet::chats) | ChangeSet::messagesOf(id));
    if (!_session.signedInUser || _session.signedInUser->id.isEmpty())
        return;
    const QSet<QString> &all = _session.messages.hiddenMessageIds[id];
    try {
        ChatHistoryStore::saveHidden(_session.signedInUser->id, id, QList<QString>(all.cbegin(), all.cend()));
    } catch (...) {
        noteFailure(std::current_exception(), "deleteMessagesLocally");
        // Memory already hides them; the store catches up with the next deletion in this conversation.
    }
    _persistMessages(id);
}

void ImProvider::loadHiddenMessages()
{
    if (!_session.signedInUser || _session.signedInUser->id.isEmpty())
        return;
    _session.messages.hiddenMessageIds = ChatHistoryStore::readAllHidden(_session.signedInUser->id);
    _notify(ChangeSet::allMessages());
}

QCoro::Task<void> ImProvider::markRead(QString chatId)
{
    const QString id = chatId;
    try {
        co_await _api.post(
            ApiPath("conversations").id(id).add("read"), QJsonObject());
    } catch (...) {
        noteFailure(std::current_exception(), "markRead");
        // The next fetch of the list shows the server's own count.
    }
}

bool ImProvider::isMutedInGroup(const QString &chatId) const
{
    const auto profile = _session.groups.profiles.constFind(chatId);
    if (profile == _session.groups.profiles.cend())
        return false;
    const QString me = currentUser().id;
    if (profile->isOwner(me))
        return false;
    if (const auto member = profile->memberOf(me); member && member->isMuted)
        return true;
    return profile->muteAll && !profile->isAdmin(me);
}

bool ImProvider::canSendMessage(const QString &chatId) const
{
    const qsizetype index = chatIndex(_session.chats.list, chatId);
    if (index < 0 || _session.chats.list[index].type != ChatType::group)
        return true;
    return !isMutedInGroup(chatId);
}

void ImProvider::_updateChatLastMessage(const QString &chatId, const Message &message)
{
    const qsizetype index = chatIndex(_session.chats.list, chatId);
    if (index < 0)
        return;
    _session.chats.list[index] = _session.chats.list[index].copyWith({.lastMessage = message, .isTyping = false});
    _session.chats.typingUsers.remove(chatId);
}

void ImProvider::_persistMessages(const QString &chatId)
{
    if (!_session.signedInUser || _session.signedInUser->id.isEmpty()
        || !_session.messages.byChat.contains(chatId))
        return;
    _cacheWrites.oweHistory(_session.signedInUser->id, chatId);
    _writeMessageCacheSoon();
}

void ImProvider::_persistUpsert(const Message &message)
{
    if (!_session.signedInUser || _session.signedInUser->id.isEmpty() || message.conversationId.isEmpty())
        return;
    _cacheWrites.oweMessage(_session.signedInUser->id, message.conversationId, message);
    _writeMessageCacheSoon();
}

void ImProvider::_forgetMessages(const QString &chatId)
{
    if (!_session.signedInUser || _session.signedInUser->id.isEmpty())
        return;
    const QString user = _session.signedInUser->id;
    // A write still owed would put the history back after the removal.
    _cacheWrites.forget(user, chatId);
    try {
        ChatHistoryStore::remove(user, chatId);
    } catch (...) {
        noteFailure(std::current_exception(), "_forgetMessages");
    }
}

void ImProvider::_writeMessageCacheSoon()
{
    if (_cacheWriteQueued)
        return;
    _cacheWriteQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _cacheWriteQueued = false;
            _writeMessageCache();
        },
        Qt::QueuedConnection);
}

void ImProvider::_writeMessageCache()
{
    // The histories in memory are the signed-in user's. A write owed to anyone else (signed out since)
    // still carries its own messages, but never reads a history that is not theirs.
    const QString holder = _session.signedInUser ? _session.signedInUser->id : QString();
    for (const MessageCacheWrites::Owed &owed : _cacheWrites.take()) {
        try {
            const auto held = owed.history && owed.user == holder ? _session.messages.byChat.constFind(owed.chat)
                                                                  : _session.messages.byChat.cend();
            if (held == _session.messages.byChat.cend()) {
                ChatHistoryStore::upsert(owed.user, owed.chat, owed.messages);
            } else if (owed.messages.isEmpty()) {
                ChatHistoryStore::save(owed.user, owed.chat, *held);
            } else {
                QList<Message> kept = ChatHistoryStore::_newest(*held);
                for (const Message &incoming : owed.messages) {
                    kept.removeIf([&incoming](const Message &m) { return m.id == incoming.id; });
                    kept.append(incoming);
                }
                ChatHistoryStore::save(owed.user, owed.chat, kept);
            }
        } catch (...) {
            noteFailure(std::current_exception(), "_writeMessageCache");
            // Memory is untouched; the next change of the conversation writes its cache again.
        }
    }
}
