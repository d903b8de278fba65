/*
 * Keeps a copy of one group's chat and profile, derives the user's rights from it and lays out the
 * member grid. _reread replaces the copy, the rights and the cells together, and the getters and
 * most guards work on that copy. Actions check the rights, send a request to the provider and
 * leave the copy as it is, so new values arrive through the next reread. The static coroutines at
 * the end wait for the answers and report them through signals if the model still exists. Remove
 * mode is the page's own state and survives rereads.
 */
#include "mobile/screens/group/group_info_model.h"

#include "mobile/core/api/async.h"
#include "mobile/models/occurrence_keys.h"

#include <QColor>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
// The grey of a member the directory does not know.
constexpr quint32 kUnknownColor = 0xFF9E9E9E;

// The "action:" prefix keeps these keys apart from the "member:" keys, whatever the user ids are.
// The fixed key also lets the "−" cell stay the same row when only its active flag changes.
GroupGridCell actionCell(const QString &kind, bool active)
{
    GroupGridCell cell;
    cell.key = u"action:"_s + kind;
    cell.kind = kind;
    cell.active = active;
    return cell;
}
} // namespace

// ---- the grid ----

QHash<int, QByteArray> GroupMemberGridModel::roleNames() const
{
    return {{KindRole, "kind"}, {UserIdRole, "userId"}, {LabelRole, "label"}, {InitialsRole, "initials"},
        {AvatarColorRole, "avatarColor"}, {AvatarRole, "avatar"}, {KnownRole, "known"},
        {RemovableRole, "removable"}, {ActiveRole, "active"}};
}

QVariant GroupMemberGridModel::roleData(const GroupGridCell &cell, int role) const
{
    switch (role) {
    case KindRole:
        return cell.kind;
    case UserIdRole:
        return cell.userId;
    case LabelRole:
        return cell.label;
    case InitialsRole:
        return cell.initials;
    case AvatarColorRole:
        // The cell holds the colour as a plain ARGB number, and it becomes a QColor only when a
        // view asks for it.
        return QColor::fromRgba(cell.avatarColor);
    case AvatarRole:
        return cell.avatar;
    case KnownRole:
        return cell.known;
    case RemovableRole:
        return cell.removable;
    case ActiveRole:
        return cell.active;
    default:
        return {};
    }
}

void GroupMemberGridModel::show(const QList<GroupGridCell> &cells)
{
    // Read before setRows replaces the rows. Swapping one member for another leaves the number
    // equal, so countChanged stays silent.
    const int before = count();
    setRows(cells);
    if (count() != before)
        emit countChanged();
}

// ---- the page ----

GroupInfoModel::GroupInfoModel(QObject *parent)
    : ProviderBoundModel({ChangeSet::chats, ChangeSet::groups, ChangeSet::users, ChangeSet::session}, parent)
    , _grid(this)
{
}

void GroupInfoModel::setChatId(const QString &id)
{
    if (_chatId == id)
        return;
    _chatId = id;
    emit chatIdChanged();
    _reread();
}

QString GroupInfoModel::title() const
{
    return u"聊天信息("_s + QString::number(memberCount()) + u")"_s;
}

bool GroupInfoModel::canInvite() const
{
    // Managers may invite whatever the setting says. Without a profile both sides are false.
    return _canManage || (_profile && !_profile->onlyAdminsCanInvite);
}

bool GroupInfoModel::moreMembers() const
{
    // Each action cell takes one of the 20 places. A manager sees both, leaving 18: with 18
    // members everything fits, with 19 the link to the full list is needed. Someone who may
    // neither invite nor manage has all 20. _reread must use the same sum, or the link and the
    // grid would disagree.
    const int room = kGridCells - int(canInvite()) - int(_canManage);
    return memberCount() > room;
}

QString GroupInfoModel::noticeShown() const
{
    const QString n = notice();
    return n.isEmpty() ? kNotSet : n;
}

QString GroupInfoModel::myNickname() const
{
    const std::optional<GroupMember> mine = _profile ? _profile->memberOf(_me) : std::nullopt;
    return mine ? mine->nickname : QString();
}

QString GroupInfoModel::myNicknameShown() const
{
    // A nickname made only of spaces counts as not set here, while myNickname still returns it
    // unchanged.
    const QString n = myNickname().trimmed();
    return n.isEmpty() ? kNotSet : n;
}

