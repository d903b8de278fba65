/*
 * Keeps the desktop conversation list in step with the provider. A relevant change notification
 * leads to sync(), which builds a full set of formatted rows from the active chats and passes it
 * to the keyed base model. The base works with the row key and with changedRoles(), which names
 * the roles that differ between two versions of a row. roleData() then only hands out stored
 * values, so nothing is fetched or formatted while a delegate reads a row.
 */
#include "chat_list_model.h"

#include "mobile/widgets/chat_format.h"

#include <QColor>
#include <QSet>

namespace {

// Compares two versions of a row field by field and collects the roles whose values differ: an
// unread count going from 2 to 3 alone gives just UnreadCountRole. The chat id has no line because
// it is the row's key. A field added to the row needs its own comparison here to be reported.
QList<int> fieldRoles(const ChatListModel::Row &a, const ChatListModel::Row &b)
{
    using M = ChatListModel;
    QList<int> roles;
    // Equal rows are the quick way out and give an empty list.
    if (a == b)
        return roles;
    if (a.title != b.title)
        roles << M::TitleRole;
    if (a.initials != b.initials)
        roles << M::InitialsRole;
    if (a.avatarColor != b.avatarColor)
        roles << M::AvatarColorRole;
    if (a.isGroup != b.isGroup)
        roles << M::IsGroupRole;
    if (a.online != b.online)
        roles << M::OnlineRole;
    if (a.presenceText != b.presenceText)
        roles << M::PresenceTextRole;
    if (a.presenceOnline != b.presenceOnline)
        roles << M::PresenceOnlineRole;
    if (a.pinned != b.pinned)
        roles << M::PinnedRole;
    if (a.muted != b.muted)
        roles << M::MutedRole;
    if (a.timeText != b.timeText)
        roles << M::TimeTextRole;
    if (a.typing != b.typing)
        roles << M::TypingRole;
    if (a.typingText != b.typingText)
        roles << M::TypingTextRole;
    if (a.draft != b.draft)
        roles << M::DraftRole;
    if (a.previewText != b.previewText)
        roles << M::PreviewTextRole;
    if (a.unreadCount != b.unreadCount)
        roles << M::UnreadCountRole;
    return roles;
}

} // namespace

ChatListModel::ChatListModel(QObject *parent)
    : KeyedRowModel(parent)
{
}

QList<int> ChatListModel::changedRoles(const Row &shown, const Row &next) const
{
    return fieldRoles(shown, next);
}

void ChatListModel::setProvider(ImProvider *provider)
{
    // Setting the same provider again must stop here, or the connection below would be made twice
    // and each change would run sync() twice.
    if (_provider == provider)
        return;
    // Drops the connections from the old provider to this model, so its later changes no longer
    // trigger a sync.
    if (_provider)
        disconnect(_provider, nullptr, this, nullptr);
    _provider = provider;
    // Passing this as the context object ends the connection when the model is destroyed, so the
    // lambda never runs on a dead model.
    if (_provider)
        connect(_provider, &ImProvider::changedParts, this, [this](const ChangeSet &what) {
            // A row shows the conversation, its typing line, its peer's name and presence, its draft
            // and (through the notification switch) its unread badge.
            if (what.hasAny({ChangeSet::chats, ChangeSet::typing, ChangeSet::users, ChangeSet::presence,
                    ChangeSet::groups, ChangeSet::settings, ChangeSet::session}))
                sync();
        });
    emit providerChanged();
    // Fills the list at once instead of waiting for the first change; with a null provider it
    // empties the list.
    sync();
}

