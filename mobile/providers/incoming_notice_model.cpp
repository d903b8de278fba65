#include "mobile/providers/incoming_notice_model.h"

#include <QHash>

IncomingNoticeModel::IncomingNoticeModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int IncomingNoticeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant IncomingNoticeModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const IncomingChatNotice &n = _rows.at(index.row()).newest;
    switch (role) {
    case MessageIdRole:
        return n.messageId;
    case ConversationIdRole:
        return n.conversationId;
    case Qt::DisplayRole:
    case TitleRole:
        return n.title;
    case PreviewRole:
        return n.preview;
    case MessageIdsRole:
        return _rows.at(index.row()).messageIds;
    default:
        return {};
    }
}

QHash<int, QByteArray> IncomingNoticeModel::roleNames() const
{
    return {
        {MessageIdRole, "messageId"},
        {ConversationIdRole, "conversationId"},
        {TitleRole, "title"},
        {PreviewRole, "preview"},
        {MessageIdsRole, "messageIds"},
    };
}

void IncomingNoticeModel::sync(const QList<IncomingChatNotice> &notices)
{
    QList<Row> wantedRows;
    QHash<QString, qsizetype> rowOfChat;
    for (const IncomingChatNotice &n : notices) {
        const auto known = rowOfChat.constFind(n.conversationId);
        if (known != rowOfChat.cend()) {
            wantedRows[*known].messageIds.append(n.messageId);
            continue;
        }
        rowOfChat.insert(n.conversationId, wantedRows.size());
        wantedRows.append(Row{n, {n.messageId}});
    }

    const int before = count();
    const auto indexIn = [](const QList<Row> &list, const QString &id, qsizetype from) {
        for (qsizetype i = from; i < list.size(); ++i) {
            if (list[i].newest.conversationId == id)
                return i;
        }
        return qsizetype(-1);
    };
    const QList<int> changedRoles{MessageIdRole, TitleRole, PreviewRole, MessageIdsRole};
    // Rows whose notice is gone, from the bottom so the indexes above stay valid.
    for (qsizetype i = _rows.size() - 1; i >= 0; --i) {
        if (indexIn(wantedRows, _rows[i].newest.conversationId, 0) < 0) {
            beginRemoveRows({}, int(i), int(i));
            _rows.removeAt(i);
            endRemoveRows();
        }
    }
    // Then row by row: the row already there, one further down moved up, or a new one inserted.
    for (qsizetype i = 0; i < wantedRows.size(); ++i) {
        const Row &wanted = wantedRows[i];
        if (i < _rows.size() && _rows[i].newest.conversationId == wanted.newest.conversationId) {
            if (!(_rows[i] == wanted)) {
                _rows[i] = wanted;
                emit dataChanged(index(int(i)), index(int(i)), changedRoles);
            }
            continue;
        }
        const qsizetype at = indexIn(_rows, wanted.newest.conversationId, i + 1);
        if (at >= 0) {
            beginMoveRows({}, int(at), int(at), {}, int(i));
            _rows.move(at, i);
            endMoveRows();
            if (!(_rows[i] == wanted)) {
                _rows[i] = wanted;
                emit dataChanged(index(int(i)), index(int(i)), changedRoles);
            }
            continue;
        }
        beginInsertRows({}, int(i), int(i));
        _rows.insert(i, wanted);
        endInsertRows();
    }
    if (count() != before)
        emit countChanged();
}
