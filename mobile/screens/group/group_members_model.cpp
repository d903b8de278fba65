/*
 * Builds the searchable member list of a group and carries out the actions on a single member. The
 * groupmembers functions hold the rules for order, search, rights and labels without touching the
 * model, and the model feeds them from the provider. _reread filters and sorts the profile's
 * members into rows, and runs after a change of chat or query. A row's actions go from sheet() to
 * run(), or to setNickname() for the nickname, and both end in _run, which sends the request and
 * reports with a toast. The list is not edited there; it follows the provider.
 */
#include "mobile/screens/group/group_members_model.h"

#include "mobile/core/api/async.h"
#include "mobile/models/occurrence_keys.h"

#include <QColor>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
// A lower rank is listed first: owner 0, admin 1, everyone else 2. Leaving out a default case lets
// the compiler point at a role added later, and the final return covers it meanwhile.
int roleRank(GroupMemberRole role)
{
    switch (role) {
    case GroupMemberRole::owner:
        return 0;
    case GroupMemberRole::admin:
        return 1;
    case GroupMemberRole::member:
        break;
    }
    return 2;
}
} // namespace

QString groupmembers::roleLabel(GroupMemberRole role)
{
    switch (role) {
    case GroupMemberRole::owner:
        return u"群主"_s;
    case GroupMemberRole::admin:
        return u"管理员"_s;
    case GroupMemberRole::member:
        break;
    }
    return u"成员"_s;
}

// The lookups are passed in, so the function needs no provider. An empty query keeps all members,
// including those the directory does not know; any other query drops the unknown ones, as there is
// no user data to search.
QList<GroupMember> groupmembers::visible(const QList<GroupMember> &members, const QString &query,
    const std::function<std::optional<User>(const QString &)> &userOf,
    const std::function<QString(const QString &)> &displayNameOf)
{
    QList<GroupMember> out;
    if (query.isEmpty()) {
        out = members;
    } else {
        const QString q = query.toLower();
        for (const GroupMember &m : members) {
            const std::optional<User> u = userOf(m.userId);
            if (!u)
                continue;
            // One matching name is enough, and both sides are in lower case: the query "AN" finds
            // the nickname "Dana".
            if (u->nickname.toLower().contains(q) || displayNameOf(m.userId).toLower().contains(q)
                || u->username.toLower().contains(q))
                out.append(m);
        }
    }
    // The sort must be stable to keep the profile's order within a role. Member A, owner B, member
    // C, admin D becomes B, D, A, C.
    std::stable_sort(out.begin(), out.end(),
        [](const GroupMember &a, const GroupMember &b) { return roleRank(a.role) < roleRank(b.role); });
    return out;
}

bool groupmembers::managed(bool meManages, bool isMe, bool isOwner)
{
    // Nobody manages themselves or the owner, so those rows offer no actions even to someone who
    // manages the group.
    return meManages && !isMe && !isOwner;
}

// The order here is the order in the sheet. For an owner, a plain member gives promote, mute,
// nickname, remove, and an admin gives demote, transfer, mute, nickname, remove. Anyone else gets
// just the last three. Ownership can therefore be offered only to an admin.
QStringList groupmembers::sheetActions(bool meIsOwner, GroupMemberRole role)
{
    QStringList out;
    if (meIsOwner && role == GroupMemberRole::member)
        out << u"promote"_s;
    if (meIsOwner && role == GroupMemberRole::admin)
        out << u"demote"_s << u"transfer"_s;
    out << u"mute"_s << u"nickname"_s << u"remove"_s;
    return out;
}

// The values must match those in sheetActions. The muted flag matters for "mute" alone, and an
// unknown value gives an empty label.
QString groupmembers::actionLabel(const QString &value, bool muted)
{
    if (value == "promote"_L1)
        return u"设为管理员"_s;
    if (value == "demote"_L1)
        return u"取消管理员"_s;
    if (value == "transfer"_L1)
        return u"转让群主"_s;
    if (value == "mute"_L1)
        return muted ? u"解除禁言"_s : u"禁言"_s;
    if (value == "nickname"_L1)
        return u"修改群昵称"_s;
    if (value == "remove"_L1)
        return u"移出群组"_s;
    return {};
}

