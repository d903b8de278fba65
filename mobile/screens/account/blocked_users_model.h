#pragma once

#include "mobile/models/keyed_row_model.h"
#include "mobile/providers/im_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqml.h>
#include <qcoro/qcorotask.h>

struct BlockedUserRow {
    QString userId;
    QString title;
    QString imNumber;
    QString initials;
    quint32 avatarColor = 0;
    QString avatar;
    bool busy = false;
    bool operator==(const BlockedUserRow &) const = default;
};

// The rows of the blocked users page, in the order the server sent them.
class BlockedUserListModel : public KeyedRowModel<BlockedUserRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by BlockedUsersModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { UserIdRole = Qt::UserRole + 1, TitleRole, ImNumberRole, InitialsRole, AvatarColorRole, AvatarRole, BusyRole };

    using KeyedRowModel::KeyedRowModel;
    int count() const { return keyedRowCount(); }
    QHash<int, QByteArray> roleNames() const override;
    void show(const QList<BlockedUserRow> &rows);

signals:
    void countChanged();

protected:
    const QString &keyOf(const BlockedUserRow &row) const override { return row.userId; }
    QVariant roleData(const BlockedUserRow &row, int role) const override;
};

// The blocked users page: one fetch when it opens, then unblocking row by row without asking. One
// busy mark for the whole page: a second unblock moves it to its row, and the first to finish clears
// it; each row goes when its own request succeeds.
class BlockedUsersModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ImProvider *provider MEMBER _provider NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString busyUserId READ busyUserId NOTIFY changed)
    Q_PROPERTY(BlockedUserListModel *users READ users CONSTANT)

public:
    inline static const QString kUnblocked = QStringLiteral("已取消拉黑");

    explicit BlockedUsersModel(QObject *parent = nullptr);

    bool loading() const { return _loading; }
    QString error() const { return _error.value_or(QString()); }
    bool hasError() const { return _error.has_value(); }
    QString busyUserId() const { return _busyUserId.value_or(QString()); }
    BlockedUserListModel *users() { return &_rows; }
    const QList<User> &userList() const { return _users; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void unblock(const QString &userId);

signals:
    void changed();
    // A short message for the page's snack bar.
    void message(const QString &text);

private:
    QCoro::Task<> _load();
    QCoro::Task<> _unblock(QString userId);
    void _show();

    QPointer<ImProvider> _provider;
    bool _loading = true;
    std::optional<QString> _error;
    QList<User> _users;
    std::optional<QString> _busyUserId;
    BlockedUserListModel _rows;
};
