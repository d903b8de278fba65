/*
 * Checks the group operations of the IM provider from two sides. TstImGroups seeds local state,
 * answers with canned replies and compares permission results, refusals, the exact bytes sent and
 * the effect of each answer. TstImGroupsOnServer connects the provider to FakeBackend, which keeps
 * real group state, to see that roles are enforced and that the answer brings the local profile in
 * line. Operations are stored as Op functions so that one table can run many different calls. main
 * runs both classes and joins their exit codes.
 */
#include "mobile/providers_chats/provider_fixture.h"
#include "support/fake_backend.h"

#include <QSignalSpy>

using namespace Qt::Literals::StringLiterals;

namespace {

// At namespace scope so the lambdas in the tables can use it without capturing it.
const QString kGroup = u"g1"_s;

GroupMember member(const QString &id, GroupMemberRole role, bool muted = false)
{
    return GroupMember{.userId = id, .role = role, .nickname = {}, .isMuted = muted};
}

// Owner 1, admin 2, members 3 and 4 (4 muted).
GroupProfile sampleProfile()
{
    GroupProfile p;
    // The owner is recorded twice, here and as the role of member 1. The two must agree in this
    // sample; permissions() is where they are set apart.
    p.ownerId = u"1"_s;
    p.members = {member(u"1"_s, GroupMemberRole::owner), member(u"2"_s, GroupMemberRole::admin),
        member(u"3"_s, GroupMemberRole::member), member(u"4"_s, GroupMemberRole::member, true)};
    return p;
}

QJsonObject groupChatJson(const QString &id, const QString &title, const QJsonObject &group = {})
{
    QJsonObject o{{u"id"_s, id}, {u"type"_s, 2}, {u"title"_s, title}};
    // Leaves the key out entirely when there is no group data. Such an answer must keep the local
    // profile, while one with a group object replaces it.
    if (!group.isEmpty())
        o.insert(u"group"_s, group);
    return o;
}

using Op = std::function<QCoro::Task<std::optional<QString>>(ImProvider &)>;

} // namespace

// Lets Op be used as a column type of the test tables. The macro specializes a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Op)

class TstImGroups : public QObject {
    Q_OBJECT
    ProviderFixture f;