QVariant ChatListModel::roleData(const Row &r, int role) const
{
    switch (role) {
    // The standard display role gives the title too, so views that know no custom roles still show
    // something useful.
    case Qt::DisplayRole:
    case TitleRole:
        return r.title;
    case ChatIdRole:
        return r.chatId;
    case InitialsRole:
        return r.initials;
    case AvatarColorRole:
        return QColor::fromRgba(r.avatarColor);
    case IsGroupRole:
        return r.isGroup;
    case OnlineRole:
        return r.online;
    case PresenceTextRole:
        return r.presenceText;
    case PresenceOnlineRole:
        return r.presenceOnline;
    case PinnedRole:
        return r.pinned;
    case MutedRole:
        return r.muted;
    case TimeTextRole:
        return r.timeText;
    case TypingRole:
        return r.typing;
    case TypingTextRole:
        return r.typingText;
    case DraftRole:
        return r.draft;
    case PreviewTextRole:
        return r.previewText;
    case UnreadCountRole:
        return r.unreadCount;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatListModel::roleNames() const
{
    return {
        {ChatIdRole, "chatId"},
        {TitleRole, "title"},
        {InitialsRole, "initials"},
        {AvatarColorRole, "avatarColor"},
        {IsGroupRole, "isGroup"},
        {OnlineRole, "online"},
        {PresenceTextRole, "presenceText"},
        {PresenceOnlineRole, "presenceOnline"},
        {PinnedRole, "pinned"},
        {MutedRole, "muted"},
        {TimeTextRole, "timeText"},
        {TypingRole, "typing"},
        {TypingTextRole, "typingText"},
        {DraftRole, "draft"},
        {PreviewTextRole, "previewText"},
        {UnreadCountRole, "unreadCount"},
    };
}

int ChatListModel::indexOf(const QString &chatId) const
{
    return indexOfKey(chatId);
}

QString ChatListModel::chatIdAt(int row) const
{
    // rowAt() gives a null pointer for a row outside the list, which becomes an empty id.
    const Row *r = rowAt(row);
    return r ? r->chatId : QString();
}

// Relies on _provider being set, which sync() checks before calling it.
ChatListModel::Row ChatListModel::_rowFor(const Chat &chat) const
{
    Row r;
    r.chatId = chat.id;
    r.title = _provider->chatDisplayTitle(chat);
    r.initials = _provider->chatInitials(chat);
    r.avatarColor = chat.avatarColor;
    r.isGroup = chat.type == ChatType::group;
    // A chat without presence information keeps the row's defaults: not online and an empty
    // presence text. Both online flags come from the same value.
    if (const auto presence = _provider->chatPresence(chat)) {
        r.online = presence->online;
        r.presenceOnline = presence->online;
        r.presenceText = presence->text;
    }
    r.pinned = chat.isPinned;
    r.muted = chat.isMuted;
    // A conversation without a last message passes no time at all, leaving it to the formatter to
    // decide what such a row shows.
    r.timeText = chatformat::rowTime(
        chat.lastMessage ? std::optional<QDateTime>(chat.lastMessage->createdAt) : std::nullopt);
    r.typing = chat.isTyping;
    r.typingText = _provider->typingLabel(chat);
    r.draft = _provider->draftFor(chat.id);
    r.previewText = chatformat::previewText(chat.lastMessage);
    r.unreadCount = chat.unreadCount;
    return r;
}

// Rebuilds the whole list in the provider's order and lets the base model work out the
// differences, so it can be called at any time and as often as needed.
void ChatListModel::sync()
{
    QList<Row> next;
    if (_provider) {
        const QList<Chat> chats = _provider->activeChats();
        next.reserve(chats.size());
        QSet<QString> seen;
        seen.reserve(chats.size());
        for (const Chat &chat : chats) {
            // A conversation listed twice is shown once, where it first appears.
            if (seen.contains(chat.id))
                continue;
            // Row keys have to be unique for lookup by id to be unambiguous: chats A, B, A give
            // the rows A, B.
            seen.insert(chat.id);
            next.append(_rowFor(chat));
        }
    }
    // Reordering or editing rows leaves the count alone, so the signal is sent only when the
    // number of rows really differs.
    const int before = count();
    setRows(next);
    if (count() != before)
        emit countChanged();
}