QString groupmembers::transferQuestion(const QString &name)
{
    return u"确定将群主转让给 "_s + name + u" 吗？转让后你将变为普通成员。"_s;
}

QHash<int, QByteArray> GroupMemberListModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {KnownRole, "known"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"},
        {InitialsRole, "initials"}, {AvatarColorRole, "avatarColor"}, {AvatarRole, "avatar"},
        {OnlineRole, "online"}, {ManagedRole, "managed"}};
}

QVariant GroupMemberListModel::roleData(const GroupMemberRow &row, int role) const
{
    switch (role) {
    case UserIdRole:
        return row.userId;
    case KnownRole:
        return row.known;
    case TitleRole:
        return row.title;
    case SubtitleRole:
        return row.subtitle;
    case InitialsRole:
        return row.initials;
    case AvatarColorRole:
        return QColor::fromRgba(row.avatarColor);
    case AvatarRole:
        return row.avatar;
    case OnlineRole:
        return row.online;
    case ManagedRole:
        return row.managed;
    default:
        return {};
    }
}

void GroupMemberListModel::show(const QList<GroupMemberRow> &rows)
{
    // The old number has to be read before the rows are replaced. A search that yields the same
    // number of other members changes rows without countChanged.
    const int before = count();
    setRows(rows);
    if (count() != before)
        emit countChanged();
}

GroupMembersModel::GroupMembersModel(QObject *parent)
    : ProviderBoundModel(
        {ChangeSet::groups, ChangeSet::chats, ChangeSet::users, ChangeSet::presence, ChangeSet::session},
        parent)
{
}

void GroupMembersModel::setChatId(const QString &chatId)
{
    if (_chatId == chatId)
        return;
    _chatId = chatId;
    emit chatIdChanged();
    _reread();
}

void GroupMembersModel::setQuery(const QString &query)
{
    if (_query == query)
        return;
    _query = query;
    emit queryChanged();
    // The filter runs again over the full profile and not over the rows shown, so shortening the
    // query brings members back.
    _reread();
}

QString GroupMembersModel::nameOf(const QString &userId) const
{
    // Unknown users are caught first, so the questions and the sheet use one fixed word for them.
    if (!_provider || !_provider->userById(userId))
        return kSomeone;
    return _provider->displayNameOf(userId);
}

QString GroupMembersModel::transferQuestion(const QString &userId) const
{
    return groupmembers::transferQuestion(nameOf(userId));
}

QString GroupMembersModel::groupNicknameOf(const QString &userId) const
{
    const auto profile = _provider ? _provider->groupProfileFor(_chatId) : std::nullopt;
    const auto member = profile ? profile->memberOf(userId) : std::nullopt;
    // An empty result means either no nickname or no such member; callers cannot tell the two
    // apart.
    return member ? member->nickname : QString();
}

QVariantMap GroupMembersModel::sheet(const QString &userId) const
{
    const auto profile = _provider ? _provider->groupProfileFor(_chatId) : std::nullopt;
    const auto member = profile ? profile->memberOf(userId) : std::nullopt;
    // The member may have left since the row was drawn, and the empty map says so. Past this point
    // a profile exists, so _provider is set as well.
    if (!member)
        return {};
    const bool meIsOwner = profile->isOwner(_provider->currentUser().id);
    QVariantList entries;
    for (const QString &value : groupmembers::sheetActions(meIsOwner, member->role)) {
        entries.append(QVariantMap{{u"value"_s, value}, {u"label"_s, groupmembers::actionLabel(value, member->isMuted)},
            {u"danger"_s, value == "remove"_L1}});
    }
    return {{u"name"_s, nameOf(userId)}, {u"roleLabel"_s, groupmembers::roleLabel(member->role)},
        {u"muted"_s, member->isMuted}, {u"entries"_s, entries}};
}

