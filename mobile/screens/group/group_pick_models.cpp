/*
 * Feeds two friend pickers, one that creates a group and one that adds members to an existing
 * group. Both page models rebuild their whole row list in _reread() from the provider and an
 * OrderedSelection, so a row's tick is derived from the selection and has no state of its own.
 * Requests run as coroutines that own copies of their arguments and answer through signals,
 * provided the model still exists.
 */
#include "mobile/screens/group/group_pick_models.h"

#include "mobile/core/api/async.h"

#include <QColor>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

QHash<int, QByteArray> FriendPickListModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {TitleRole, "title"}, {UserNameRole, "userName"}, {InitialsRole, "initials"},
        {AvatarColorRole, "avatarColor"}, {AvatarRole, "avatar"}, {SelectedRole, "selected"}};
}

QVariant FriendPickListModel::roleData(const FriendPickRow &row, int role) const
{
    switch (role) {
    case UserIdRole:
        return row.userId;
    case TitleRole:
        return row.title;
    case UserNameRole:
        return row.userName;
    case InitialsRole:
        return row.initials;
    case AvatarColorRole:
        return QColor::fromRgba(row.avatarColor);
    case AvatarRole:
        return row.avatar;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

void FriendPickListModel::show(const QList<FriendPickRow> &rows)
{
    // The old count is read before setRows() replaces the rows, so countChanged fires only when
    // the number differs; a changed tick or name leaves it silent.
    const int before = count();
    setRows(rows);
    if (count() != before)
        emit countChanged();
}

void OrderedSelection::toggle(const QString &id)
{
    // removeOne() tells whether the id was there, so one call both tests and unticks. With a, b, c
    // ticked, toggling a leaves b, c, and toggling it again gives b, c, a.
    if (!_ids.removeOne(id))
        _ids.append(id);
}

std::optional<QString> groupcreate::problem(const QString &name, int selectedCount)
{
    if (name.trimmed().isEmpty())
        return kNameMissing;
    if (selectedCount <= 0)
        return kNoMember;
    return std::nullopt;
}

namespace {

FriendPickRow pickRow(const ImProvider &im, const User &u, bool withUserName, bool selected)
{
    // The values follow the field order of FriendPickRow. Several neighbours are all QString, so a
    // swapped pair would still compile.
    return {u.id, im.displayNameOf(u.id), withUserName ? u"@"_s + u.username : QString(), im.userInitials(u.id),
        u.avatarColor, u.avatar.value_or(QString()), selected};
}

} // namespace

CreateGroupModel::CreateGroupModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::users, ChangeSet::session}, parent)
{
}

void CreateGroupModel::setQuery(const QString &text)
{
    if (_provider)
        _provider->setContactSearchQuery(text);
}

void CreateGroupModel::toggle(const QString &userId)
{
    // The selection has to change first, because _reread() takes the ticks from it; the signal
    // comes last so that its listeners find rows and count in step.
    _selection.toggle(userId);
    _reread();
    emit selectionChanged();
}

void CreateGroupModel::create(const QString &name, const QString &introduction)
{
    if (const auto problem = groupcreate::problem(name, _selection.count())) {
        emit snack(*problem);
        return;
    }
    // _create() takes its parameters by value, so ticks changed while the request is under way
    // don't alter the member list it was given.
    if (_provider)
        fireAndForget(_create(name.trimmed(), _selection.ids(), introduction.trimmed()), "create group");
}

QCoro::Task<> CreateGroupModel::_create(QString title, QStringList memberIds, QString description)
{
    // The page may be destroyed during the wait, so the guard is made before it and tested before
    // any member is used again.
    const QPointer<CreateGroupModel> self(this);
    const ChatOpenResult result = co_await _provider->createGroup(title, memberIds, description);
    if (!self)
        co_return;
    // Success needs both no error and a chat id. An answer with neither is reported as
    // kGroupCreateFailed, and the else branch can read the id without a further test.
    if (result.error || !result.chatId)
        emit snack(result.error.value_or(ImProvider::kGroupCreateFailed));
    else
        emit created(*result.chatId);
}

void CreateGroupModel::_reread()
{
    QList<FriendPickRow> rows;
    if (_provider) {
        for (const User &u : _provider->filteredContacts())
            rows.append(pickRow(*_provider, u, true, _selection.contains(u.id)));
    }
    _rows.show(rows);
}

AddGroupMembersModel::AddGroupMembersModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::users, ChangeSet::groups, ChangeSet::chats, ChangeSet::session}, parent)
{
}

void AddGroupMembersModel::setChatId(const QString &chatId)
{
    if (_chatId == chatId)
        return;
    // The new id must be stored before _reread(), which looks the profile up by it.
    _chatId = chatId;
    emit chatIdChanged();
    _reread();
}

QString AddGroupMembersModel::actionText() const
{
    return u"添加 (%1)"_s.arg(_selection.count());
}

void AddGroupMembersModel::toggle(const QString &userId)
{
    _selection.toggle(userId);
    _reread();
    emit selectionChanged();
}

void AddGroupMembersModel::add()
{
    if (_provider && _selection.count() > 0)
        fireAndForget(_add(_chatId, _selection.ids()), "add group members");
}

QCoro::Task<> AddGroupMembersModel::_add(QString chatId, QStringList userIds)
{
    const QPointer<AddGroupMembersModel> self(this);
    const std::optional<QString> error = co_await _provider->addGroupMembers(chatId, userIds);
    if (!self)
        co_return;
    // An empty error text still means failure; kFailed stands in so that the message isn't blank.
    if (error)
        emit snack(error->isEmpty() ? kFailed : *error);
    else
        emit added();
}

void AddGroupMembersModel::_reread()
{
    const std::optional<GroupProfile> profile = _provider ? _provider->groupProfileFor(_chatId) : std::nullopt;
    QList<FriendPickRow> rows;
    if (profile) {
        // Collecting the member ids in a set makes the test for each contact a single lookup
        // instead of a walk through the group.
        QSet<QString> members;
        for (const GroupMember &m : profile->members)
            members.insert(m.userId);
        for (const User &u : _provider->contacts()) {
            if (!members.contains(u.id))
                rows.append(pickRow(*_provider, u, false, _selection.contains(u.id)));
        }
    }
    _rows.show(rows);
    // Without a provider or a profile the list is emptied and _exists turns false. The signal
    // follows only a real flip, after the rows are already up to date.
    if (_exists != profile.has_value()) {
        _exists = profile.has_value();
        emit stateChanged();
    }
}
