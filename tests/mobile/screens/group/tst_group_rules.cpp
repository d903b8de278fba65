/*
 * Checks the plain rules behind the group screens without opening a window: when a group may be
 * created, how ticked members are ordered, whom a member search shows and in what order, and which
 * actions a member's row offers. The table-driven tests take their rows from a function of the
 * same name ending in _data, and Qt Test runs the test once for each row. The search rows each run
 * against a new MemberFixture, whose visible() reduces the result to user ids, so content and
 * order are compared in one step.
 */
#include "mobile/screens/group/group_members_model.h"
#include "mobile/screens/group/group_pick_models.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

User person(const QString &id, const QString &nickname, const QString &username)
{
    User u;
    u.id = id;
    u.nickname = nickname;
    u.username = username;
    return u;
}

// Six members in the profile's order: roles mixed, one with a group nickname, one with a remark,
// one the directory does not know.
struct MemberFixture {
    // a2 stands after m2 and x here, so a result with a2 right behind a1 can only come from
    // ordering by role.
    QList<GroupMember> members{
        {u"m1"_s, GroupMemberRole::member, u"小猫"_s, false},
        {u"a1"_s, GroupMemberRole::admin, {}, false},
        {u"o"_s, GroupMemberRole::owner, {}, false},
        {u"m2"_s, GroupMemberRole::member, {}, true},
        {u"x"_s, GroupMemberRole::member, {}, false},
        {u"a2"_s, GroupMemberRole::admin, {}, false},
    };
    QHash<QString, User> users{
        {u"m1"_s, person(u"m1"_s, u"林雨桐"_s, u"lin"_s)},
        {u"a1"_s, person(u"a1"_s, u"Wang Hao"_s, u"wanghao"_s)},
        {u"o"_s, person(u"o"_s, u"陈晓明"_s, u"demo"_s)},
        {u"m2"_s, person(u"m2"_s, u"赵六"_s, u"ZhaoLiu"_s)},
        {u"a2"_s, person(u"a2"_s, u"钱七"_s, u"qian"_s)},
    };
    // A remark replaces the nickname as the display name.
    QHash<QString, QString> remarks{{u"a2"_s, u"老钱"_s}};

    // Gives the rule its two lookups: the directory entry, or nullopt for x, and the display name,
    // which is the remark or else the nickname. For x the second yields an empty string, because
    // value() returns a default User for an unknown key.
    QStringList visible(const QString &query) const
    {
        const auto shown = groupmembers::visible(
            members, query,
            [this](const QString &id) { return users.contains(id) ? std::optional<User>(users.value(id)) : std::nullopt; },
            [this](const QString &id) { return remarks.value(id, users.value(id).nickname); });
        QStringList ids;
        for (const GroupMember &m : shown)
            ids << m.userId;
        return ids;
    }
};

} // namespace

