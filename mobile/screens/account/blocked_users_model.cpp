/*
 * Fetches the blocked users and lifts blocks through the provider, keeping the answer as a user
 * list from which the visible rows are derived. Both coroutines change only the private fields and
 * then call `_show()`, which rebuilds every row, hands them to the list model and announces the
 * change.
 */
#include "mobile/screens/account/blocked_users_model.h"

#include "mobile/core/api/async.h"

QHash<int, QByteArray> BlockedUserListModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {TitleRole, "title"}, {ImNumberRole, "imNumber"}, {InitialsRole, "initials"},
        {AvatarColorRole, "avatarColor"}, {AvatarRole, "avatar"}, {BusyRole, "busy"}};
}

QVariant BlockedUserListModel::roleData(const BlockedUserRow &row, int role) const
{
    switch (role) {
    case UserIdRole:
        return row.userId;
    case TitleRole:
        return row.title;
    case ImNumberRole:
        return row.imNumber;
    case InitialsRole:
        return row.initials;
    case AvatarColorRole:
        return QColor::fromRgba(row.avatarColor);
    case AvatarRole:
        return row.avatar;
    case BusyRole:
        return row.busy;
    default:
        return {};
    }
}

void BlockedUserListModel::show(const QList<BlockedUserRow> &rows)
{
    // A moved busy mark leaves the count alone and stays silent here; going from 3 rows to 2
    // emits.
    const int before = count();
    setRows(rows);
    if (count() != before)
        emit countChanged();
}

BlockedUsersModel::BlockedUsersModel(QObject *parent) : QObject(parent) { }

void BlockedUsersModel::load()
{
    if (_provider)
        fireAndForget(_load(), "blocked users");
}

QCoro::Task<> BlockedUsersModel::_load()
{
    // The page can be destroyed while the request runs, so this guard is tested before any member
    // is touched again.
    const QPointer<BlockedUsersModel> self(this);
    BlockedUsersResult result = co_await _provider->loadBlockedUsers();
    if (!self)
        co_return;
    _loading = false;
    _error = result.error;
    _users = std::move(result.users);
    _show();
}

void BlockedUsersModel::unblock(const QString &userId)
{
    if (_provider)
        fireAndForget(_unblock(userId), "unblock");
}

// The id is taken by value because the coroutine outlives its caller's string; a reference could
// dangle after the first suspension.
QCoro::Task<> BlockedUsersModel::_unblock(QString userId)
{
    const QPointer<BlockedUsersModel> self(this);
    _busyUserId = userId;
    _show();
    const std::optional<QString> failure = co_await _provider->unblockFriend(userId);
    if (!self)
        co_return;
    _busyUserId.reset();
    if (!failure) {
        // Searched by id after the wait, since a load may have replaced the list meanwhile.
        // Walking backwards keeps the indexes still to be visited valid after a removal.
        for (qsizetype i = _users.size() - 1; i >= 0; --i) {
            if (_users.at(i).id == userId)
                _users.removeAt(i);
        }
    }
    _show();
    emit message(failure.value_or(kUnblocked));
}

void BlockedUsersModel::_show()
{
    QList<BlockedUserRow> rows;
    rows.reserve(_users.size());
    for (const User &u : std::as_const(_users)) {
        const QString title = _provider ? _provider->displayNameOf(u.id) : u.nickname;
        // An empty `_busyUserId` equals no string, not even an empty one, so without a running
        // unblock no row is busy.
        rows.append({u.id, title, u.imNumber, u.initials(), u.avatarColor, u.avatar.value_or(QString()),
            _busyUserId == u.id});
    }
    _rows.show(rows);
    emit changed();
}
