/*
 * Runs group chat operations against the server and folds the answers into the session state. An
 * operation builds its path and JSON body first, so an unusable id ends it before a request goes
 * out. Most then go through _mutateGroup, which sends the request, checks that the session is
 * still the same one and hands a conversation in the answer to _applyConversation. That method
 * updates the chat list, group profiles and known users together, then notifies. Failures come
 * back as values rather than exceptions: an error text, or a ChatOpenResult from createGroup.
 */
#include "mobile/core/api/api_path.h"
#include "mobile/models/json_reader.h"
#include "mobile/providers/im_provider.h"
#include "mobile/providers/operation_boundary.h"
#include "mobile/providers/provider_answers.h"

#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>
#include <stdexcept>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using provider_detail::objectAnswer;

namespace {

// The server takes user ids as JSON integers; anything but a plain decimal number is not an id.
qint64 userIdNumber(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok, 10);
    // toLongLong skips surrounding whitespace and accepts a leading plus, so " 42" and "+42" would
    // both parse as 42; the extra tests reject them. Empty text and numbers beyond 64 bits already
    // leave ok false.
    if (!ok || id.trimmed() != id || id.startsWith(u'+'))
        throw JsonKindError(u"user_id"_s);
    return n;
}

// One bad id throws and abandons the whole list, so a request never goes out with some of the ids
// silently missing. Callers must be ready to catch.
QJsonArray userIdNumbers(const QList<QString> &ids)
{
    QJsonArray numbers;
    for (const QString &id : ids)
        numbers.append(userIdNumber(id));
    return numbers;
}

