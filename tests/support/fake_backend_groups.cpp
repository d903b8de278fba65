/*
 * Serves the group routes on the same stored conversations as the chat routes. A handler on an
 * existing group first gets it through groupOf, which settles membership and type, then checks
 * rights with requireAdmin or requireOwner, and only then edits the group in place. Most edits end
 * in answer, which pushes a change frame and returns the caller's view; dissolving and leaving
 * return an empty object instead. Rights rest on _groupRole, where a lower number means more
 * power.
 */
#include "support/fake_backend.h"

#include <QJsonArray>
#include <QJsonValue>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kOwner = 1;
constexpr int kAdmin = 2;
constexpr int kMember = 3;

// A user id in a body: the server takes JSON integers only.
QString bodyUserId(const QJsonValue &v)
{
    // Casting to qint64 and back exposes fractions: 42 gives "42", while 1.5 becomes 1 and is
    // refused. The string "42" is refused as well, because it is not a JSON number.
    if (!v.isDouble() || v.toDouble() != double(qint64(v.toDouble())))
        throw FakeFailure{u"参数错误"_s};
    return QString::number(qint64(v.toDouble()));
}

} // namespace

// ownerId alone decides who the owner is; a stored role of 1 on anyone else counts as plain
// member. A non-member gets 0.
int FakeBackend::_groupRole(const FakeConversation &c, const QString &userId) const
{
    if (userId == c.ownerId)
        return kOwner;
    const auto it = c.members.find(userId);
    if (it == c.members.end())
        return 0;
    return it->second.role == kAdmin ? kAdmin : kMember;
}

// Sets the fields directly, with no rights check and no frame pushed. An unknown id is ignored.
void FakeBackend::setGroupInfo(const QString &conversationId, const QString &description, bool muteAll,
    bool onlyAdminsCanInvite, bool onlyAdminsCanEditInfo)
{
    auto it = _conversations.find(conversationId);
    if (it == _conversations.end())
        return;
    it->second.description = description;
    it->second.muteAll = muteAll;
    it->second.onlyAdminsCanInvite = onlyAdminsCanInvite;
    it->second.onlyAdminsCanEditInfo = onlyAdminsCanEditInfo;
}

