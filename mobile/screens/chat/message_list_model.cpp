/*
 * Keeps one row for each message of a conversation and answers a view's role queries from those
 * rows. sync first refreshes the cached sender answers, then hands the base class two callbacks,
 * one that makes a row and one that updates a row in place, and last sets the typing row. A row
 * carries a copy of its message, the id and time of the message above and the sender, so roleData
 * needs no look at neighbouring rows. The sender refresh has to come first, because _redecorate
 * reads the set of changed senders that it leaves behind.
 */
#include "message_list_model.h"

#include "mobile/models/bounded_text.h"
#include "mobile/widgets/chat_format.h"

#include <QColor>
#include <QSet>

namespace {

QString replyLabel(const Message &m)
{
    return m.reply ? m.reply->label() : QString();
}

QString readLabel(const Message &m)
{
    return m.isOutgoing() ? m.groupReadLabel().value_or(QString()) : QString();
}

} // namespace

MessageListModel::MessageListModel(QObject *parent)
    : KeyedRowModel(parent)
{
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

// The row number is ignored because sync sets at most one trailing row. Roles without a case give
// an invalid QVariant, which QML sees as undefined, so a delegate has to test isTypingRow before
// it uses them.
QVariant MessageListModel::trailingData(int, int role) const
{
    // The typing row.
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

QVariant MessageListModel::roleData(const Row &row, int role) const
{
    const Message &m = row.message;
    switch (role) {
    case MessageIdRole:
        return m.id;
    case TypeRole:
        return int(m.type);
    case ContentRole:
        // Texts are shown (a red packet's content is its greeting); other contents are addresses and
        // paths that must stay whole.
        return m.type == MessageType::text || m.type == MessageType::sticker || m.type == MessageType::redPacket
            ? boundedText(m.content)
            : m.content;
    case OutgoingRole:
        return m.isOutgoing();
    case CreatedAtRole:
        return m.createdAt;
    case FileNameRole:
        return boundedText(m.fileName.value_or(QString()));
    case FileSizeRole:
        // The test is for presence and not for the value, so a file of 0 bytes reports 0 and stays
        // distinct from an absent size. QML numbers are doubles, which hold whole numbers exactly
        // up to 2^53.
        return m.fileSize ? double(*m.fileSize) : -1.0;
    case ReplyLabelRole:
        return replyLabel(m);
    case ReadLabelRole:
        return readLabel(m);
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
        // An incoming message from an unknown sender gets emptyArea and not noSenderArea, so a
        // view can tell it from an outgoing one. Once the directory knows the sender, the next
        // sync turns the role into avatarArea.
        return int(row.sender.known ? avatarArea : emptyArea);
    case AvatarInitialsRole:
        return row.sender.initials;
    case AvatarColorRole:
        return QColor::fromRgba(row.sender.avatarColor);
    case AvatarRole:
        return row.sender.avatar;
    // An empty prevId together with an invalid prevTime is how _makeRow and _redecorate record
    // that no message is above, and it is turned back into nullopt here. If only one of the two is
    // blank, the row still counts as having a message above.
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
    return indexOfKey(messageId);
}

QString MessageListModel::idAt(int row) const
{
    const Row *r = rowAt(row);
    return r ? r->message.id : QString();
}

// The pointer leads into the row itself, so it is good only until the rows change; copy the
// message to keep it across a sync or a co_await.
const Message *MessageListModel::messageAt(int row) const
{
    const Row *r = rowAt(row);
    return r ? &r->message : nullptr;
}

const Message *MessageListModel::messageById(const QString &id) const
{
    // An id that is not shown becomes row -1, and messageAt then answers null, so callers have to
    // test the result.
    return messageAt(indexOfId(id));
}

void MessageListModel::setGroup(bool group)
{
    if (group == _group)
        return;
    _group = group;
    // ShowSenderRole is the one role that reads _group, and the typing row answers it with false
    // either way, so only the keyed rows are reported. Without keyed rows the last index would be
    // -1, which is no valid range.
    if (keyedRowCount() > 0)
        emit dataChanged(index(0), index(keyedRowCount() - 1), {ShowSenderRole});
}

// A hit is current during a sync, because sync has refreshed the cached answers before any row is
// made. Unknown senders are cached as well, so a long run of their messages costs one lookup.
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

// Brings a kept row up to date and returns the roles to report. The two early returns leave the
// row untouched: the first when no input changed, the second when the sender was asked again but
// the answer is equal.
QList<int> MessageListModel::_redecorate(
    Row &row, const Message &m, const Message *previous, const SenderLookup &lookup)
{
    // Named empty values make both branches of the conditionals below lvalues, so the references
    // bind without copying. A temporary in one branch would force a copy for every row.
    static const QString noId;
    static const QDateTime noTime;
    const QString &prevId = previous ? previous->id : noId;
    const QDateTime &prevTime = previous ? previous->createdAt : noTime;
    const bool messageChanged = !(row.message == m);
    // The time line of this row depends on the message above it.
    const bool timeLine = row.prevId != prevId || row.prevTime != prevTime
        || (messageChanged && row.message.createdAt != m.createdAt);
    // A changed message may carry another senderId, so its sender is fetched again even when no
    // sender answer changed.
    const bool senderMayChange
        = messageChanged || (!_changedSenders.isEmpty() && _changedSenders.contains(m.senderId));
    if (!messageChanged && !timeLine && !senderMayChange)
        return {};
    MessageSender sender = senderMayChange ? _senderFor(m.senderId, lookup) : row.sender;
    if (!messageChanged && !timeLine && sender == row.sender)
        return {};

    // The copy has to be taken before the assignments, since the loop below compares what each
    // role showed with what it shows now.
    const Row before = row;
    row.message = m;
    row.prevId = prevId;
    row.prevTime = prevTime;
    row.sender = std::move(sender);
    // Rows change one at a time and rarely, so what each role shows is compared whole.
    QList<int> roles;
    // The loop relies on the order of the Role enum: it covers MessageIdRole to AvatarRole. A role
    // added after AvatarRole is not compared here and would need its own check, as the time line
    // has.
    for (int role = MessageIdRole; role <= AvatarRole; ++role) {
        if (roleData(before, role) != roleData(row, role))
            roles.append(role);
    }
    // Reported whenever its inputs changed, without working out the separator. With rows a, b, c
    // and b removed, c keeps its message but its prevId goes from b to a, so c reports this role
    // alone.
    if (timeLine)
        roles.append(DateSeparatorRole);
    return roles;
}

void MessageListModel::sync(const QList<Message> &messages, bool typingRow, const SenderLookup &lookup)
{
    // The set describes one sync only. If u1 was cached with name A and the lookup now says B, the
    // cache takes B and u1 enters the set, so _redecorate looks again at each kept row of u1
    // although its message is equal. On the first sync the cache is empty and _senderFor does the
    // asking.
    _changedSenders.clear();
    for (auto it = _senderCache.begin(); it != _senderCache.end(); ++it) {
        const MessageSender now = lookup ? lookup(it.key()) : MessageSender{};
        if (!(now == it.value())) {
            it.value() = now;
            _changedSenders.insert(it.key());
        }
    }
    const int oldCount = rowCount();
    // A negative index means that no message is above. The index of the row above comes from
    // applyKeyed and need not be i - 1, because an id listed twice is shown once.
    const auto previousOf = [&messages](qsizetype i) { return i >= 0 ? &messages[i] : nullptr; };
    applyKeyed(
        messages.size(), [&messages](qsizetype i) -> const QString & { return messages[i].id; },
        [&](qsizetype i, qsizetype previous) { return _makeRow(messages[i], previousOf(previous), lookup); },
        [&](Row &row, qsizetype i, qsizetype previous) {
            return _redecorate(row, messages[i], previousOf(previous), lookup);
        });
    setTrailingRows(typingRow ? 1 : 0);
    if (rowCount() != oldCount)
        emit countChanged();
}
