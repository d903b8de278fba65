#pragma once

#include "mobile/models/user.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Read: 1 owner, 2 admin, anything else member. Written: 2 promotes, 3 demotes.
enum class GroupMemberRole { owner, admin, member };

GroupMemberRole groupMemberRoleFromCode(qint64 code);
int groupMemberRoleCode(GroupMemberRole role);

struct GroupMember {
    QString userId;
    GroupMemberRole role = GroupMemberRole::member;
    QString nickname; // inside this group
    bool isMuted = false;

    bool operator==(const GroupMember &) const = default;
};

// The settings and member list of one group conversation.
struct GroupProfile {
    QString ownerId;
    QList<GroupMember> members;
    QString description; // the group notice
    bool onlyAdminsCanInvite = false;
    bool onlyAdminsCanEditInfo = false;
    bool muteAll = false;

    std::optional<GroupMember> memberOf(const QString &userId) const;
    GroupMemberRole roleOf(const QString &userId) const;
    // Administration follows the member's role and ownership follows ownerId; a server may list the
    // owner with an ordinary role, so neither implies the other.
    bool isAdmin(const QString &userId) const;
    bool isOwner(const QString &userId) const;

    bool operator==(const GroupProfile &) const = default;
};

// The two permission tests of the group pages; a group whose profile is not loaded grants nothing.
namespace group {
bool canManageMembers(const std::optional<GroupProfile> &profile, const QString &userId);
bool canEditInfo(const std::optional<GroupProfile> &profile, const QString &userId);
} // namespace group

// Throws JsonKindError on a value of the wrong kind.
GroupMember groupMemberFromJson(const QJsonObject &o);

// Every member entry must be an object. `onMember` sees each member object right after it has been
// read, in list order, so that the caller can feed its user directory while reading.
GroupProfile groupFromJson(
    const QJsonObject &o, const std::function<void(const QJsonObject &member)> &onMember = {});

// The directory entry a member object stands for, or none when the entry names nobody or names the
// signed-in user. Whether an entry for that id already exists (and so must stay) is the caller's test.
std::optional<User> memberDirectoryUser(const QJsonObject &member, const QString &signedInUserId);