// The success text is chosen before the request. Muting is a toggle, so its text relies on
// wasMuted, the state the user saw: true gives "已解除禁言". Any value not listed ends here without a
// request, including "nickname", which needs a text and goes through setNickname.
void GroupMembersModel::run(const QString &userId, const QString &value, bool wasMuted)
{
    QString success;
    if (value == "promote"_L1)
        success = u"已设为管理员"_s;
    else if (value == "demote"_L1)
        success = u"已取消管理员"_s;
    else if (value == "transfer"_L1)
        success = u"已转让群主"_s;
    else if (value == "mute"_L1)
        success = wasMuted ? u"已解除禁言"_s : u"已禁言"_s;
    else if (value == "remove"_L1)
        success = u"已移出群组"_s;
    else
        return;
    if (_provider)
        fireAndForget(_run(_chatId, userId, value, success, QString()), "group member action");
}

void GroupMembersModel::setNickname(const QString &userId, const QString &text)
{
    // An empty text is sent too; only the spaces around it are removed.
    if (_provider)
        fireAndForget(_run(_chatId, userId, u"nickname"_s, u"群昵称已更新"_s, text.trimmed()), "group nickname");
}

// The strings are taken by value because the coroutine goes on after its caller has returned, when
// references could be dangling.
QCoro::Task<> GroupMembersModel::_run(QString chatId, QString userId, QString value, QString success, QString nickname)
{
    const QPointer<GroupMembersModel> self(this);
    ImProvider *im = _provider;
    std::optional<QString> error;
    if (value == "promote"_L1)
        error = co_await im->promoteToAdmin(chatId, userId);
    else if (value == "demote"_L1)
        error = co_await im->demoteAdmin(chatId, userId);
    else if (value == "transfer"_L1)
        error = co_await im->transferOwnership(chatId, userId);
    else if (value == "mute"_L1)
        error = co_await im->toggleMemberMute(chatId, userId);
    else if (value == "remove"_L1)
        error = co_await im->removeGroupMember(chatId, userId);
    else if (value == "nickname"_L1)
        error = co_await im->setMemberGroupNickname(chatId, userId, nickname);
    // The model may have been destroyed during the wait, and the emit below needs it.
    if (!self)
        co_return;
    // No error means success. An error with an empty text is still a failure and gets the general
    // message, so the user does not see a blank toast.
    emit toast(error ? (error->isEmpty() ? ImProvider::kGroupOperationFailed : *error) : success);
}

void GroupMembersModel::_reread()
{
    const auto profile = _provider ? _provider->groupProfileFor(_chatId) : std::nullopt;
    QList<GroupMemberRow> rows;
    QString title;
    if (profile) {
        const QString me = _provider->currentUser().id;
        const bool manage = _provider->canManageMembers(_chatId, me);
        // Counts the whole group and not the matches: with 50 members and 3 hits the title still
        // says 50.
        title = u"群成员 (%1)"_s.arg(profile->members.size());
        const ImProvider *im = _provider;
        // The lambdas hold a raw provider pointer, which is enough because visible() calls them
        // before it returns and does not keep them.
        const auto shown = groupmembers::visible(
            profile->members, _query, [im](const QString &id) { return im->userById(id); },
            [im](const QString &id) { return im->displayNameOf(id); });
        keyed_rows::OccurrenceKeys keys;
        for (const GroupMember &m : shown) {
            GroupMemberRow row;
            row.key = keys.next(m.userId);
            row.userId = m.userId;
            // A member the directory does not know gets a row with only key and id filled in; the
            // other fields keep their defaults.
            if (const std::optional<User> u = _provider->userById(m.userId)) {
                row.known = true;
                row.title = _provider->chatMemberName(_chatId, m.userId);
                row.subtitle = groupmembers::roleLabel(m.role) + (m.isMuted ? u" · 已禁言"_s : QString());
                row.initials = _provider->userInitials(m.userId);
                row.avatarColor = u->avatarColor;
                row.avatar = u->avatar.value_or(QString());
                row.online = u->isOnline;
                // The owner is recognised by the member's role or by the profile, and either is
                // enough to withhold the actions.
                row.managed = groupmembers::managed(manage, m.userId == me,
                    m.role == GroupMemberRole::owner || profile->isOwner(m.userId));
            }
            rows.append(row);
        }
    }
    // The rows are replaced first, so a handler of stateChanged already finds the new list. Typing
    // in the search changes neither the title nor _exists, so it updates the rows without that
    // signal.
    _rows.show(rows);
    if (_exists != profile.has_value() || _title != title) {
        _exists = profile.has_value();
        _title = title;
        emit stateChanged();
    }
}
