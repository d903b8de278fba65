/*
 * Turns the JSON of a group into a GroupProfile and answers permission questions about it. Reading
 * runs from groupFromJson through groupMemberFromJson to the json readers, whose JsonKindError is
 * not caught here, so a caller gets a whole profile or none. The permission tests go from an
 * optional profile through isAdmin and roleOf to a linear search of the member list, while
 * ownership compares ownerId alone. memberDirectoryUser reads the same member objects separately,
 * for a directory entry rather than a GroupMember.
 */
#include "mobile/models/group_profile.h"

#include "mobile/models/color.h"
#include "mobile/models/json_reader.h"

using namespace Qt::StringLiterals;

GroupMemberRole groupMemberRoleFromCode(qint64 code)
{
    switch (code) {
    case 1:
        return GroupMemberRole::owner;
    case 2:
        return GroupMemberRole::admin;
    default:
        return GroupMemberRole::member;
    }
}

// An unknown code does not survive a round trip: 7 reads as member and is written as 3.
int groupMemberRoleCode(GroupMemberRole role)
{
    switch (role) {
    case GroupMemberRole::owner:
        return 1;
    case GroupMemberRole::admin:
        return 2;
    case GroupMemberRole::member:
        break;
    }
    return 3;
}

// Returns a copy of the first match, so the earlier entry wins when an id is listed twice.
std::optional<GroupMember> GroupProfile::memberOf(const QString &userId) const
{
    for (const GroupMember &m : members) {
        if (m.userId == userId)
            return m;
    }
    return std::nullopt;
}

// Someone missing from the list also gets member; only memberOf can tell the two apart.
GroupMemberRole GroupProfile::roleOf(const QString &userId) const
{
    const auto m = memberOf(userId);
    return m ? m->role : GroupMemberRole::member;
}

bool GroupProfile::isAdmin(const QString &userId) const
{
    const GroupMemberRole r = roleOf(userId);
    return r == GroupMemberRole::owner || r == GroupMemberRole::admin;
}

bool GroupProfile::isOwner(const QString &userId) const
{
    return ownerId == userId;
}

namespace group {

bool canManageMembers(const std::optional<GroupProfile> &profile, const QString &userId)
{
    return profile && profile->isAdmin(userId);
}

bool canEditInfo(const std::optional<GroupProfile> &profile, const QString &userId)
{
    if (!profile)
        return false;
    // Tested before the flag, because the owner may be listed with an ordinary role and would then
    // fail isAdmin.
    if (profile->isOwner(userId))
        return true;
    if (profile->onlyAdminsCanEditInfo)
        return profile->isAdmin(userId);
    // With the flag off, even an id missing from the member list passes.
    return true;
}

} // namespace group

GroupMember groupMemberFromJson(const QJsonObject &o)
{
    GroupMember m;
    m.userId = json::anyText(o, "user_id"_L1);
    // An absent role reads as 3 and so as member, while a role sent as a string throws.
    m.role = groupMemberRoleFromCode(json::integer(o, "role"_L1, 3));
    m.nickname = json::text(o, "nickname"_L1);
    m.isMuted = json::isTrue(o, "is_muted"_L1);
    // Dropped, but still held to its kind.
    json::optText(o, "joined_at"_L1);
    return m;
}

GroupProfile groupFromJson(
    const QJsonObject &o, const std::function<void(const QJsonObject &member)> &onMember)
{
    GroupProfile g;
    g.ownerId = json::anyText(o, "owner_id"_L1);
    if (const auto list = json::optArray(o, "members"_L1)) {
        for (const QJsonValue &entry : *list) {
            // Unlike the other lists, a stray entry here means a corrupt member list, not noise.
            if (!entry.isObject())
                throw JsonKindError(u"members"_s);
            const QJsonObject member = entry.toObject();
            // The callback below runs before later entries and fields are read, so whatever it did
            // stays done if one of those throws.
            g.members.append(groupMemberFromJson(member));
            if (onMember)
                onMember(member);
        }
    }
    g.description = json::text(o, "description"_L1);
    g.onlyAdminsCanInvite = json::isTrue(o, "only_admins_can_invite"_L1);
    g.onlyAdminsCanEditInfo = json::isTrue(o, "only_admins_can_edit_info"_L1);
    g.muteAll = json::isTrue(o, "mute_all"_L1);
    return g;
}

std::optional<User> memberDirectoryUser(const QJsonObject &member, const QString &signedInUserId)
{
    // An entry without a user id would otherwise enter the directory under the text "null".
    if (json::isAbsent(member.value("user_id"_L1)))
        return std::nullopt;
    // A numeric id is accepted too: 42 becomes "42" before it is compared with the signed-in id.
    const QString id = json::anyText(member, "user_id"_L1);
    if (id.isEmpty() || id == signedInUserId)
        return std::nullopt;
    User u;
    u.id = id;
    u.imNumber = json::text(member, "im_number"_L1);
    u.nickname = json::text(member, "display_name"_L1);
    u.username = json::text(member, "username"_L1);
    u.avatarColor = argb::parse(json::optText(member, "avatar_color"_L1));
    const QString avatar = json::text(member, "avatar"_L1);
    if (!avatar.isEmpty())
        u.avatar = avatar;
    return u;
}
