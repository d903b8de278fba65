#include "message_list_model.h"

#include "mobile/models/bounded_text.h"
#include "mobile/widgets/chat_format.h"

#include <QColor>
#include <QSet>
#include <algorithm>

MessageListModel::MessageListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size()) + (_typingRow ? 1 : 0);
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {
        {MessageIdRole, "messageId"},
        {TypeRole, "type"},
        {ContentRole, "content"},
        {OutgoingRole, "outgoing"},
        {CreatedAtRole, "createdAt"},
        {FileNameRole, "fileName"},
        {FileSizeRole, "fileSize"},
        {ReplyLabelRole, "replyLabel"},
        {ReadLabelRole, "readLabel"},
        {RedPacketLabelRole, "redPacketLabel"},
        {RedPacketFadedRole, "redPacketFaded"},
        {SenderIdRole, "senderId"},
        {SenderNameRole, "senderName"},
        {ShowSenderRole, "showSender"},
        {SenderAreaRole, "senderArea"},
        {AvatarInitialsRole, "avatarInitials"},
        {AvatarColorRole, "avatarColor"},
        {AvatarRole, "avatar"},
        {DateSeparatorRole, "dateSeparator"},
        {IsTypingRowRole, "isTypingRow"},
    };
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    if (index.row() == int(_rows.size())) {
        switch (role) {
        case IsTypingRowRole:
            return true;
        case MessageIdRole:
            return QString();
        case DateSeparatorRole:
        case OutgoingRole:
        case ShowSenderRole:
            return false;
        case SenderAreaRole:
            return int(noSenderArea);
        default:
            return {};
        }
    }
    const Row &row = _rows[size_t(index.row())];
    const Message &m = row.message;
    switch (role) {
    case MessageIdRole:
        return m.id;
    case TypeRole:
        return int(m.type);
    case ContentRole:
        // Texts are shown; other contents are addresses and paths that must stay whole.
        return m.type == MessageType::text || m.type == MessageType::sticker ? boundedText(m.content)
                                                                              : m.content;
    case OutgoingRole:
        return m.isOutgoing();
    case CreatedAtRole:
        return m.createdAt;
    case FileNameRole:
        return boundedText(m.fileName.value_or(QString()));
    case FileSizeRole:
        return m.fileSize ? double(*m.fileSize) : -1.0;
    case ReplyLabelRole:
        return m.reply ? m.reply->label() : QString();
    case ReadLabelRole:
        return m.isOutgoing() ? m.groupReadLabel().value_or(QString()) : QString();
    case RedPacketLabelRole:
        return chatformat::redPacketCard(m.redPacket).label;
    case RedPacketFadedRole:
        return chatformat::redPacketCard(m.redPacket).faded;
    case SenderIdRole:
        return m.senderId;
    case SenderNameRole:
        return row.sender.known ? row.sender.name : QString();
    case ShowSenderRole:
        return _group && !m.isOutgoing();
    case SenderAreaRole:
        if (m.isOutgoing())
            return int(noSenderArea);
        return int(row.sender.known ? avatarArea : emptyArea);
    case AvatarInitialsRole:
        return row.sender.initials;
    case AvatarColorRole:
        return QColor::fromRgba(row.sender.avatarColor);
    case AvatarRole:
        return row.sender.avatar;
    case DateSeparatorRole:
        // Worked out only for the rows a view asks for, so opening a long history costs no time
        // conversions for rows that are never shown.
        return chatformat::needsDateSeparator(row.prevId.isEmpty() && !row.prevTime.isValid()
                ? std::nullopt
                : std::optional<QDateTime>(row.prevTime),
            m.createdAt);
    case IsTypingRowRole:
        return false;
    default:
        return {};
    }
}

int MessageListModel::indexOfId(const QString &messageId) const
{
    // Searched from the end: the rows asked for are nearly always the newest.
    for (qsizetype i = qsizetype(_rows.size()) - 1; i >= 0; --i) {
        if (_rows[size_t(i)].message.id == messageId)
            return int(i);
    }
    return -1;
}

QString MessageListModel::idAt(int row) const
{
    return row >= 0 && row < int(_rows.size()) ? _rows[size_t(row)].message.id : QString();
}

const Message *MessageListModel::messageAt(int row) const
{
    return row >= 0 && row < int(_rows.size()) ? &_rows[size_t(row)].message : nullptr;
}

const Message *MessageListModel::messageById(const QString &id) const
{
    return messageAt(indexOfId(id));
}

void MessageListModel::setGroup(bool group)
{
    if (group == _group)
        return;
    _group = group;
    if (!_rows.empty())
        emit dataChanged(index(0), index(int(_rows.size()) - 1), {ShowSenderRole});
}

MessageSender MessageListModel::_senderFor(const QString &senderId, const SenderLookup &lookup)
{
    const auto hit = _senderCache.constFind(senderId);
    if (hit != _senderCache.constEnd())
        return *hit;
    const MessageSender sender = lookup ? lookup(senderId) : MessageSender{};
    _senderCache.insert(senderId, sender);
    return sender;
}

MessageListModel::Row MessageListModel::_makeRow(
    const Message &m, const Message *previous, const SenderLookup &lookup)
{
    Row row;
    row.message = m;
    row.prevId = previous ? previous->id : QString();
    row.prevTime = previous ? previous->createdAt : QDateTime();
    row.sender = _senderFor(m.senderId, lookup);
    return row;
}

