/*
 * Checks how a group and its members are read from server JSON, and which rights follow from the
 * result. groupFromJson builds the profile and passes the raw member objects on to a callback, and
 * memberDirectoryUser turns one such object into a directory user. Ownership is decided by
 * owner_id and administration by the role in the member list, so the two can disagree, and several
 * tests depend on that. One field of the wrong kind makes the whole read throw JsonKindError, with
 * no partial group.
 */
#include "json_fixture.h"
#include "mobile/models/group_profile.h"
#include "mobile/models/json_reader.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Has to come before the first addColumn with this type, since a template cannot be specialised
// after it has been used.
Q_DECLARE_METATYPE(GroupMemberRole)

class TstGroupRecords : public QObject {
    Q_OBJECT
private slots:
    // Only codes 1 and 2 raise a member above the plain role in this table; 0, 7, null and a
    // missing role all read as member.
    void memberRole_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<GroupMemberRole>("role");
        QTest::newRow("1 owner") << QByteArray(R"({"user_id":1,"role":1})") << GroupMemberRole::owner;
        QTest::newRow("2 admin") << QByteArray(R"({"user_id":1,"role":2})") << GroupMemberRole::admin;
        QTest::newRow("3 member") << QByteArray(R"({"user_id":1,"role":3})") << GroupMemberRole::member;
        QTest::newRow("7 member") << QByteArray(R"({"user_id":1,"role":7})") << GroupMemberRole::member;
        QTest::newRow("0 member") << QByteArray(R"({"user_id":1,"role":0})") << GroupMemberRole::member;
        QTest::newRow("absent member") << QByteArray(R"({"user_id":1})") << GroupMemberRole::member;
        QTest::newRow("null member") << QByteArray(R"({"user_id":1,"role":null})") << GroupMemberRole::member;
        // The fraction is cut off, so 2.7 is read as 2 and gives admin; rounding would give 3 and
        // a plain member.
        QTest::newRow("fraction truncated")
            << QByteArray(R"({"user_id":1,"role":2.7})") << GroupMemberRole::admin;
    }
    void memberRole()
    {
        QFETCH(QByteArray, entry);
        QFETCH(GroupMemberRole, role);
        QCOMPARE(groupMemberFromJson(jsonObject(entry.constData())).role, role);
    }

    // Reading accepts several codes for a plain member, but writing gives just 3. A member read
    // with code 7 is therefore written back as 3.
    void writtenRoleCodes()
    {
        QCOMPARE(groupMemberRoleCode(GroupMemberRole::admin), 2);
        QCOMPARE(groupMemberRoleCode(GroupMemberRole::member), 3);
        QCOMPARE(groupMemberRoleCode(GroupMemberRole::owner), 1);
    }

    void readsProfile()
    {
        // The callback below captures this list by reference, so it has to be declared before the
        // call and outlive it.
        QStringList seen;
        // Ids come as a number in one member and as text in the other, and both must end as text.
        // The two switches that are not a real JSON true are read as off and do not throw.
        const GroupProfile g = groupFromJson(jsonObject(R"({
            "owner_id": 100,
            "description": "notice",
            "only_admins_can_invite": true,
            "only_admins_can_edit_info": 1,
            "mute_all": "true",
            "members": [
                {"user_id": 100, "role": 3, "nickname": "boss", "is_muted": false, "joined_at": "2024-01-01T00:00:00Z"},
                {"user_id": "7", "role": 2, "is_muted": true}
            ]})"),
            [&](const QJsonObject &m) { seen << json::anyText(m, QLatin1StringView("user_id")); });
        QCOMPARE(g.ownerId, QStringLiteral("100"));
        QCOMPARE(g.description, QStringLiteral("notice"));
        QVERIFY(g.onlyAdminsCanInvite);
        QVERIFY(!g.onlyAdminsCanEditInfo); // only the JSON value true counts
        QVERIFY(!g.muteAll);
        QCOMPARE(g.members.size(), 2);
        // This user is the owner by owner_id, yet the stored role stays the listed 3; the reader
        // does not correct one from the other.
        QCOMPARE(g.members[0], (GroupMember{u"100"_s, GroupMemberRole::member, u"boss"_s, false}));
        QCOMPARE(g.members[1], (GroupMember{u"7"_s, GroupMemberRole::admin, QString(), true}));
        // The callback receives the raw objects in list order, so it can read keys that
        // GroupMember does not keep.
        QCOMPARE(seen, (QStringList{u"100"_s, u"7"_s}));
    }

    void defaultsWhenAbsent()
    {
        // A null description counts as absent and gives an empty text, while a list in the same
        // place throws.
        const GroupProfile g = groupFromJson(jsonObject(R"({"owner_id":"5","description":null})"));
        QVERIFY(g.members.isEmpty());
        QVERIFY(g.description.isEmpty());
        QVERIFY(!g.onlyAdminsCanInvite && !g.onlyAdminsCanEditInfo && !g.muteAll);
    }

    void wrongKindFailsWholeRead_data()
    {
        QTest::addColumn<QByteArray>("group");
        QTest::newRow("members not a list") << QByteArray(R"({"members":{"user_id":1}})");
        // The first member is valid, but the 5 after it fails the read of the whole group. Moment
        // comments behave differently: there an entry that is not an object is skipped.
        QTest::newRow("member not an object") << QByteArray(R"({"members":[{"user_id":1},5]})");
        QTest::newRow("member null entry") << QByteArray(R"({"members":[null]})");
        QTest::newRow("role as text") << QByteArray(R"({"members":[{"user_id":1,"role":"2"}]})");
        QTest::newRow("nickname as number") << QByteArray(R"({"members":[{"user_id":1,"nickname":3}]})");
        // The kind of joined_at is checked although the members compared in readsProfile show no
        // such value.
        QTest::newRow("joined_at as number") << QByteArray(R"({"members":[{"user_id":1,"joined_at":3}]})");
        QTest::newRow("description as list") << QByteArray(R"({"description":[]})");
    }
    void wrongKindFailsWholeRead()
    {
        QFETCH(QByteArray, group);
        QVERIFY_THROWS_EXCEPTION(JsonKindError, groupFromJson(jsonObject(group.constData())));
    }

    void rolesAndOwnership()
    {
        // User 1 owns the group but is listed as a plain member, user 3 is listed as owner without
        // being it, and user 2 appears twice with different roles.
        const GroupProfile g = groupFromJson(jsonObject(R"({"owner_id": 1, "members": [
            {"user_id": 1, "role": 3}, {"user_id": 2, "role": 2}, {"user_id": 3, "role": 1},
            {"user_id": 2, "role": 3}]})"));
        // Ownership follows owner_id, administration the listed role.
        QVERIFY(g.isOwner(u"1"_s));
        QVERIFY(!g.isAdmin(u"1"_s));
        QVERIFY(g.isAdmin(u"2"_s)); // the first entry wins
        // The listed role 1 is enough for admin rights, even though owner_id names somebody else.
        QVERIFY(g.isAdmin(u"3"_s));
        QVERIFY(!g.isOwner(u"3"_s));
        // An unknown id gets the plain member role. Code that has to know whether somebody belongs
        // to the group must ask memberOf, which returns nothing here.
        QCOMPARE(g.roleOf(u"9"_s), GroupMemberRole::member);
        QVERIFY(!g.isAdmin(u"9"_s));
        QVERIFY(!g.memberOf(u"9"_s));
        QCOMPARE(g.memberOf(u"2"_s)->role, GroupMemberRole::admin);
    }

    void permissions_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("onlyAdminsEdit");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("canManage");
        QTest::addColumn<bool>("canEdit");
        // Group: owner "1" listed as member, admin "2", member "3".
        QTest::newRow("not loaded") << false << false << u"1"_s << false << false;
        QTest::newRow("member, edit open") << true << false << u"3"_s << false << true;
        QTest::newRow("member, edit closed") << true << true << u"3"_s << false << false;
        QTest::newRow("admin, edit closed") << true << true << u"2"_s << true << true;
        // Managing members needs a listed admin role, which user 1 lacks, while editing the info
        // is also open to the user named by owner_id.
        QTest::newRow("owner by id, edit closed") << true << true << u"1"_s << false << true;
        // With editing open, the answer does not depend on being in the list, so an unknown id
        // gets true as well.
        QTest::newRow("stranger, edit open") << true << false << u"9"_s << false << true;
    }
    void permissions()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, onlyAdminsEdit);
        QFETCH(QString, user);
        QFETCH(bool, canManage);
        QFETCH(bool, canEdit);
        // Stays empty for the "not loaded" row. Without a profile both rights have to be false,
        // even though user 1 would own the group.
        std::optional<GroupProfile> profile;
        if (loaded) {
            // Filled by position in GroupProfile's member order; the flag from the row is the last
            // but one value, the switch that limits editing to admins.
            profile = GroupProfile{u"1"_s,
                {{u"1"_s, GroupMemberRole::member, {}, false}, {u"2"_s, GroupMemberRole::admin, {}, false},
                    {u"3"_s, GroupMemberRole::member, {}, false}},
                {}, false, onlyAdminsEdit, false};
        }
        QCOMPARE(group::canManageMembers(profile, user), canManage);
        QCOMPARE(group::canEditInfo(profile, user), canEdit);
    }

    void memberDirectoryEntry()
    {
        // The second argument is the id of the signed-in user, here "1", who would be left out.
        // The entry is user 12, so a value has to come back.
        const auto u = memberDirectoryUser(jsonObject(R"({"user_id": 12, "im_number": "im12",
            "display_name": "Li Lei", "username": "lilei", "avatar_color": "00FF00", "avatar": "",
            "nickname": "group name"})"),
            u"1"_s);
        QVERIFY(u);
        QCOMPARE(u->id, u"12"_s);
        QCOMPARE(u->imNumber, u"im12"_s);
        QCOMPARE(u->nickname, u"Li Lei"_s); // the directory takes display_name, not the group nickname
        QCOMPARE(u->username, u"lilei"_s);
        QCOMPARE(u->avatarColor, 0xFF00FF00u);
        QVERIFY(!u->avatar); // an empty avatar is none
        QVERIFY(u->bio.isEmpty() && u->phone.isEmpty() && !u->isOnline && !u->lastSeen);

        // Without avatar_color the user gets the same default colour as a call record without one.
        const auto plain = memberDirectoryUser(jsonObject(R"({"user_id":"5","avatar":"/a.png"})"), u"1"_s);
        QCOMPARE(plain->avatarColor, 0xFF3390ECu);
        QCOMPARE(plain->avatar, std::optional<QString>(u"/a.png"_s));
    }

    // Nobody is returned for the user's own entry or for one without a usable id. The JSON number
    // 1 matches the text "1", so the ids must be compared in their text form.
    void memberDirectorySkips_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("the signed-in user") << QByteArray(R"({"user_id": 1})");
        QTest::newRow("empty id") << QByteArray(R"({"user_id": ""})");
        QTest::newRow("no id") << QByteArray(R"({"display_name": "x"})");
        QTest::newRow("null id") << QByteArray(R"({"user_id": null})");
    }
    void memberDirectorySkips()
    {
        QFETCH(QByteArray, entry);
        QVERIFY(!memberDirectoryUser(jsonObject(entry.constData()), u"1"_s));
    }
};

QTEST_GUILESS_MAIN(TstGroupRecords)
#include "tst_group_records.moc"