// An id that cannot be a path segment fails the operation rather than reaching another endpoint.
std::optional<QString> groupPath(const QString &chatId)
{
    try {
        return ApiPath("groups").id(chatId).toString();
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

std::optional<QString> memberPath(const QString &chatId, const QString &userId)
{
    try {
        return ApiPath("groups").id(chatId).add("members").id(userId).toString();
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

std::optional<QString> groupActionPath(const QString &chatId, api_path::Literal action)
{
    try {
        return ApiPath("groups").id(chatId).add(action).toString();
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

} // namespace

// ---- the two tests ----

bool ImProvider::canManageMembers(const QString &chatId, const QString &userId) const
{
    // Judges by whatever groupProfileFor finds for the chat. The operations below do not consult
    // this test or the next one before sending.
    return group::canManageMembers(groupProfileFor(chatId), userId);
}

bool ImProvider::canEditGroupInfo(const QString &chatId, const QString &userId) const
{
    return group::canEditInfo(groupProfileFor(chatId), userId);
}

// ---- applying the server's answer ----

void ImProvider::_applyConversation(const QJsonObject &o)
{
    const QString signedInId = _session.signedInUser ? _session.signedInUser->id : QString();
    Chat chat = _chatFromJson(o);
    std::optional<GroupProfile> profile;
    QList<User> members;
    // Without a group object the profile stays empty, and the one already stored for this chat is
    // left alone further down.
    if (const QJsonValue group = o.value("group"_L1); group.isObject()) {
        // The callback gathers directory users while the group is being read. They wait in a local
        // list, so an exception halfway through leaves the session untouched.
        profile = groupFromJson(group.toObject(), [&](const QJsonObject &member) {
            if (std::optional<User> user = memberDirectoryUser(member, signedInId))
                members.append(std::move(*user));
        });
    }

    // Copied because chat is moved into the list before the id is needed as the key for the
    // profile.
    const QString chatId = chat.id;
    // Everything is read; only now does the state change.
    auto &list = _session.chats.list;
    const auto old = std::find_if(list.begin(), list.end(), [&](const Chat &c) { return c.id == chat.id; });
    // A known chat is replaced where it stands and a new one goes to the front. The typing flag is
    // carried over from the old entry, since the replacement would otherwise overwrite it.
    if (old != list.end()) {
        chat.isTyping = old->isTyping;
        *old = std::move(chat);
    } else {
        list.prepend(std::move(chat));
    }
    if (profile)
        _session.groups.profiles.insert(chatId, std::move(*profile));
    for (User &user : members) {
        // Only fills gaps: a user already in the directory keeps the existing entry, even if the
        // member data differs.
        if (!_session.users.knownUsers.contains(user.id))
            _session.users.knownUsers.insert(user.id, std::move(user));
    }
    _notify({ChangeSet::chats, ChangeSet::groups, ChangeSet::users});
}

// Resolves to nullopt on success and otherwise to what failureOf makes of the exception. Any
// method other than "put" or "delete" is sent as a post. The parameters are taken by value so that
// they live in the coroutine across the await.
QCoro::Task<std::optional<QString>> ImProvider::_mutateGroup(QString path, QString method,
    std::optional<OrderedJsonObject> body)
{
    const SessionGuard guard = _guard();
    try {
        QJsonValue answer;
        if (method == "put"_L1)
            answer = co_await _api.put(path, body.value_or(OrderedJsonObject()));
        else if (method == "delete"_L1)
            answer = co_await _api.del(path);
        else
            answer = co_await _api.post(path, body.value_or(OrderedJsonObject()));
        // Must stay between the await and the first state change, because the session may have
        // ended while the request was in flight.
        _ensureLive(guard);
        // An answer that is not an object, or has no id, still counts as success; it just changes
        // nothing locally.
        if (answer.isObject() && !json::isAbsent(answer.toObject().value("id"_L1)))
            _applyConversation(answer.toObject());
        co_return std::nullopt;
    } catch (...) {
        co_return failureOf(std::current_exception(), kGroupOperationFailed, "_mutateGroup");
    }
}

// ---- operations ----

QCoro::Task<ChatOpenResult> ImProvider::createGroup(QString title, QList<QString> memberIds, QString description)
{
    const SessionGuard guard = _guard();
    try {
        // Built inside the try because userIdNumbers can throw; a bad member id then fails the
        // creation before anything is posted.
        const OrderedJsonObject body{
            {u"title"_s, title},
            {u"description"_s, description},
            {u"member_ids"_s, userIdNumbers(memberIds)},
        };
        const QJsonObject o = objectAnswer(co_await _api.post(ApiPath("groups"), body));
        _ensureLive(guard);
        // An answer without an id names no conversation the user could be taken to.
        const QJsonValue id = o.value("id"_L1);
        // Checked before _applyConversation, so an unusable answer adds no chat to the list.
        if (json::isAbsent(id) || json::anyText(id).isEmpty())
            throw JsonKindError(u"id"_s);
        _applyConversation(o);
        co_return ChatOpenResult{.chatId = json::anyText(id), .error = std::nullopt};
    } catch (...) {
        co_return ChatOpenResult{
            .chatId = std::nullopt,
            .error = failureOf(std::current_exception(), kGroupCreateFailed, "createGroup"),
        };
    }
}

QCoro::Task<std::optional<QString>> ImProvider::addGroupMembers(QString chatId, QList<QString> userIds)
{
    const std::optional<QString> path = groupActionPath(chatId, "members");
    if (!path)
        co_return kGroupOperationFailed;
    QJsonObject body;
    // The ids are converted outside _mutateGroup, so its catch does not cover them and this one is
    // needed.
    try {
        body.insert(u"user_ids"_s, userIdNumbers(userIds));
    } catch (...) {
        co_return failureOf(std::current_exception(), kGroupOperationFailed, "addGroupMembers");
    }
    co_return co_await _mutateGroup(*path, u"post"_s, body);
}

QCoro::Task<std::optional<QString>> ImProvider::removeGroupMember(QString chatId, QString userId)
{
    const std::optional<QString> path = memberPath(chatId, userId);
    if (!path)
        co_return kGroupOperationFailed;
    co_return co_await _mutateGroup(*path, u"delete"_s, std::nullopt);
}

QCoro::Task<std::optional<QString>> ImProvider::toggleMemberMute(QString chatId, QString userId)
{
    const auto profile = groupProfileFor(chatId);
    // The current mute state comes from the stored profile, so an unknown group or member ends
    // here without a request.
    const std::optional<GroupMember> member = profile ? profile->memberOf(userId) : std::nullopt;
    if (!member)
        co_return kNoSuchMember;
    const std::optional<QString> path = memberPath(chatId, userId);
    if (!path)
        co_return kGroupOperationFailed;
    QJsonObject body;
    // Sends the wanted state, not a flip command: a member stored as muted gives is_muted false.
    // Two calls made before the stored profile changes therefore send the same value.
    body.insert(u"is_muted"_s, !member->isMuted);
    co_return co_await _mutateGroup(*path, u"put"_s, body);
}

QCoro::Task<std::optional<QString>> ImProvider::promoteToAdmin(QString chatId, QString userId)
{
    co_return co_await _setMemberRole(chatId, userId, GroupMemberRole::admin);
}

QCoro::Task<std::optional<QString>> ImProvider::demoteAdmin(QString chatId, QString userId)
{
    co_return co_await _setMemberRole(chatId, userId, GroupMemberRole::member);
}

QCoro::Task<std::optional<QString>> ImProvider::_setMemberRole(QString chatId, QString userId, GroupMemberRole role)
{
    const std::optional<QString> path = memberPath(chatId, userId);
    if (!path)
        co_return kGroupOperationFailed;
    QJsonObject body;
    body.insert(u"role"_s, groupMemberRoleCode(role));
    co_return co_await _mutateGroup(*path, u"put"_s, body);
}

QCoro::Task<std::optional<QString>> ImProvider::setMemberGroupNickname(QString chatId, QString userId, QString nickname)
{
    // The limit applies to the trimmed text, and a length equal to it still passes. A nickname of
    // spaces only becomes an empty string and is still sent.
    const QString trimmed = nickname.trimmed();
    // Code points, not characters: an emoji joined from several counts several times, as the server
    // counts it.
    if (trimmed.toUcs4().size() > kMaxGroupNicknameLength)
        co_return kGroupNicknameTooLong;
    const std::optional<QString> path = memberPath(chatId, userId);
    if (!path)
        co_return kGroupOperationFailed;
    QJsonObject body;
    body.insert(u"nickname"_s, trimmed);
    co_return co_await _mutateGroup(*path, u"put"_s, body);
}

QCoro::Task<std::optional<QString>> ImProvider::setGroupNickname(QString chatId, QString nickname)
{
    co_return co_await setMemberGroupNickname(chatId, currentUser().id, nickname);
}

// The chat id travels in the path, while the user id goes into the body and so must pass the
// numeric check.
QCoro::Task<std::optional<QString>> ImProvider::transferOwnership(QString chatId, QString userId)
{
    const std::optional<QString> path = groupActionPath(chatId, "transfer");
    if (!path)
        co_return kGroupOperationFailed;
    QJsonObject body;
    try {
        body.insert(u"user_id"_s, userIdNumber(userId));
    } catch (...) {
        co_return failureOf(std::current_exception(), kGroupOperationFailed, "transferOwnership");
    }
    co_return co_await _mutateGroup(*path, u"post"_s, body);
}

QCoro::Task<std::optional<QString>> ImProvider::setGroupSetting(QString chatId,
    std::optional<bool> onlyAdminsCanInvite, std::optional<bool> onlyAdminsCanEditInfo)
{
    const std::optional<QString> path = groupPath(chatId);
    if (!path)
        co_return kGroupOperationFailed;
    // Only the settings that were given enter the body: true and nullopt send just
    // only_admins_can_invite. With neither given, an empty object is still sent.
    OrderedJsonObject body;
    if (onlyAdminsCanInvite)
        body.insert(u"only_admins_can_invite"_s, *onlyAdminsCanInvite);
    if (onlyAdminsCanEditInfo)
        body.insert(u"only_admins_can_edit_info"_s, *onlyAdminsCanEditInfo);
    co_return co_await _mutateGroup(*path, u"put"_s, body);
}

QCoro::Task<std::optional<QString>> ImProvider::setGroupMuteAll(QString chatId, bool muteAll)
{
    const std::optional<QString> path = groupPath(chatId);
    if (!path)
        co_return kGroupOperationFailed;
    QJsonObject body;
    body.insert(u"mute_all"_s, muteAll);
    co_return co_await _mutateGroup(*path, u"put"_s, body);
}

QCoro::Task<std::optional<QString>> ImProvider::updateGroupInfo(QString chatId, std::optional<QString> title,
    std::optional<QString> description)
{
    const std::optional<QString> path = groupPath(chatId);
    if (!path)
        co_return kGroupOperationFailed;
    // An absent value leaves its key out, whereas an empty string is sent as one, so the two are
    // not interchangeable.
    OrderedJsonObject body;
    if (title)
        body.insert(u"title"_s, *title);
    if (description)
        body.insert(u"description"_s, *description);
    co_return co_await _mutateGroup(*path, u"put"_s, body);
}

QCoro::Task<std::optional<QString>> ImProvider::dissolveGroup(QString chatId)
{
    const std::optional<QString> path = groupActionPath(chatId, "dissolve");
    if (!path)
        co_return kGroupOperationFailed;
    // Taken before the await so that it stands for the session that asked, not the one current
    // when the answer arrives.
    const SessionGuard guard = _guard();
    if (std::optional<QString> error = co_await _mutateGroup(*path, u"post"_s, QJsonObject()))
        co_return error;
    // A success that lands after sign-out must not touch the next session's list.
    if (guard.live())
        _dropConversation(chatId);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ImProvider::leaveGroup(QString chatId)
{
    // Refuses the owner without a request, but only if a profile is stored; otherwise the request
    // goes ahead.
    if (const auto profile = groupProfileFor(chatId); profile && profile->isOwner(currentUser().id))
        co_return kOwnerMustTransfer;
    const std::optional<QString> path = groupActionPath(chatId, "leave");
    if (!path)
        co_return kGroupOperationFailed;
    const SessionGuard guard = _guard();
    if (std::optional<QString> error = co_await _mutateGroup(*path, u"post"_s, QJsonObject()))
        co_return error;
    // Dropping comes after _mutateGroup, since an answer carrying the conversation would have put
    // it back in the list. On an error the chat stays.
    if (guard.live())
        _dropConversation(chatId);
    co_return std::nullopt;
}
