/*
 * Mirrors the provider's filtered contacts as keyed rows for a view. A change that touches users,
 * presence or session, a provider swap, or a direct call leads to sync(), which hands applyKeyed
 * the ids, a row builder and an updater. Builder and updater both go through _rowFor, and
 * changedRoles tells the updater which roles to report. Rows are copies, so they are as fresh as
 * the last sync.
 */
#include "contact_list_model.h"

using namespace Qt::Literals::StringLiterals;

ContactListModel::ContactListModel(QObject *parent)
    : KeyedRowModel(parent)
{
}

void ContactListModel::setProvider(ImProvider *provider)
{
    if (_provider == provider)
        return;
    if (_provider)
        disconnect(_provider, nullptr, this, nullptr);
    _provider = provider;
    if (_provider)
        connect(_provider, &ImProvider::changedParts, this, [this](const ChangeSet &what) {
            // The rows show the friend set, names (remarks), the filter and who is online.
            if (what.hasAny({ChangeSet::users, ChangeSet::presence, ChangeSet::session}))
                sync();
        });
    // Emitted before the rows follow, so a handler that reads the model here still finds the old
    // provider's contacts.
    emit providerChanged();
    sync();
}

QHash<int, QByteArray> ContactListModel::roleNames() const
{
    return {
        {UserIdRole, "userId"},
        {NameRole, "name"},
        {InitialsRole, "initials"},
        {AvatarColorRole, "avatarColor"},
        {AvatarRole, "avatar"},
        {OnlineRole, "online"},
        {SubtitleRole, "subtitle"},
        {Qt::DisplayRole, "display"},
    };
}

QVariant ContactListModel::roleData(const Row &r, int role) const
{
    switch (role) {
    case UserIdRole:
        return r.userId;
    case Qt::DisplayRole:
    case NameRole:
        return r.name;
    case InitialsRole:
        return r.initials;
    case AvatarColorRole:
        return QColor::fromRgba(r.avatarColor);
    case AvatarRole:
        return r.avatar;
    case OnlineRole:
        return r.online;
    case SubtitleRole:
        return r.subtitle;
    default:
        return {};
    }
}

// The user id is left out because it is the key that pairs the two rows. Someone going offline
// yields OnlineRole and SubtitleRole, as the subtitle depends on both the online flag and the IM
// number.
QList<int> ContactListModel::changedRoles(const Row &a, const Row &b) const
{
    QList<int> roles;
    if (a == b)
        return roles;
    if (a.name != b.name)
        roles << Qt::DisplayRole << NameRole;
    if (a.initials != b.initials)
        roles << InitialsRole;
    if (a.avatarColor != b.avatarColor)
        roles << AvatarColorRole;
    if (a.avatar != b.avatar)
        roles << AvatarRole;
    if (a.online != b.online)
        roles << OnlineRole;
    if (a.subtitle != b.subtitle)
        roles << SubtitleRole;
    std::sort(roles.begin(), roles.end());
    return roles;
}

int ContactListModel::indexOf(const QString &userId) const
{
    return indexOfKey(userId);
}

// Needs a provider; sync() meets this because without one its user list is empty and no row gets
// built.
ContactListModel::Row ContactListModel::_rowFor(const User &u) const
{
    Row r;
    r.userId = u.id;
    r.name = _provider->displayNameOf(u.id);
    r.initials = _provider->userInitials(u.id);
    r.avatarColor = u.avatarColor;
    r.avatar = u.avatar.value_or(QString());
    r.online = u.isOnline;
    r.subtitle = u.isOnline ? u"在线"_s : u"IM "_s + u.imNumber;
    return r;
}

void ContactListModel::sync()
{
    const int before = keyedRowCount();
    // Kept in a local because the key callback returns references into it. Without a provider the
    // list is empty, which clears the rows.
    const QList<User> users = _provider ? _provider->filteredContacts() : QList<User>();
    // Rows are made only for users not shown yet; a shown row is compared field by field.
    applyKeyed(
        users.size(), [&users](qsizetype i) -> const QString & { return users[i].id; },
        [&users, this](qsizetype i, qsizetype) { return _rowFor(users[i]); },
        [&users, this](Row &shown, qsizetype i, qsizetype) {
            Row next = _rowFor(users[i]);
            QList<int> roles = changedRoles(shown, next);
            if (!roles.isEmpty())
                shown = std::move(next);
            return roles;
        });
    if (keyedRowCount() != before)
        emit countChanged();
}