    // Puts the private chat at index 0 and the group at index 1; tests that use list[1] or at(1)
    // depend on this order. The account set by actAs decides which member of the sample is acting.
    void seedGroup(const GroupProfile &profile = sampleProfile())
    {
        Chat c = chat(kGroup, u"群"_s, ChatType::group);
        sessionOf(f.im).chats.list = {chat(u"p1"_s, u"私聊"_s), c};
        sessionOf(f.im).groups.profiles.insert(kGroup, profile);
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- the two tests ----

    void permissions_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("ownerId");
        QTest::addColumn<int>("role"); // of user 9's member entry; 0: no entry
        QTest::addColumn<bool>("onlyAdminsEdit");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<bool>("edit");

        // Until the profile is loaded both answers are no, even for someone the row describes as
        // the owner.
        QTest::newRow("no profile") << false << u"9"_s << 1 << false << false << false;
        QTest::newRow("owner by role") << true << u"9"_s << 1 << true << true << true;
        // Ownership follows owner_id, administration the role: an owner listed as a member edits but
        // does not manage.
        QTest::newRow("owner listed as member") << true << u"9"_s << 3 << true << false << true;
        // The switch restricts plain members only: an admin edits with it on, while a member's
        // right depends on it, as the next two rows show.
        QTest::newRow("admin, edit locked") << true << u"1"_s << 2 << true << true << true;
        QTest::newRow("member, edit open") << true << u"1"_s << 3 << false << false << true;
        QTest::newRow("member, edit locked") << true << u"1"_s << 3 << true << false << false;
        QTest::newRow("not a member, edit locked") << true << u"1"_s << 0 << true << false << false;
    }
    void permissions()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, ownerId);
        QFETCH(int, role);
        QFETCH(bool, onlyAdminsEdit);
        QFETCH(bool, manage);
        QFETCH(bool, edit);
        if (loaded) {
            GroupProfile p;
            p.ownerId = ownerId;
            p.onlyAdminsCanEditInfo = onlyAdminsEdit;
            // Role 0 leaves the member list empty, which stands for a user who is not in the
            // group.
            if (role)
                p.members = {member(u"9"_s, groupMemberRoleFromCode(role))};
            sessionOf(f.im).groups.profiles.insert(kGroup, p);
        }
        // The user id is passed in, so the answer does not depend on who is signed in, and this
        // test never calls actAs.
        QCOMPARE(f.im->canManageMembers(kGroup, u"9"_s), manage);
        QCOMPARE(f.im->canEditGroupInfo(kGroup, u"9"_s), edit);
    }

    // ---- refusals made here, before any request ----

    void localRefusals_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("me");
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("error");

        // The id is captured by value because the Op is kept in the table and runs long after this
        // helper has returned.
        const auto mute = [](QString id) {
            return Op([id](ImProvider &im) { return im.toggleMemberMute(kGroup, id); });
        };
        const auto nickname = [](QString text) {
            return Op([text](ImProvider &im) { return im.setGroupNickname(kGroup, text); });
        };
        // Toggling needs the member's present state to know what to send. Without a profile there
        // is none, so the answer is the same as for an unknown member.
        QTest::newRow("mute, profile not loaded") << false << u"1"_s << mute(u"3"_s) << u"成员不存在"_s;
        QTest::newRow("mute, no such member") << true << u"1"_s << mute(u"8"_s) << u"成员不存在"_s;
        // One above the limit; the table in requests_data holds the counterpart of exactly 32,
        // which is accepted.
        QTest::newRow("nickname of 33") << true << u"3"_s << nickname(QString(33, u'名')) << u"群昵称不能超过 32 个字"_s;
        // Code points, not characters: 17 thumbs with a skin tone are 34 code points.
        QString thumbs;
        for (int i = 0; i < 17; ++i)
            thumbs += u"👍🏻"_s;
        QTest::newRow("nickname of emoji") << true << u"3"_s << nickname(thumbs) << u"群昵称不能超过 32 个字"_s;
        // Refused locally only because the loaded profile names 1 as owner. Without a profile the
        // server has to decide, see leavingAsOwnerOfAnUnloadedGroupAsksTheServer.
        QTest::newRow("owner leaves") << true << u"1"_s
                                      << Op([](ImProvider &im) { return im.leaveGroup(kGroup); })
                                      << u"群主请先转让群主身份再退出"_s;
    }
    void localRefusals()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, me);
        QFETCH(Op, op);
        QFETCH(QString, error);
        f.actAs(me);
        if (loaded)
            seedGroup();
        QCOMPARE(QCoro::waitFor(op(*f.im)), std::optional(error));
        // Counts all requests, whatever their path, so a call sent to an unexpected address would
        // fail the test too.
        QCOMPARE(f.server->requests().size(), 0);
    }

    // ---- what each operation sends ----

    void requests_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");

        const QString base = u"/api/v1/groups/g1"_s;
        // The call takes no target value; it sends the opposite of the state in the sample
        // profile. Member 4 is muted, so false goes out, and member 3 in the next row is not, so
        // true does.
        QTest::newRow("mute a muted member sends false")
            << Op([](ImProvider &im) { return im.toggleMemberMute(kGroup, u"4"_s); }) << u"PUT"_s
            << base + u"/members/4"_s << QByteArray(R"({"is_muted":false})");
        QTest::newRow("mute an unmuted member sends true")
            << Op([](ImProvider &im) { return im.toggleMemberMute(kGroup, u"3"_s); }) << u"PUT"_s
            << base + u"/members/3"_s << QByteArray(R"({"is_muted":true})");
        // Promoting and demoting are the same request with a different role code: 2 makes an
        // admin, 3 a plain member.
        QTest::newRow("promote") << Op([](ImProvider &im) { return im.promoteToAdmin(kGroup, u"3"_s); })
                                 << u"PUT"_s << base + u"/members/3"_s << QByteArray(R"({"role":2})");
        QTest::newRow("demote") << Op([](ImProvider &im) { return im.demoteAdmin(kGroup, u"2"_s); }) << u"PUT"_s
                                << base + u"/members/2"_s << QByteArray(R"({"role":3})");
        // One's own nickname goes through the ordinary member path, here members/1 because the
        // test acts as 1. The text has 2 + 32 + 1 = 35 characters before trimming and just the
        // allowed 32 after it.
        QTest::newRow("own nickname of 32 is sent trimmed")
            << Op([](ImProvider &im) { return im.setGroupNickname(kGroup, u"  "_s + QString(32, u'名') + u" "_s); })
            << u"PUT"_s << base + u"/members/1"_s << (R"({"nickname":")" + QString(32, u'名').toUtf8() + R"("})");
        // Blanks are trimmed away and the empty text is still sent, since leaving the key out
        // would not ask the server to clear anything.
        QTest::newRow("empty nickname clears")
            << Op([](ImProvider &im) { return im.setMemberGroupNickname(kGroup, u"3"_s, u"  "_s); }) << u"PUT"_s
            << base + u"/members/3"_s << QByteArray(R"({"nickname":""})");
        // An argument of nullopt means the switch is not to be touched, so its key is missing and
        // not sent as false.
        QTest::newRow("one switch only")
            << Op([](ImProvider &im) { return im.setGroupSetting(kGroup, std::nullopt, true); }) << u"PUT"_s << base
            << QByteArray(R"({"only_admins_can_edit_info":true})");
        // QJsonObject keeps its keys sorted, which would put edit_info ahead of invite. The
        // expected order is therefore one that serializing a plain QJsonObject cannot produce.
        QTest::newRow("both switches, invite first")
            << Op([](ImProvider &im) { return im.setGroupSetting(kGroup, false, true); }) << u"PUT"_s << base
            << QByteArray(R"({"only_admins_can_invite":false,"only_admins_can_edit_info":true})");
        // With nothing to change the request is still made, with an empty object as its body.
        QTest::newRow("no switch")
            << Op([](ImProvider &im) { return im.setGroupSetting(kGroup, std::nullopt, std::nullopt); })
            << u"PUT"_s << base << QByteArray("{}");
        QTest::newRow("mute all") << Op([](ImProvider &im) { return im.setGroupMuteAll(kGroup, true); })
                                  << u"PUT"_s << base << QByteArray(R"({"mute_all":true})");
        // The name is nullopt, so no title is sent and the server is not asked to rename the
        // group.
        QTest::newRow("notice only")
            << Op([](ImProvider &im) { return im.updateGroupInfo(kGroup, std::nullopt, u""_s); }) << u"PUT"_s
            << base << QByteArray(R"({"description":""})");
        // As with the switches, the order is fixed by hand: sorted keys would put description
        // before title.
        QTest::newRow("name and notice, name first")
            << Op([](ImProvider &im) { return im.updateGroupInfo(kGroup, u"新名"_s, u"说明"_s); }) << u"PUT"_s
            << base << QByteArray(R"({"title":"新名","description":"说明"})");
        // Ids are strings inside the client but numbers on the wire, so "2" has to be sent as 2
        // without quotes.
        QTest::newRow("transfer takes an integer")
            << Op([](ImProvider &im) { return im.transferOwnership(kGroup, u"2"_s); }) << u"POST"_s
            << base + u"/transfer"_s << QByteArray(R"({"user_id":2})");
        QTest::newRow("invite takes integers")
            << Op([](ImProvider &im) { return im.addGroupMembers(kGroup, {u"7"_s, u"8"_s}); }) << u"POST"_s
            << base + u"/members"_s << QByteArray(R"({"user_ids":[7,8]})");
        QTest::newRow("remove") << Op([](ImProvider &im) { return im.removeGroupMember(kGroup, u"3"_s); })
                                << u"DELETE"_s << base + u"/members/3"_s << QByteArray();
    }
    void requests()
    {
        QFETCH(Op, op);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // User 1 owns the sample group, so none of the operations in the table is stopped by a
        // local check.
        f.actAs(u"1"_s);
        seedGroup();
        f.ok(method, path, QJsonObject{{u"ok"_s, true}});
        QCOMPARE(QCoro::waitFor(op(*f.im)), std::nullopt);
        QCOMPARE(f.count(method, path), 1);
        // The parsed bodies could be equal although the bytes differ, so this must stay a
        // comparison of raw bodies.
        QCOMPARE(f.lastRawBody(method, path), body);
        // An answer that is not a conversation changes nothing here.
        QCOMPARE(*f.im->groupProfileFor(kGroup), sampleProfile());
    }

    // The local owner check needs a profile. With only the conversation known the request goes
    // out, and the server's refusal is returned while the conversation stays.
    void leavingAsOwnerOfAnUnloadedGroupAsksTheServer()
    {
        f.actAs(u"1"_s);
        sessionOf(f.im).chats.list = {chat(kGroup, u"群"_s, ChatType::group)};
        f.fail(u"POST"_s, u"/api/v1/groups/g1/leave"_s, u"群主不能退出"_s);
        QCOMPARE(QCoro::waitFor(f.im->leaveGroup(kGroup)), std::optional(u"群主不能退出"_s));
        QVERIFY(f.im->chatById(kGroup));
    }

    // ---- what the answer does ----

    void answerWithoutGroupKeepsTheProfileAndTyping()
    {
        f.actAs(u"1"_s);
        seedGroup();
        // Typing is local state that the answer does not carry, so it must be copied over when the
        // conversation is replaced.
        sessionOf(f.im).chats.list[1].isTyping = true;
        f.ok(u"PUT"_s, u"/api/v1/groups/g1"_s, groupChatJson(kGroup, u"新名字"_s));
        QSignalSpy changed(f.im.get(), &ImProvider::changedParts);
        QCOMPARE(QCoro::waitFor(f.im->updateGroupInfo(kGroup, u"新名字"_s, std::nullopt)), std::nullopt);
        // Still two entries with the group at index 1: the known conversation is updated where it
        // stands, neither added again nor moved to the front.
        QCOMPARE(f.im->chats().size(), 2);
        QCOMPARE(f.im->chats().at(1).title, u"新名字"_s);
        QVERIFY(f.im->chats().at(1).isTyping);
        QCOMPARE(*f.im->groupProfileFor(kGroup), sampleProfile());
        // The change is reported with a delay, so the check has to run the event loop until it
        // appears.
        QTRY_VERIFY(f.im->lastChanges().has(ChangeSet::chats));
    }

    // g2 is not in the list beforehand, so the answer has to add it, ahead of p1, and store its
    // profile.
    void answerWithGroupReplacesTheProfileAndNewConversationGoesFirst()
    {
        f.actAs(u"1"_s);
        sessionOf(f.im).chats.list = {chat(u"p1"_s, u"私聊"_s)};
        // The ids are numbers here as well and must become string keys. The display_name of member
        // 5 must also reach the general name lookup, which is what the last check of this test
        // asks for.
        const QJsonObject group{{u"owner_id"_s, 1}, {u"mute_all"_s, true},
            {u"members"_s,
                QJsonArray{QJsonObject{{u"user_id"_s, 1}, {u"role"_s, 1}},
                    QJsonObject{{u"user_id"_s, 5}, {u"role"_s, 3}, {u"display_name"_s, u"小五"_s}}}}};
        f.ok(u"POST"_s, u"/api/v1/groups/g2/members"_s, groupChatJson(u"g2"_s, u"新群"_s, group));
        QCOMPARE(QCoro::waitFor(f.im->addGroupMembers(u"g2"_s, {u"5"_s})), std::nullopt);
        QCOMPARE(f.im->chats().first().id, u"g2"_s);
        QVERIFY(f.im->groupProfileFor(u"g2"_s)->muteAll);
        QCOMPARE(f.im->displayNameOf(u"5"_s), u"小五"_s);
    }

    // The leaving user is 3 and not 1, because an owner with a loaded profile would be refused
    // locally before any request.
    void leaveAndDissolveDropTheConversation_data()
    {
        QTest::addColumn<QString>("me");
        QTest::addColumn<bool>("dissolve");
        QTest::newRow("member leaves") << u"3"_s << false;
        QTest::newRow("owner dissolves") << u"1"_s << true;
    }
    void leaveAndDissolveDropTheConversation()
    {
        QFETCH(QString, me);
        QFETCH(bool, dissolve);
        f.actAs(me);
        seedGroup();
        // The answer holds no conversation, so the removal is the provider's own doing and not
        // something read from the reply.
        f.ok(u"POST"_s, dissolve ? u"/api/v1/groups/g1/dissolve"_s : u"/api/v1/groups/g1/leave"_s, QJsonObject());
        QCOMPARE(QCoro::waitFor(dissolve ? f.im->dissolveGroup(kGroup) : f.im->leaveGroup(kGroup)), std::nullopt);
        QVERIFY(!f.im->chatById(kGroup));
        // The profile has to go together with the conversation; otherwise permission checks would
        // still answer for a group one has left.
        QVERIFY(!f.im->groupProfileFor(kGroup));
        // Only the group is removed, and the private chat beside it remains.
        QVERIFY(f.im->chatById(u"p1"_s));
    }

    // The conversation is dropped only once the server has agreed, so after a refusal it must
    // still be there.
    void failedRequestChangesNothing()
    {
        f.actAs(u"3"_s);
        seedGroup();
        f.server->on(u"POST"_s, u"/api/v1/groups/g1/leave"_s, FakeReply::fail(1, u""_s));
        QCOMPARE(QCoro::waitFor(f.im->leaveGroup(kGroup)), std::optional(u"操作失败"_s));
        QVERIFY(f.im->chatById(kGroup));
    }

    // ---- creating a group ----

    void createGroup_data()
    {
        QTest::addColumn<QList<QString>>("members");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("chatId"); // empty: fails
        QTest::addColumn<QString>("error");

        QTest::newRow("created") << QList<QString>{u"2"_s, u"3"_s}
                                 << FakeReply::ok(groupChatJson(u"g9"_s, u"新群"_s)) << u"g9"_s << QString();
        // The request itself succeeds, but without an id there is no conversation to open, so it
        // counts as a failure. The next two rows do the same for an answer that is a list and for
        // an id that is null.
        QTest::newRow("answer without id") << QList<QString>{u"2"_s}
                                           << FakeReply::ok(QJsonObject{{u"title"_s, u"新群"_s}}) << QString()
                                           << u"建群失败"_s;
        QTest::newRow("answer not an object")
            << QList<QString>{u"2"_s} << FakeReply::ok(QJsonArray{}) << QString() << u"建群失败"_s;
        QTest::newRow("null id") << QList<QString>{u"2"_s}
                                 << FakeReply::ok(QJsonObject{{u"id"_s, QJsonValue::Null}}) << QString()
                                 << u"建群失败"_s;
        // The registered reply is a success, so the failure must come from turning "abc" into the
        // number the request needs.
        QTest::newRow("member id not a number") << QList<QString>{u"abc"_s}
                                                << FakeReply::ok(groupChatJson(u"g9"_s, u"新群"_s)) << QString()
                                                << u"建群失败"_s;
        QTest::newRow("refused") << QList<QString>{u"2"_s} << FakeReply::fail(1, u"好友才能拉进群"_s) << QString()
                                 << u"好友才能拉进群"_s;
    }
    void createGroup()
    {
        QFETCH(QList<QString>, members);
        QFETCH(FakeReply, reply);
        QFETCH(QString, chatId);
        QFETCH(QString, error);
        f.actAs(u"1"_s);
        f.server->on(u"POST"_s, u"/api/v1/groups"_s, reply);
        const ChatOpenResult result = QCoro::waitFor(f.im->createGroup(u"新群"_s, members, u"说明"_s));
        if (chatId.isEmpty()) {
            QCOMPARE(result.chatId, std::nullopt);
            QCOMPARE(result.error, std::optional(error));
            // Never a conversation with an empty id.
            QVERIFY(f.im->chats().isEmpty());
            return;
        }
        // The result carries either a chat id or an error; the failing branch above checks the
        // opposite pairing.
        QCOMPARE(result, (ChatOpenResult{.chatId = chatId, .error = std::nullopt}));
        QCOMPARE(f.im->chats().first().id, chatId);
        // The fixed ids [2,3] fit because just one row gets this far. Another successful row with
        // different members would need its own expected body. As before, the key order is not the
        // sorted one.
        QCOMPARE(f.lastRawBody(u"POST"_s, u"/api/v1/groups"_s),
            QByteArray(R"({"title":"新群","description":"说明","member_ids":[2,3]})"));
    }
};