void GroupInfoModel::_reread()
{
    std::optional<Chat> chat = _provider ? _provider->chatById(_chatId) : std::nullopt;
    // An id of another kind of conversation is treated like an unknown one, so no profile is
    // looked up and exists() is false.
    if (chat && chat->type != ChatType::group)
        chat.reset();
    std::optional<GroupProfile> profile = chat ? _provider->groupProfileFor(_chatId) : std::nullopt;
    const QString me = _provider ? _provider->currentUser().id : QString();

    _chat = std::move(chat);
    _profile = std::move(profile);
    _me = me;
    // A profile can only have come from a provider, so testing _profile first also covers a null
    // provider. These flags must be set before the grid is built, since canInvite() reads
    // _canManage and _profile.
    _canManage = _profile && _provider->canManageMembers(_chatId, _me);
    _canEdit = _profile && _provider->canEditGroupInfo(_chatId, _me);
    _isOwner = _profile && _profile->isOwner(_me);

    QList<GroupGridCell> cells;
    if (_profile) {
        const bool invite = canInvite();
        // Members beyond the room are cut off, in profile order. With 25 members a manager gets 18
        // member cells and two actions, 20 in all; with 3 members the grid has 5 cells.
        const qsizetype shown = std::min<qsizetype>(
            kGridCells - int(invite) - int(_canManage), _profile->members.size());
        cells.reserve(shown + 2);
        keyed_rows::OccurrenceKeys keys;
        for (qsizetype i = 0; i < shown; ++i) {
            const GroupMember &m = _profile->members.at(i);
            const std::optional<User> user = _provider->userById(m.userId);
            GroupGridCell cell;
            // Built from the member's id and not from the position, so a cell keeps its identity
            // when others before it leave.
            cell.key = u"member:"_s + keys.next(m.userId);
            cell.kind = u"member"_s;
            cell.userId = m.userId;
            cell.known = user.has_value();
            if (user) {
                cell.initials = _provider->userInitials(m.userId);
                cell.avatarColor = user->avatarColor;
                cell.avatar = user->avatar.value_or(QString());
            } else {
                cell.initials = u"?"_s;
                cell.avatarColor = kUnknownColor;
            }
            // The group nickname comes first, even for a user the directory does not know; only
            // without one does the display name or "?" appear.
            cell.label = !m.nickname.isEmpty() ? m.nickname : user ? _provider->displayNameOf(m.userId) : u"?"_s;
            cell.removable = _removeMode && m.userId != _me && m.role != GroupMemberRole::owner;
            cells.append(std::move(cell));
        }
        // The order of these two appends puts "+" before "−", both after the last member.
        if (invite)
            cells.append(actionCell(u"add"_s, false));
        if (_canManage)
            cells.append(actionCell(u"remove"_s, _removeMode));
    }
    // The grid is filled before the signal, so a handler of infoChanged finds cells and properties
    // in step. The signal is sent on every reread, without comparing old and new values.
    _grid.show(cells);
    emit infoChanged();
}

// ---- the grid's actions ----

void GroupInfoModel::tapMember(const QString &userId)
{
    if (!_profile)
        return;
    const std::optional<GroupMember> member = _profile->memberOf(userId);
    // Worked out again from the profile rather than taken from the cell. Oneself, the owner and an
    // id that is no longer a member all lead to the profile request instead.
    const bool removable = _removeMode && _canManage && member && userId != _me && member->role != GroupMemberRole::owner;
    if (!removable) {
        emit profileRequested(userId);
        return;
    }
    // No question: remove mode is itself the confirmation, and it stays on for the next one.
    _runGroupRequest(_provider->removeGroupMember(_chatId, userId), "removeGroupMember");
}

void GroupInfoModel::endRemoveMode()
{
    if (!_removeMode)
        return;
    _removeMode = false;
    _reread();
}

void GroupInfoModel::toggleRemoveMode()
{
    _removeMode = !_removeMode;
    // The mode is stored inside the cells as removable and active, so they have to be rebuilt for
    // the flip to show.
    _reread();
}

// ---- switches ----

void GroupInfoModel::togglePin()
{
    // The provider applies the pin at once and puts it right itself when the server refuses.
    if (_provider && _chat)
        _provider->togglePin(_chatId);
}

void GroupInfoModel::toggleMute()
{
    if (_provider && _chat)
        fireAndForget(_reportMute(this, _provider, _chatId), "toggleMute");
}

