#pragma once

#include "mobile/models/incoming_chat_notice.h"

#include <QAbstractListModel>
#include <QList>

// The in-app notices of new messages as a list for the views, newest first, keyed by message id: a
// notice that comes or goes inserts or removes its row, and the rows that stay keep their delegates.
class IncomingNoticeModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { MessageIdRole = Qt::UserRole + 1, ConversationIdRole, TitleRole, PreviewRole };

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
    QList<IncomingChatNotice> _rows;
};