// The rules as the stateful server applies them, reached through the provider: who may do what, and
// the conversation each answer carries back into the local state.
class TstImGroupsOnServer : public QObject {
    Q_OBJECT
    ProviderFixture f;
    // Built on a plain pointer to the fixture's server, so it must be destroyed before the fixture
    // lets go of that server; cleanup takes care of it.
    std::unique_ptr<FakeBackend> backend;
    // Ids handed out by the backend, filled in again by init for every row.
    QString owner, admin, plain, outsider, group;

    // Switches the acting account on both sides: the fixture is told who is acting, and the token
    // from the backend tells the server. The pull then loads the group with its profile, which the
    // local checks and the comparisons afterwards need.
    void as(const QString &id)
    {
        f.actAs(id);
        // Has to be set before the pull, since the server recognizes the caller by this token.
        f.im->api().token = backend->signIn(id);
        QCOMPARE(QCoro::waitFor(f.im->pullRefreshConversations()), std::nullopt);
    }

private slots:
    void init()
    {
        f.setUp();
        backend = std::make_unique<FakeBackend>(f.server.get());
        owner = backend->addUser({.nickname = u"群主"_s});
        admin = backend->addUser({.nickname = u"管理"_s});
        plain = backend->addUser({.nickname = u"成员"_s});
        outsider = backend->addUser({.nickname = u"路人"_s});
        group = backend->createGroup(owner, u"小组"_s, {admin, plain});
        // Set directly in the backend's state, so the tests start with an admin without depending
        // on the promote request, which is itself under test.
        backend->memberState(group, admin)->role = 2;
    }
    void cleanup()
    {
        // The order matters: the provider goes first so that it can no longer send requests, then
        // the backend that answers them, and last the fixture with the server the backend points
        // to.
        f.im.reset();
        backend.reset();
        f.tearDown();
    }

