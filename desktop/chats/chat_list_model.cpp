#include "chat_list_model.h"

#include "mobile/widgets/chat_format.h"

#include <algorithm>
#include <vector>

namespace {

// Marks the members of one longest strictly increasing subsequence of `seq`, in O(n log n).
std::vector<char> longestIncreasing(const QList<int> &seq)
{
    const std::size_t n = std::size_t(seq.size());
    std::vector<std::size_t> tails; // tails[k]: index in seq of the smallest tail of a run of length k + 1
    std::vector<std::ptrdiff_t> previous(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), seq[i],
            [&seq](std::size_t t, int value) { return seq[qsizetype(t)] < value; });
        if (at != tails.begin())
            previous[i] = std::ptrdiff_t(*(at - 1));
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<char> member(n, 0);
    for (std::ptrdiff_t i = tails.empty() ? -1 : std::ptrdiff_t(tails.back()); i >= 0;
         i = previous[std::size_t(i)])
        member[std::size_t(i)] = 1;
    return member;
}

QList<int> changedRoles(const ChatListModel::Row &a, const ChatListModel::Row &b)
{
    using M = ChatListModel;
    QList<int> roles;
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
    : QAbstractListModel(parent)
{
}

void ChatListModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    if (_provider)
        disconnect(_provider, nullptr, this, nullptr);
    _provider = provider;
    if (_provider)
        connect(_provider, &ImProvider::changed, this, &ChatListModel::sync);
    emit providerChanged();
    sync();
}

int ChatListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant ChatListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &r = _rows.at(index.row());
    switch (role) {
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
    return _index.value(chatId, -1);
}

QString ChatListModel::chatIdAt(int row) const
{
    return row >= 0 && row < _rows.size() ? _rows.at(row).chatId : QString();
}

ChatListModel::Row ChatListModel::_rowFor(const Chat &chat) const
{
    Row r;
    r.chatId = chat.id;
    r.title = _provider->chatDisplayTitle(chat);
    r.initials = _provider->chatInitials(chat);
    r.avatarColor = chat.avatarColor;
    r.isGroup = chat.type == ChatType::group;
    if (const auto presence = _provider->chatPresence(chat)) {
        r.online = presence->online;
        r.presenceOnline = presence->online;
        r.presenceText = presence->text;
    }
    r.pinned = chat.isPinned;
    r.muted = chat.isMuted;
    r.timeText = chatformat::rowTime(
        chat.lastMessage ? std::optional<QDateTime>(chat.lastMessage->createdAt) : std::nullopt);
    r.typing = chat.isTyping;
    r.typingText = _provider->typingLabel(chat);
    r.draft = _provider->draftFor(chat.id);
    r.previewText = chatformat::previewText(chat.lastMessage);
    r.unreadCount = chat.unreadCount;
    return r;
}

void ChatListModel::_reindex(int from, int to)
{
    for (int i = std::max(0, from); i <= to && i < _rows.size(); ++i)
        _index[_rows.at(i).chatId] = i;
}

void ChatListModel::sync()
{
    QList<Row> next;
    QHash<QString, int> nextIndex;
    if (_provider) {
        const QList<Chat> chats = _provider->activeChats();
        next.reserve(chats.size());
        nextIndex.reserve(chats.size());
        for (const Chat &chat : chats) {
            // Keyed by id: a conversation listed twice is shown once, where it first appears.
            if (nextIndex.contains(chat.id))
                continue;
            nextIndex.insert(chat.id, int(next.size()));
            next.append(_rowFor(chat));
        }
    }
    const int before = int(_rows.size());

    // 1. Removes, back to front, one signal per contiguous run.
    bool removed = false;
    for (int i = int(_rows.size()) - 1; i >= 0; --i) {
        if (nextIndex.contains(_rows.at(i).chatId))
            continue;
        const int last = i;
        while (i > 0 && !nextIndex.contains(_rows.at(i - 1).chatId))
            --i;
        beginRemoveRows({}, i, last);
        for (int k = i; k <= last; ++k)
            _index.remove(_rows.at(k).chatId);
        _rows.remove(i, last - i + 1);
        endRemoveRows();
        removed = true;
    }
    if (removed)
        _reindex(0, int(_rows.size()) - 1);

    // 2. Moves. The rows that keep their relative order form the longest increasing run of their
    // current positions taken in the new order; only the others move, each to just after the row that
    // precedes it in the new order. A conversation jumping to the top is one move, not a shuffle.
    QList<QString> kept;
    QList<int> positions;
    kept.reserve(_rows.size());
    positions.reserve(_rows.size());
    for (const Row &r : std::as_const(next)) {
        const auto at = _index.constFind(r.chatId);
        if (at != _index.cend()) {
            kept.append(r.chatId);
            positions.append(*at);
        }
    }
    const std::vector<char> stays = longestIncreasing(positions);
    for (qsizetype k = 0; k < kept.size(); ++k) {
        if (stays[std::size_t(k)])
            continue;
        const int from = _index.value(kept.at(k));
        const int target = k == 0 ? 0 : _index.value(kept.at(k - 1)) + 1;
        if (from == target || from + 1 == target)
            continue;
        beginMoveRows({}, from, from, {}, target);
        const int to = from < target ? target - 1 : target;
        _rows.move(from, to);
        endMoveRows();
        _reindex(std::min(from, to), std::max(from, to));
    }

    // 3. Inserts: the rows now stand in the new order, so every run of new conversations goes in
    // where the new order puts it.
    for (int i = 0; i < next.size();) {
        if (i < _rows.size() && _rows.at(i).chatId == next.at(i).chatId) {
            ++i;
            continue;
        }
        int end = i;
        while (end < next.size() && !_index.contains(next.at(end).chatId))
            ++end;
        if (end == i) {
            // Cannot happen once the moves are done; keeps a broken invariant from looping forever.
            ++i;
            continue;
        }
        beginInsertRows({}, i, end - 1);
        for (int k = i; k < end; ++k) {
            _rows.insert(k, next.at(k));
            _index.insert(next.at(k).chatId, k);
        }
        endInsertRows();
        _reindex(end, int(_rows.size()) - 1);
        i = end;
    }

    // 4. Changed values, one signal per contiguous run of changed rows with the roles that changed.
    for (int i = 0; i < _rows.size();) {
        QList<int> roles = changedRoles(_rows.at(i), next.at(i));
        if (roles.isEmpty()) {
            ++i;
            continue;
        }
        const int first = i;
        _rows[i] = next.at(i);
        ++i;
        for (; i < _rows.size(); ++i) {
            const QList<int> more = changedRoles(_rows.at(i), next.at(i));
            if (more.isEmpty())
                break;
            for (int role : more) {
                if (!roles.contains(role))
                    roles.append(role);
            }
            _rows[i] = next.at(i);
        }
        emit dataChanged(index(first), index(i - 1), roles);
    }

    if (_rows.size() != before)
        emit countChanged();
}
