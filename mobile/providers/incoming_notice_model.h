#pragma once

#include "mobile/models/incoming_chat_notice.h"
#include "mobile/models/keyed_row_model.h"

// The in-app notices of new messages as a list for the views: one row per notice, newest first, keyed
// by message id, so a notice that goes takes its row alone and the rows that stay keep their delegates.
class IncomingNoticeModel : public KeyedRowModel<IncomingChatNotice> {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { MessageIdRole = Qt::UserRole + 1, ConversationIdRole, TitleRole, PreviewRole };

    using KeyedRowModel::KeyedRowModel;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return keyedRowCount(); }

    // Brings the rows to `notices`.
    void sync(const QList<IncomingChatNotice> &notices);

signals:
    void countChanged();

protected:
    const QString &keyOf(const IncomingChatNotice &row) const override { return row.messageId; }
    QVariant roleData(const IncomingChatNotice &row, int role) const override;
};
