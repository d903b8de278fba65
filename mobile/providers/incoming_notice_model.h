#pragma once

#include "mobile/models/incoming_chat_notice.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

// The in-app notices of new messages as a list for the views: one row per conversation, in the order
// of its newest notice, showing that newest one and carrying the ids of all its notices, so a burst of
// messages in one conversation is one row and closing it takes them all. Rows are keyed by conversation:
// a newer notice of a conversation already shown changes its row in place, and the rows that stay
// keep their delegates.
class IncomingNoticeModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { MessageIdRole = Qt::UserRole + 1, ConversationIdRole, TitleRole, PreviewRole, MessageIdsRole };

    explicit IncomingNoticeModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(_rows.size()); }

    // Brings the rows to `notices`.
    void sync(const QList<IncomingChatNotice> &notices);

signals:
    void countChanged();

private:
    struct Row {
        IncomingChatNotice newest;
        QStringList messageIds;
        bool operator==(const Row &) const = default;
    };
    QList<Row> _rows;
};
