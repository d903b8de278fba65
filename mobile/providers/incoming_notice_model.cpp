/*
 * Presents notices to views: `sync` passes the rows to the keyed base model, and `roleData`
 * answers for the roles that `roleNames` exposes to QML.
 */
#include "mobile/providers/incoming_notice_model.h"

QVariant IncomingNoticeModel::roleData(const IncomingChatNotice &n, int role) const
{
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
    // Read before `setRows` changes it; swapping one notice for another keeps the count and emits
    // nothing.
    const int before = count();
    setRows(notices);
    if (count() != before)
        emit countChanged();
}