bool MessageListModel::_redecorate(
    Row &row, const Message &m, const Message *previous, const SenderLookup &lookup)
{
    bool changed = false;
    const QString prevId = previous ? previous->id : QString();
    const QDateTime prevTime = previous ? previous->createdAt : QDateTime();
    const bool timeLineInputs
        = row.prevId != prevId || row.prevTime != prevTime || row.message.createdAt != m.createdAt;
    if (!(row.message == m)) {
        row.message = m;
        changed = true;
    }
    if (timeLineInputs) {
        // The time line of this row depends on the message above it.
        row.prevId = prevId;
        row.prevTime = prevTime;
        changed = true;
    }
    if (changed || (!_changedSenders.isEmpty() && _changedSenders.contains(m.senderId))) {
        const MessageSender sender = _senderFor(m.senderId, lookup);
        if (!(sender == row.sender)) {
            row.sender = sender;
            changed = true;
        }
    }
    return changed;
}

void MessageListModel::sync(const QList<Message> &messages, bool typingRow, const SenderLookup &lookup)
{
    _changedSenders.clear();
    for (auto it = _senderCache.begin(); it != _senderCache.end(); ++it) {
        const MessageSender now = lookup ? lookup(it.key()) : MessageSender{};
        if (!(now == it.value())) {
            it.value() = now;
            _changedSenders.insert(it.key());
        }
    }
    const int oldCount = rowCount();
    const qsizetype n = messages.size();

    // The unchanged ends are found by id alone; only the part between them is diffed by key.
    qsizetype prefix = 0;
    const qsizetype shorter = std::min<qsizetype>(n, qsizetype(_rows.size()));
    while (prefix < shorter && _rows[size_t(prefix)].message.id == messages[prefix].id)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
        && _rows[_rows.size() - 1 - size_t(suffix)].message.id == messages[n - 1 - suffix].id)
        ++suffix;

    const qsizetype oldMidEnd = qsizetype(_rows.size()) - suffix;
    const qsizetype newMidEnd = n - suffix;
    if (prefix < oldMidEnd || prefix < newMidEnd) {
        QSet<QString> wanted;
        wanted.reserve(newMidEnd - prefix);
        for (qsizetype i = prefix; i < newMidEnd; ++i)
            wanted.insert(messages[i].id);

        // Removals first, as contiguous ranges from the bottom so earlier indices stay valid.
        qsizetype i = oldMidEnd - 1;
        while (i >= prefix) {
            if (wanted.contains(_rows[size_t(i)].message.id)) {
                --i;
                continue;
            }
            qsizetype first = i;
            while (first - 1 >= prefix && !wanted.contains(_rows[size_t(first - 1)].message.id))
                --first;
            beginRemoveRows({}, int(first), int(i));
            _rows.erase(_rows.begin() + first, _rows.begin() + i + 1);
            endRemoveRows();
            i = first - 1;
        }

        // Then the middle is walked in the new order: a row already shown further down moves up, a
        // missing one is inserted (runs of them at once).
        qsizetype midEnd = qsizetype(_rows.size()) - suffix;
        qsizetype pos = prefix;
        while (pos < newMidEnd) {
            const QString &id = messages[pos].id;
            if (pos < midEnd && _rows[size_t(pos)].message.id == id) {
                ++pos;
                continue;
            }
            qsizetype found = -1;
            for (qsizetype j = pos + 1; j < midEnd; ++j) {
                if (_rows[size_t(j)].message.id == id) {
                    found = j;
                    break;
                }
            }
            if (found >= 0) {
                beginMoveRows({}, int(found), int(found), {}, int(pos));
                Row moved = std::move(_rows[size_t(found)]);
                _rows.erase(_rows.begin() + found);
                _rows.insert(_rows.begin() + pos, std::move(moved));
                endMoveRows();
                ++pos;
                continue;
            }
            qsizetype runEnd = pos + 1;
            while (runEnd < newMidEnd) {
                const QString &next = messages[runEnd].id;
                bool shown = false;
                for (qsizetype j = pos; j < midEnd; ++j) {
                    if (_rows[size_t(j)].message.id == next) {
                        shown = true;
                        break;
                    }
                }
                if (shown)
                    break;
                ++runEnd;
            }
            std::vector<Row> fresh;
            fresh.reserve(size_t(runEnd - pos));
            for (qsizetype k = pos; k < runEnd; ++k)
                fresh.push_back(_makeRow(messages[k], k > 0 ? &messages[k - 1] : nullptr, lookup));
            beginInsertRows({}, int(pos), int(runEnd - 1));
            _rows.insert(_rows.begin() + pos, std::make_move_iterator(fresh.begin()),
                std::make_move_iterator(fresh.end()));
            endInsertRows();
            midEnd += runEnd - pos;
            pos = runEnd;
        }
    }

    // The rows now stand in the new order; what they show is brought up to date, with one
    // dataChanged per contiguous run of changed rows.
    qsizetype runStart = -1;
    for (qsizetype i = 0; i <= n; ++i) {
        bool changed = false;
        if (i < n)
            changed = _redecorate(_rows[size_t(i)], messages[i], i > 0 ? &messages[i - 1] : nullptr, lookup);
        if (changed && runStart < 0)
            runStart = i;
        if (!changed && runStart >= 0) {
            emit dataChanged(index(int(runStart)), index(int(i - 1)));
            runStart = -1;
        }
    }

    if (typingRow != _typingRow) {
        const int at = int(_rows.size());
        if (typingRow) {
            beginInsertRows({}, at, at);
            _typingRow = true;
            endInsertRows();
        } else {
            beginRemoveRows({}, at, at);
            _typingRow = false;
            endRemoveRows();
        }
    }
    if (rowCount() != oldCount)
        emit countChanged();
}