void FakeBackend::_installGroupRoutes()
{
    const QString post = u"POST"_s;
    const QString put = u"PUT"_s;
    const QJsonObject changed{{u"type"_s, u"conversation"_s}};

    // A group the caller belongs to; a private conversation is no group.
    const auto groupOf = [this](const QString &id, const QString &userId) -> FakeConversation & {
        // The explicit reference return type matters: without it the lambda would return a copy,
        // and the handlers' edits would be lost.
        FakeConversation &c = _memberConversation(id, userId);
        if (c.type != 2)
            throw FakeFailure{u"不是群聊"_s};
        return c;
    };
    const auto requireAdmin = [this](const FakeConversation &c, const QString &userId) {
        // Passes 1 and 2 and refuses 3. A non-member's 0 would pass too, so membership has to be
        // settled by groupOf beforehand.
        if (_groupRole(c, userId) > kAdmin)
            throw FakeFailure{u"仅群主和管理员可以操作"_s, 403};
    };
    const auto requireOwner = [this](const FakeConversation &c, const QString &userId) {
        if (_groupRole(c, userId) != kOwner)
            throw FakeFailure{u"仅群主可以操作"_s, 403};
    };
    // Every change is told to every member and answered with the conversation as the caller sees it.
    const auto answer = [this, changed](const QString &id, const QString &userId) {
        // Runs after the edit, so members who react to the frame find the new state.
        pushToMembers(id, changed, userId);
        return FakeReply::ok(conversationJson(id, userId));
    };

    route(post, u"/api/v1/groups"_s, [this, answer](Call &call) {
        const QJsonObject b = call.body();
        const QString title = b.value("title"_L1).toString().trimmed();
        if (title.isEmpty())
            throw FakeFailure{u"请填写群名称"_s};
        QStringList members;
        // The ids are gone through before createGroup runs, so a malformed one leaves no half-made
        // group behind. Without member_ids the loop is empty and the group starts with its owner
        // alone.
        for (const QJsonValue &v : b.value("member_ids"_L1).toArray()) {
            const QString id = bodyUserId(v);
            _account(id);
            members.append(id);
        }
        const QString id = createGroup(call.userId, title, members);
        _conversations[id].description = b.value("description"_L1).toString();
        return answer(id, call.userId);
    });

    route(post, u"/api/v1/groups/([^/]+)/members"_s, [this, groupOf, requireAdmin, answer](Call &call) {
        FakeConversation &c = groupOf(call.args.at(0), call.userId);
        // Any member may invite unless this flag is set.
        if (c.onlyAdminsCanInvite)
            requireAdmin(c, call.userId);
        const QJsonValue ids = call.body().value("user_ids"_L1);
        if (!ids.isArray() || ids.toArray().isEmpty())
            throw FakeFailure{u"请选择成员"_s};
        for (const QJsonValue &v : ids.toArray()) {
            const QString id = bodyUserId(v);
            _account(id);
            // Someone already in the group keeps their role, nickname and mute state, and an id
            // listed twice is added once.
            if (c.members.count(id) == 0) {
                c.memberIds.append(id);
                c.members[id] = {};
            }
        }
        return answer(c.id, call.userId);
    });

    route(u"DELETE"_s, u"/api/v1/groups/([^/]+)/members/([^/]+)"_s, [this, groupOf, requireAdmin, answer](Call &call) {
        FakeConversation &c = groupOf(call.args.at(0), call.userId);
        requireAdmin(c, call.userId);
        const QString target = call.args.at(1);
        if (c.members.count(target) == 0)
            throw FakeFailure{u"成员不存在"_s, 404};
        // The caller can't remove themselves here; leaving has its own route. An admin may remove
        // another admin, but not the owner.
        if (target == call.userId || _groupRole(c, target) == kOwner)
            throw FakeFailure{u"不能移出该成员"_s, 403};
        c.members.erase(target);
        c.memberIds.removeAll(target);
        // Sent directly, because the target has left the member list by the time answer tells the
        // members.
        pushToUser(target, QJsonObject{{u"type"_s, u"conversation_removed"_s}, {u"conversation_id"_s, c.id}});
        return answer(c.id, call.userId);
    });

    route(put, u"/api/v1/groups/([^/]+)/members/([^/]+)"_s, [groupOf, requireAdmin, requireOwner, answer](Call &call) {
        FakeConversation &c = groupOf(call.args.at(0), call.userId);
        const QString target = call.args.at(1);
        if (c.members.count(target) == 0)
            throw FakeFailure{u"成员不存在"_s, 404};
        FakeMemberState &m = c.members[target];
        const QJsonObject b = call.body();
        // Each key present in the body is handled on its own, with its own right: role needs the
        // owner, is_muted an admin, and nickname an admin only when it is someone else's.
        if (b.contains("role"_L1)) {
            requireOwner(c, call.userId);
            const int role = b.value("role"_L1).toInt();
            // Ownership can't be handed out here, only through transfer. A role that is not an
            // integer reads as 0 and is refused too.
            if ((role != kAdmin && role != kMember) || target == c.ownerId)
                throw FakeFailure{u"参数错误"_s};
            m.role = role;
        }
        if (b.contains("is_muted"_L1)) {
            requireAdmin(c, call.userId);
            if (target == c.ownerId || target == call.userId)
                throw FakeFailure{u"不能禁言该成员"_s, 403};
            m.groupMuted = b.value("is_muted"_L1).toBool();
        }
        if (b.contains("nickname"_L1)) {
            if (target != call.userId)
                requireAdmin(c, call.userId);
            const QString nickname = b.value("nickname"_L1).toString().trimmed();
            // Counts code points, not UTF-16 units: 32 emoji of two units each pass, although
            // size() would say 64. An empty nickname is allowed and clears the old one.
            if (nickname.toUcs4().size() > 32)
                throw FakeFailure{u"群昵称不能超过 32 个字"_s};
            m.groupNickname = nickname;
        }
        return answer(c.id, call.userId);
    });

    route(post, u"/api/v1/groups/([^/]+)/transfer"_s, [groupOf, requireOwner, answer](Call &call) {
        FakeConversation &c = groupOf(call.args.at(0), call.userId);
        requireOwner(c, call.userId);
        const QString target = bodyUserId(call.body().value("user_id"_L1));
        if (c.members.count(target) == 0 || target == call.userId)
            throw FakeFailure{u"成员不存在"_s, 404};
        // ownerId is what gives the rights; the two stored roles are brought in line with it. The
        // former owner becomes a plain member, not an admin.
        c.ownerId = target;
        c.members[target].role = kOwner;
        c.members[call.userId].role = kMember;
        return answer(c.id, call.userId);
    });

    route(put, u"/api/v1/groups/([^/]+)"_s, [groupOf, requireAdmin, requireOwner, answer](Call &call) {
        FakeConversation &c = groupOf(call.args.at(0), call.userId);
        const QJsonObject b = call.body();
        // All checks first: a refused request changes nothing.
        if (b.contains("only_admins_can_invite"_L1) || b.contains("only_admins_can_edit_info"_L1))
            requireOwner(c, call.userId);
        if (b.contains("mute_all"_L1))
            requireAdmin(c, call.userId);
        // Any member may edit the title and description while the flag is off. If such a member
        // also sends mute_all, the check above refuses the whole request and the title stays as it
        // was.
        if ((b.contains("title"_L1) || b.contains("description"_L1)) && c.onlyAdminsCanEditInfo)
            requireAdmin(c, call.userId);
        if (b.contains("title"_L1) && b.value("title"_L1).toString().trimmed().isEmpty())
            throw FakeFailure{u"请填写群名称"_s};
        // From here on only keys that were sent are written; the others keep their values.
        if (b.contains("only_admins_can_invite"_L1))
            c.onlyAdminsCanInvite = b.value("only_admins_can_invite"_L1).toBool();
        if (b.contains("only_admins_can_edit_info"_L1))
            c.onlyAdminsCanEditInfo = b.value("only_admins_can_edit_info"_L1).toBool();
        if (b.contains("mute_all"_L1))
            c.muteAll = b.value("mute_all"_L1).toBool();
        if (b.contains("title"_L1))
            c.title = b.value("title"_L1).toString().trimmed();
        if (b.contains("description"_L1))
            c.description = b.value("description"_L1).toString();
        return answer(c.id, call.userId);
    });

    route(post, u"/api/v1/groups/([^/]+)/dissolve"_s, [this, groupOf, requireOwner](Call &call) {
        FakeConversation &c = groupOf(call.args.at(0), call.userId);
        requireOwner(c, call.userId);
        removeConversation(c.id);
        return FakeReply::ok(QJsonObject());
    });

    route(post, u"/api/v1/groups/([^/]+)/leave"_s, [this, groupOf, changed](Call &call) {
        FakeConversation &c = groupOf(call.args.at(0), call.userId);
        // The owner has to transfer first, otherwise ownerId would name someone outside the group.
        // This also means that leaving can't empty a group.
        if (_groupRole(c, call.userId) == kOwner)
            throw FakeFailure{u"群主请先转让群主身份再退出"_s, 403};
        c.members.erase(call.userId);
        c.memberIds.removeAll(call.userId);
        // Pushed after the removal, so the member list no longer holds the one who left. The reply
        // is empty because conversationJson has nothing to show a non-member.
        pushToMembers(c.id, changed);
        return FakeReply::ok(QJsonObject());
    });
}