    // The actor is given as a name because Qt Test builds the table before init runs, when the
    // backend has not yet handed out any ids. The action names are matched by the chain of
    // comparisons in the test.
    void rolesAsTheServerGrantsThem_data()
    {
        QTest::addColumn<QString>("actor"); // owner, admin, plain
        QTest::addColumn<bool>("onlyAdminsInvite");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowed");

        QTest::newRow("member invites, open") << u"plain"_s << false << u"invite"_s << true;
        QTest::newRow("member invites, admins only") << u"plain"_s << true << u"invite"_s << false;
        QTest::newRow("admin invites, admins only") << u"admin"_s << true << u"invite"_s << true;
        QTest::newRow("member mutes all") << u"plain"_s << false << u"muteAll"_s << false;
        QTest::newRow("admin mutes all") << u"admin"_s << false << u"muteAll"_s << true;
        // An admin may mute everyone, as the row above shows, but the switches belong to the owner
        // alone.
        QTest::newRow("admin changes a switch") << u"admin"_s << false << u"switch"_s << false;
        QTest::newRow("owner changes a switch") << u"owner"_s << false << u"switch"_s << true;
        QTest::newRow("admin promotes") << u"admin"_s << false << u"promote"_s << false;
        QTest::newRow("owner promotes") << u"owner"_s << false << u"promote"_s << true;
        QTest::newRow("member removes") << u"plain"_s << false << u"remove"_s << false;
        QTest::newRow("admin removes") << u"admin"_s << false << u"remove"_s << true;
        QTest::newRow("admin dissolves") << u"admin"_s << false << u"dissolve"_s << false;
    }
    void rolesAsTheServerGrantsThem()
    {
        QFETCH(QString, actor);
        QFETCH(bool, onlyAdminsInvite);
        QFETCH(QString, action);
        QFETCH(bool, allowed);
        // Has to happen before as(), so that the conversations pulled there already carry the
        // invite switch.
        backend->setGroupInfo(group, QString(), false, onlyAdminsInvite, false);
        const QString me = actor == "owner"_L1 ? owner : actor == "admin"_L1 ? admin : plain;
        as(me);
        std::optional<QString> result;
        // The final else dissolves the group, so a new action name needs its own branch here. For
        // promote and remove the target is the plain member, or the admin when the plain member is
        // acting, so nobody acts on themselves.
        if (action == "invite"_L1)
            result = QCoro::waitFor(f.im->addGroupMembers(group, {outsider}));
        else if (action == "muteAll"_L1)
            result = QCoro::waitFor(f.im->setGroupMuteAll(group, true));
        else if (action == "switch"_L1)
            result = QCoro::waitFor(f.im->setGroupSetting(group, true, std::nullopt));
        else if (action == "promote"_L1)
            result = QCoro::waitFor(f.im->promoteToAdmin(group, plain == me ? admin : plain));
        else if (action == "remove"_L1)
            result = QCoro::waitFor(f.im->removeGroupMember(group, plain == me ? admin : plain));
        else
            result = QCoro::waitFor(f.im->dissolveGroup(group));
        // A value is an error text, so an allowed action must return none.
        QCOMPARE(result.has_value(), !allowed);
        const FakeConversation *c = backend->conversation(group);
        // The group still exists in every row because the one attempt to dissolve it is refused. A
        // row in which dissolving succeeds would not fit the checks from here on.
        QVERIFY(c);
        const GroupProfile local = *f.im->groupProfileFor(group);
        // What the server holds is what the client shows, right after the answer.
        QCOMPARE(local.members.size(), c->memberIds.size());
        // In the refused rows this also shows that the provider did not change its own state ahead
        // of the answer.
        QCOMPARE(local.muteAll, c->muteAll);
        QCOMPARE(local.onlyAdminsCanInvite, c->onlyAdminsCanInvite);
    }