class TstGroupRules : public QObject {
    Q_OBJECT

private slots:
    void creationChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("problem");
        QTest::newRow("no name, no member") << u""_s << 0 << groupcreate::kNameMissing;
        QTest::newRow("blanks with members: the name comes first") << u"  \t "_s << 3 << groupcreate::kNameMissing;
        QTest::newRow("a name, no member") << u"周末爬山"_s << 0 << groupcreate::kNoMember;
        QTest::newRow("padded name and a member") << u"  周末爬山 "_s << 1 << QString();
    }
    void creationChecks()
    {
        QFETCH(QString, name);
        QFETCH(int, selected);
        QFETCH(QString, problem);
        // No problem comes back as a null optional; it is turned into an empty string to match the
        // last row of the table.
        QCOMPARE(groupcreate::problem(name, selected).value_or(QString()), problem);
    }

    void tickOrderIsKept()
    {
        OrderedSelection s;
        for (const char *id : {"3", "1", "2", "1", "4", "1"})
            s.toggle(QString::fromLatin1(id));
        // A second tick removes an id and a later one appends it at the end: 3 1 2, then 3 2, then
        // 3 2 4, then 3 2 4 1.
        QCOMPARE(s.ids(), (QStringList{u"3"_s, u"2"_s, u"4"_s, u"1"_s}));
        QCOMPARE(s.count(), 4);
    }

    void memberSearchAndOrder_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("no query: roles in order, the profile's order within") << u""_s
            << QStringList{u"o"_s, u"a1"_s, u"a2"_s, u"m1"_s, u"m2"_s, u"x"_s};
        // The stored user name is ZhaoLiu, so it is compared without regard to case as well.
        QTest::newRow("user name") << u"zhaoliu"_s << QStringList{u"m2"_s};
        QTest::newRow("query lower-cased") << u"WANG"_s << QStringList{u"a1"_s};
        QTest::newRow("nickname") << u"林雨"_s << QStringList{u"m1"_s};
        QTest::newRow("remark as display name") << u"老钱"_s << QStringList{u"a2"_s};
        QTest::newRow("nickname behind a remark still found") << u"钱七"_s << QStringList{u"a2"_s};
        QTest::newRow("not trimmed") << u" lin"_s << QStringList{};
        // The blank is found in the nickname Wang Hao; the user name wanghao has none.
        QTest::newRow("inner blank counts") << u"wang h"_s << QStringList{u"a1"_s};
        QTest::newRow("group nickname is not searched") << u"小猫"_s << QStringList{};
        // Matches Wang Hao, qian and ZhaoLiu; the profile's order alone would put m2 before a2.
        QTest::newRow("a match keeps role order") << u"a"_s
            << QStringList{u"a1"_s, u"a2"_s, u"m2"_s};
    }
    void memberSearchAndOrder()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QCOMPARE(MemberFixture().visible(query), ids);
    }

    // The sheet a member's row offers to the signed-in user: none where the row is not managed.
    void sheetPerRole_data()
    {
        QTest::addColumn<int>("me"); // the signed-in user's role
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("self");
        QTest::addColumn<QStringList>("actions");
        const int owner = int(GroupMemberRole::owner), admin = int(GroupMemberRole::admin),
                  member = int(GroupMemberRole::member);
        const QStringList none;
        const QStringList adminSet{u"mute"_s, u"nickname"_s, u"remove"_s};
        QTest::newRow("owner on admin") << owner << admin << false
            << QStringList{u"demote"_s, u"transfer"_s, u"mute"_s, u"nickname"_s, u"remove"_s};
        QTest::newRow("owner on member") << owner << member << false
            << QStringList{u"promote"_s, u"mute"_s, u"nickname"_s, u"remove"_s};
        QTest::newRow("owner on me") << owner << owner << true << none;
        QTest::newRow("admin on owner") << admin << owner << false << none;
        // An admin may act on a fellow admin, but promote, demote and transfer are offered to the
        // owner alone.
        QTest::newRow("admin on admin") << admin << admin << false << adminSet;
        QTest::newRow("admin on member") << admin << member << false << adminSet;
        QTest::newRow("admin on me") << admin << admin << true << none;
        QTest::newRow("member on owner") << member << owner << false << none;
        QTest::newRow("member on admin") << member << admin << false << none;
        QTest::newRow("member on member") << member << member << false << none;
        QTest::newRow("member on me") << member << member << true << none;
    }
    void sheetPerRole()
    {
        QFETCH(int, me);
        QFETCH(int, target);
        QFETCH(bool, self);
        QFETCH(QStringList, actions);
        const auto meRole = GroupMemberRole(me), targetRole = GroupMemberRole(target);
        const bool manages = meRole != GroupMemberRole::member;
        // managed() decides whether the row has a sheet at all, and sheetActions() is asked only
        // when it does. Both the signed-in user's own row and the owner's row are ruled out in
        // this first step.
        const bool offered = groupmembers::managed(manages, self, targetRole == GroupMemberRole::owner);
        const QStringList got = offered ? groupmembers::sheetActions(meRole == GroupMemberRole::owner, targetRole)
                                        : QStringList();
        QCOMPARE(got, actions);
    }

    void muteEntryFollowsTheFlag()
    {
        // The action id stays the same in both states; only the label turns into its opposite.
        QCOMPARE(groupmembers::actionLabel(u"mute"_s, false), u"禁言"_s);
        QCOMPARE(groupmembers::actionLabel(u"mute"_s, true), u"解除禁言"_s);
    }
};

// A core application is enough, as no test here needs a GUI.
QTEST_GUILESS_MAIN(TstGroupRules)
#include "tst_group_rules.moc"
