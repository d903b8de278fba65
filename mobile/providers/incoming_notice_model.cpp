#include "mobile/providers/incoming_notice_model.h"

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
    const IncomingChatNotice &n = _rows.at(index.row());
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
    };
}

void IncomingNoticeModel::sync(const QList<IncomingChatNotice> &notices)
{
    const int before = count();
    const auto indexIn = [](const QList<IncomingChatNotice> &list, const QString &id, qsizetype from) {
        for (qsizetype i = from; i < list.size(); ++i) {
            if (list[i].messageId == id)
                return i;
        }
        return qsizetype(-1);
    };
    // Rows whose notice is gone, from the bottom so the indexes above stay valid.
    for (qsizetype i = _rows.size() - 1; i >= 0; --i) {
        if (indexIn(notices, _rows[i].messageId, 0) < 0) {
            beginRemoveRows({}, int(i), int(i));
            _rows.removeAt(i);
            endRemoveRows();
        }
    }
    // Then row by row: the notice already there, one further down moved up, or a new one inserted.
    for (qsizetype i = 0; i < notices.size(); ++i) {
        const IncomingChatNotice &wanted = notices[i];
        if (i < _rows.size() && _rows[i].messageId == wanted.messageId) {
            if (!(_rows[i] == wanted)) {
                _rows[i] = wanted;
                emit dataChanged(index(int(i)), index(int(i)), {TitleRole, PreviewRole, ConversationIdRole});
            }
            continue;
        }
        const qsizetype at = indexIn(_rows, wanted.messageId, i + 1);
        if (at >= 0) {
            beginMoveRows({}, int(at), int(at), {}, int(i));
            _rows.move(at, i);
            endMoveRows();
            if (!(_rows[i] == wanted)) {
                _rows[i] = wanted;
                emit dataChanged(index(int(i)), index(int(i)), {TitleRole, PreviewRole, ConversationIdRole});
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