    void transferThenLeave()
    {
        as(owner);
        // Refused by the local check, since as() has loaded a profile that names this user as
        // owner.
        QCOMPARE(QCoro::waitFor(f.im->leaveGroup(group)), std::optional(u"群主请先转让群主身份再退出"_s));
        QCOMPARE(QCoro::waitFor(f.im->transferOwnership(group, admin)), std::nullopt);
        // The new owner is known from the answer to the transfer alone; nothing is pulled in
        // between.
        QVERIFY(f.im->groupProfileFor(group)->isOwner(admin));
        // The former owner's role must change as well: managing members follows the role and not
        // owner_id, so a role left at owner would still allow it.
        QVERIFY(!f.im->canManageMembers(group, owner));
        // The same call that failed above now passes, because the local profile already names
        // somebody else as owner.
        QCOMPARE(QCoro::waitFor(f.im->leaveGroup(group)), std::nullopt);
        QVERIFY(!f.im->chatById(group));
        // Looks at the server's member table too, so dropping the conversation on the client alone
        // would not be enough.
        QVERIFY(!backend->conversation(group)->members.count(owner));
    }
};

// Written out because the QTEST macros run a single test class. Each object lives in its own
// block, so the first is gone before the second is created, and the codes are combined with OR so
// that a failure in either class gives a nonzero exit code.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TstImGroups t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TstImGroupsOnServer t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_im_groups.moc"