void GroupInfoModel::setMuteAllOn(bool on)
{
    if (_provider && _profile && _canManage)
        _runGroupRequest(_provider->setGroupMuteAll(_chatId, on), "setGroupMuteAll");
}

void GroupInfoModel::setOnlyAdminsCanInviteOn(bool on)
{
    // _isOwner is true only with a profile, so that needs no test of its own. Each of these two
    // setters fills one argument and passes std::nullopt for the other setting.
    if (_provider && _isOwner)
        _runGroupRequest(_provider->setGroupSetting(_chatId, on, std::nullopt), "setGroupSetting");
}

void GroupInfoModel::setOnlyAdminsCanEditInfoOn(bool on)
{
    if (_provider && _isOwner)
        _runGroupRequest(_provider->setGroupSetting(_chatId, std::nullopt, on), "setGroupSetting");
}

// ---- editors ----

void GroupInfoModel::saveGroupName(const QString &text)
{
    const QString name = text.trimmed();
    // Checked after trimming: "  Team " is sent as "Team", while a name of spaces alone sends
    // nothing.
    if (!_provider || !_profile || !_canEdit || name.isEmpty())
        return;
    _runGroupRequest(_provider->updateGroupInfo(_chatId, name, std::nullopt), "updateGroupInfo title");
}

void GroupInfoModel::saveNotice(const QString &text)
{
    if (!_provider || !_profile || !_canEdit)
        return;
    // An empty text is still a value here, unlike the std::nullopt given for the name, and that is
    // how a notice gets cleared.
    _runGroupRequest(_provider->updateGroupInfo(_chatId, std::nullopt, text.trimmed()), "updateGroupInfo description");
}

void GroupInfoModel::saveNickname(const QString &text)
{
    // The provider refuses a nickname over the limit itself, with the text the page shows.
    if (_provider && _profile)
        _runGroupRequest(_provider->setGroupNickname(_chatId, text.trimmed()), "setGroupNickname");
}

// ---- history, leaving ----

void GroupInfoModel::clearHistory()
{
    if (!_provider || !_chat)
        return;
    _provider->clearChatHistory(_chatId);
    // Shown at once, whatever the server later answers.
    emit snack(kHistoryCleared);
}

void GroupInfoModel::requestLeave()
{
    if (!_profile)
        return;
    if (_isOwner)
        emit snack(ImProvider::kOwnerMustTransfer);
    else
        emit leaveConfirmationRequested();
}

void GroupInfoModel::leave()
{
    // The role is tested again because it may have changed while the confirmation was open.
    // leave() and dissolve() exclude each other through _isOwner.
    if (_provider && _profile && !_isOwner)
        fireAndForget(_reportDeparture(this, _provider->leaveGroup(_chatId)), "leaveGroup");
}

void GroupInfoModel::dissolve()
{
    if (_provider && _profile && _isOwner)
        fireAndForget(_reportDeparture(this, _provider->dissolveGroup(_chatId)), "dissolveGroup");
}

// ---- continuations ----

void GroupInfoModel::_runGroupRequest(QCoro::Task<std::optional<QString>> &&request, const char *what)
{
    fireAndForget(_reportGroupRequest(this, std::move(request)), what);
}

// The task is taken by value so that the coroutine owns it across the wait; a reference would
// outlive the caller's temporary. Being static, the coroutine reaches the model only through self.
QCoro::Task<void> GroupInfoModel::_reportGroupRequest(
    QPointer<GroupInfoModel> self, QCoro::Task<std::optional<QString>> request)
{
    const std::optional<QString> error = co_await std::move(request);
    if (self && error)
        emit self->toast(*error);
    // Success shows nothing: the provider's change brings the new value.
}

QCoro::Task<void> GroupInfoModel::_reportMute(QPointer<GroupInfoModel> self, QPointer<ImProvider> provider, QString chatId)
{
    if (!provider)
        co_return;
    const std::optional<QString> error = co_await provider->toggleMute(chatId);
    if (self && error)
        emit self->snack(*error);
}

QCoro::Task<void> GroupInfoModel::_reportDeparture(
    QPointer<GroupInfoModel> self, QCoro::Task<std::optional<QString>> request)
{
    const std::optional<QString> error = co_await std::move(request);
    if (!self)
        co_return;
    // The page is told to close only on success; after an error it stays open with the toast.
    if (error)
        emit self->toast(*error);
    else
        emit self->groupLeft();
}
