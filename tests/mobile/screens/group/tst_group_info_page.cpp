/*
 * Drives the group info page in a phone-sized window against a stateful test server, checking both
 * what the page shows and which HTTP requests it sends. A typical test builds a group for a chosen
 * role with group(), which also loads it into the client and empties the request log, then opens
 * the page and works it by object name. The log must be empty at that point because tests compare
 * absolute request counts. A failing or late answer is queued with server->once() before the
 * action that causes the request. Results that follow an answer are polled with the QTRY macros,
 * while fixed waits serve checks that nothing, or nothing more, happens.
 */
#include "support/page_session.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::Literals::StringLiterals;

namespace {

// A phone-sized window with one navigator. `open` shows the group page as the navigator's first page
// (as the desktop panel does); `openAbove` puts it above a plain first page.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

ApplicationWindow {
    width: 460
    height: 900
    visible: true
    function open(chatId) {
        return nav.pushPage("qrc:/qt/qml/Tavro/Mobile/screens/group/GroupInfoScreen.qml", { chatId: chatId }, null, true)
    }
    function openAbove(chatId) {
        nav.pushPage(firstPage, {}, null, true)
        return open(chatId)
    }
    function back() { nav.popPage(undefined) }
    function depth() { return nav.depth }
    Component {
        id: firstPage
        Item { objectName: "firstPage" }
    }
    Navigator {
        id: nav
        objectName: "nav"
        anchors.fill: parent
    }
}
)QML";

// The signed-in user's standing in a test group. It is local to the tests: group() turns it into
// server state, by choosing who creates the group for owner and by setting the numeric role 2 for
// admin.
enum class Role { owner, admin, member };

} // namespace

// Lets Role be the type of a test data column. The macro specialises a Qt template, so it has to
// stand outside the anonymous namespace that holds the enum.
Q_DECLARE_METATYPE(Role)

class TstGroupInfoPage : public QObject, PageSession {
    Q_OBJECT

    QString me, boss, other;
    QStringList crowd; // further people to fill groups with

    // A group of `size` members (me included) where I have `role`, loaded by the client.
    QString group(Role role, int size, bool onlyAdminsInvite = false, bool onlyAdminsEdit = false, bool muteAll = false)
    {
        // For admin and member the group belongs to boss, so there is always an owner other than
        // me on the page.
        const QString owner = role == Role::owner ? me : boss;
        // The owner is passed to createGroup separately and is not in this list, hence the "+ 1"
        // below. For size 5 as admin the list starts as me and other, which makes 3 with boss, and
        // the loop appends crowd 0 and 1. The smallest group is therefore 3, and a size above 27
        // would run past the 24 people in crowd.
        QStringList members{role == Role::owner ? boss : me, other};
        for (int i = 0; members.size() + 1 < size; ++i)
            members.append(crowd.at(i));
        const QString id = backend->createGroup(owner, u"周末爬山"_s, members);
        // The role is changed on the server's own state after creation, so it has to come before
        // the refresh below for the client to see it.
        if (role == Role::admin)
            backend->memberState(id, me)->role = 2;
        // The null description leaves the notice unset, which tilesPerRole relies on when it
        // expects the "未设置" placeholder.
        backend->setGroupInfo(id, QString(), muteAll, onlyAdminsInvite, onlyAdminsEdit);
        // The refresh yields an error or nothing, so a true value here means failure. A failure is
        // only logged and the id is still returned, so the test then fails at its first check of
        // the page.
        if (QCoro::waitFor(im->pullRefreshConversations()) || !im->groupProfileFor(id))
            qWarning() << "group not loaded";
        // Drops the requests of signing in and loading, so that the counts in the tests start from
        // zero.
        server->clearLog();
        return id;
    }
    QObject *open(const QString &chatId, bool above = false)
    {
        // The names are functions of the harness window. With `above` the group page ends at depth
        // 2 and can be popped; without it the page is the bottom one at depth 1.
        return openPage(kHarness, above ? "openAbove" : "open", {chatId});
    }
    QObject *model(QObject *page) const { return page->property("model").value<QObject *>(); }
    // Finds a named child inside one tile. Child names such as "value", "switch" and "chevron"
    // repeat from tile to tile, so a search of the whole window would be ambiguous. Gives null
    // when the tile or the child is missing.
    QQuickItem *part(const QString &tile, const char *child) const
    {
        QQuickItem *t = w->item(tile);
        return t ? t->findChild<QQuickItem *>(QString::fromLatin1(child)) : nullptr;
    }
    QString valueOf(const QString &tile) const
    {
        QQuickItem *v = part(tile, "value");
        // A missing value comes back as a text naming the tile, so a failed comparison says which
        // tile was absent instead of showing an empty string.
        return v ? v->property("text").toString() : u"<%1 not shown>"_s.arg(tile);
    }
    bool chevronOn(const QString &tile) const
    {
        // A missing chevron and a hidden one both count as off, since either way the tile offers
        // no editing.
        QQuickItem *c = part(tile, "chevron");
        return c && c->isVisible();
    }
    // The open text editor of the page, or null.
    QObject *textDialog() const { return w->root()->findChild<QObject *>(u"groupTextDialog"_s); }
    int memberCells() const
    {
        // Counts the grid's direct children by the "member_" name prefix, which leaves out the "+"
        // and "-" cells named "cell_add" and "cell_remove".
        int n = 0;
        for (QQuickItem *grid = w->item(u"memberGrid"_s); const QQuickItem *child : grid->childItems())
            n += child->objectName().startsWith("member_"_L1) ? 1 : 0;
        return n;
    }
    // Returns void because the QtTest macros leave a function with a plain return. For the same
    // reason a failed check ends only this helper, and the calling test goes on to its next line.
    void tap(const QString &objectName)
    {
        // The item is looked up again on each line rather than kept, as this check polls until the
        // item has come into being.
        QTRY_VERIFY2(w->item(objectName), qPrintable(objectName));
        scrollTo(w->item(objectName));
        w->click(w->item(objectName));
    }
    // Brings an item of the page's scrolled column into the window, as a user scrolls to it.
    void scrollTo(QQuickItem *item) const
    {
        // Popups and other items outside the scrolled column are left where they are: the ancestor
        // check below returns early for them, so tap() can be used on items of either kind.
        auto *flick = w->item(u"groupInfoFlick"_s);
        auto *content = flick ? flick->property("contentItem").value<QQuickItem *>() : nullptr;
        if (!content || !content->isAncestorOf(item))
            return;
        // The position is taken in the content's coordinates, so it does not depend on how far the
        // page is scrolled already.
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max(0.0, flick->property("contentHeight").toReal() - flick->height());
        // Puts the item's top at mid-height, held within the scroll range. With a view of 800 over
        // content of 1500 the range is 0 to 700: an item at 1000 gives 600, one at 100 gives -300
        // and is held at 0.
        flick->setProperty("contentY", std::clamp(y - flick->height() / 2, 0.0, most));
    }
    // Clicks the cell's inner "tap" item. Unlike tap() it does no scrolling of its own, so the
    // grid should be in view when it is called.
    void tapMember(const QString &userId)
    {
        QTRY_VERIFY(w->item("member_" + userId));
        w->click(w->item("member_" + userId)->findChild<QQuickItem *>(u"tap"_s));
    }
    // Opens an editor from its tile, types `text` over the current value and confirms.
    void edit(const QString &tile, const QString &text)
    {
        // Only usable on tiles that are editable for the current role, since the checks below wait
        // for the dialog to appear.
        tap(tile);
        QTRY_VERIFY(textDialog());
        QTRY_VERIFY(shown("groupTextOk"));
        // The dialog has either a one-line field or a multi-line area. The two take text
        // differently: the area accepts it on its own "text" property, the field through its inner
        // "input" item.
        QQuickItem *dialogItem = w->item(u"groupTextField"_s) ? w->item(u"groupTextField"_s) : w->item(u"groupTextArea"_s);
        QVERIFY(dialogItem);
        QQuickItem *input = dialogItem->objectName() == "groupTextArea"_L1
            ? dialogItem : dialogItem->property("input").value<QQuickItem *>();
        // Setting the property replaces the whole old value in one step, so nothing has to be
        // selected or deleted first.
        input->setProperty("text", text);
        tapInPopup(u"groupTextOk"_s);
    }
    QJsonObject lastBody(const QString &method, const QString &path) const
    {
        const std::optional<FakeRequest> r = server->last(method, path);
        // When no such request was made the result is an object with a "missing" key. An empty
        // object would be indistinguishable from a request with an empty body.
        return r ? r->jsonObject() : QJsonObject{{"missing", true}};
    }

private slots:
    void init()
    {
        // Runs before each test function and each data row, so every case gets a fresh server and
        // fresh people. The people are added before signing in, as me has to exist by then.
        QVERIFY(startBackend());
        me = backend->addUser({.nickname = "陈晓明", .username = "demo"});
        boss = backend->addUser({.nickname = "王浩然", .username = "wanghaoran"});
        other = backend->addUser({.nickname = "林雨桐", .username = "linyutong"});
        // One test object serves all cases, so the list still holds the people of the previous
        // server and has to be emptied.
        crowd.clear();
        // The largest group in these tests has 25 members: the owner, boss, other and 22 of these
        // 24.
        for (int i = 0; i < 24; ++i)
            crowd.append(backend->addUser({.nickname = u"成员%1"_s.arg(i)}));
        QCOMPARE(signIn(), std::nullopt);
    }

    // Called by QtTest after a failed case as well, so the session does not leak into the next
    // one.
    void cleanup() { stopSession(); }

    // ---- the grid ----

    void gridAtTheBoundary_data()
    {
        // The grid has twenty cells, shared by members and action cells. Every action cell the
        // role is offered takes a member's place once the group is large enough, and "more"
        // appears exactly when some member no longer fits.
        QTest::addColumn<Role>("role");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("onlyAdminsInvite");
        QTest::addColumn<int>("cells");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("more");
        QTest::addRow("member of 18, anyone invites") << Role::member << 18 << false << 18 << true << false << false;
        QTest::addRow("member of 19, anyone invites") << Role::member << 19 << false << 19 << true << false << false;
        // One step past the row above: 19 members and the "+" cell fill the grid, the twentieth
        // member is left out and "more" appears.
        QTest::addRow("member of 20, anyone invites") << Role::member << 20 << false << 19 << true << false << true;
        // Without the right to invite there is no "+" cell, so the same 20 members fit whole and
        // "more" stays away.
        QTest::addRow("member of 20, admins invite") << Role::member << 20 << true << 20 << false << false << false;
        QTest::addRow("member of 21, admins invite") << Role::member << 21 << true << 20 << false << false << true;
        QTest::addRow("admin of 18") << Role::admin << 18 << true << 18 << true << true << false;
        // Admins may invite in spite of the restriction and may also remove, so two cells are
        // taken: 18 members + 2 actions = 20, with one of the 19 left out.
        QTest::addRow("admin of 19") << Role::admin << 19 << true << 18 << true << true << true;
        QTest::addRow("owner of 25") << Role::owner << 25 << false << 18 << true << true << true;
    }
    void gridAtTheBoundary()
    {
        QFETCH(Role, role);
        QFETCH(int, size);
        QFETCH(bool, onlyAdminsInvite);
        QFETCH(int, cells);
        QFETCH(bool, add);
        QFETCH(bool, remove);
        QFETCH(bool, more);
        QObject *page = open(group(role, size, onlyAdminsInvite));
        QVERIFY(page);
        // The title and the members tile carry the full size of the group, not the number of
        // cells: for the owner of 25 they say 25 while 18 members are shown.
        QCOMPARE(page->property("title").toString(), u"聊天信息(%1)"_s.arg(size));
        QCOMPARE(memberCells(), cells);
        QCOMPARE(shown("cell_add"), add);
        QCOMPARE(shown("cell_remove"), remove);
        QCOMPARE(shown("moreMembers"), more);
        QCOMPARE(valueOf("tileMembers"), u"%1人"_s.arg(size));
        // Never more than the grid's twenty cells, the action cells last.
        auto *grid = model(page)->property("grid").value<QAbstractItemModel *>();
        // Checks the model besides the visible items, so an action cell that the model counts but
        // the page fails to draw, or the reverse, is noticed.
        QCOMPARE(grid->rowCount(), cells + int(add) + int(remove));
        QVERIFY(grid->rowCount() <= 20);
    }

    void memberLabels()
    {
        const QString g = group(Role::member, 4);
        // group() has already loaded the old state, so this change on the server needs the second
        // refresh to reach the client.
        backend->memberState(g, other)->groupNickname = u"小林"_s;
        QCOMPARE(QCoro::waitFor(im->pullRefreshConversations()), std::nullopt);
        QVERIFY(open(g));
        const auto label = [this](const QString &id) {
            return w->item("member_" + id)->findChild<QQuickItem *>(u"label"_s)->property("text").toString();
        };
        // The nickname within the group wins over the person's own; boss has none in this group
        // and is shown by the ordinary nickname.
        QTRY_COMPARE(label(other), u"小林"_s);
        QCOMPARE(label(boss), u"王浩然"_s);
    }

    void removeModeRemovesOthersOnly()
    {
        // A group of 5 led by boss, with me as admin, other, and crowd 0 and 1. That gives one
        // person of each kind: the owner, oneself, and ordinary members who can be removed.
        const QString g = group(Role::admin, 5);
        QObject *page = open(g);
        QVERIFY(page);
        // The badge item exists in the cell before remove mode starts and is only hidden, which is
        // why it can be read here without a null check.
        QVERIFY(!part("member_" + other, "removeBadge")->isVisible());
        tap(u"cell_remove"_s);
        QTRY_VERIFY(model(page)->property("removeMode").toBool());
        QVERIFY(part("member_" + other, "removeBadge")->isVisible());
        QVERIFY(!part("member_" + me, "removeBadge")->isVisible());
        QVERIFY(!part("member_" + boss, "removeBadge")->isVisible());

        // The owner and oneself open the card instead.
        tapMember(boss);
        // Waiting for the card first gives the count below its meaning: the tap has been handled,
        // and it led to the card rather than to a DELETE.
        QTRY_VERIFY(shown("profileCard"));
        QCOMPARE(server->count("DELETE", u"/api/v1/groups/%1/members/%2"_s.arg(g, boss)), 0);
        // The card has to be gone before the next tap, or it would cover the grid.
        w->call("back");
        QTRY_VERIFY(!shown("profileCard"));

        tapMember(other);
        QTRY_COMPARE(server->count("DELETE", u"/api/v1/groups/%1/members/%2"_s.arg(g, other)), 1);
        QTRY_VERIFY(!shown("member_" + other));
        // One removal does not end the mode, so several people can be removed in a row.
        QVERIFY(model(page)->property("removeMode").toBool());

        // "+" ends remove mode (its page is not there to open yet, so nothing else happens).
        tap(u"cell_add"_s);
        QTRY_VERIFY(!model(page)->property("removeMode").toBool());
        // Crowd 0 is still a member after other has been removed, so its cell can show that the
        // badges are hidden again.
        QVERIFY(!part("member_" + crowd.at(0), "removeBadge")->isVisible());
    }

    void removalFailureIsToasted()
    {
        const QString g = group(Role::owner, 4);
        // Answers just the next matching request in place of the backend, so the member stays in
        // the group on the server side too.
        server->once("DELETE", u"/api/v1/groups/%1/members/%2"_s.arg(g, other), FakeReply::fail(403, u"无权移出该成员"_s));
        QVERIFY(open(g));
        tap(u"cell_remove"_s);
        tapMember(other);
        QTRY_COMPARE(snack(), u"无权移出该成员"_s);
        QVERIFY(shown("member_" + other));
    }

    // ---- tiles per role ----

    void tilesPerRole_data()
    {
        // The columns after the first three are what the page should show. The switch for muting
        // all and the note about it exclude each other: those who may change the setting get the
        // switch, a member gets the note, and only while the setting is on.
        QTest::addColumn<Role>("role");
        QTest::addColumn<bool>("onlyAdminsEdit");
        QTest::addColumn<bool>("muteAll");
        QTest::addColumn<bool>("editable"); // name and notice
        QTest::addColumn<bool>("muteAllSwitch");
        QTest::addColumn<bool>("muteAllNote");
        QTest::addColumn<bool>("permissionSwitches"); // enabled
        QTest::addColumn<bool>("dissolve");
        QTest::addRow("owner") << Role::owner << true << false << true << true << false << true << true;
        // An admin edits and mutes in spite of both restrictions, but sees the permission switches
        // disabled and has no dissolve action; those belong to the owner.
        QTest::addRow("admin") << Role::admin << true << true << true << true << false << false << false;
        QTest::addRow("member, admins edit") << Role::member << true << false << false << false << false << false << false;
        QTest::addRow("member, anyone edits") << Role::member << false << false << true << false << false << false << false;
        QTest::addRow("member, all muted") << Role::member << true << true << false << false << true << false << false;
    }
    void tilesPerRole()
    {
        QFETCH(Role, role);
        QFETCH(bool, onlyAdminsEdit);
        QFETCH(bool, muteAll);
        QFETCH(bool, editable);
        QFETCH(bool, muteAllSwitch);
        QFETCH(bool, muteAllNote);
        QFETCH(bool, permissionSwitches);
        QFETCH(bool, dissolve);
        QVERIFY(open(group(role, 5, false, onlyAdminsEdit, muteAll)));
        QCOMPARE(valueOf("tileName"), u"周末爬山"_s);
        QCOMPARE(valueOf("tileNotice"), u"未设置"_s);
        QCOMPARE(valueOf("tileNickname"), u"未设置"_s);
        QCOMPARE(chevronOn("tileName"), editable);
        QCOMPARE(chevronOn("tileNotice"), editable);
        // The own nickname can be edited in every role, whatever the group's edit restriction
        // says.
        QVERIFY(chevronOn("tileNickname"));
        QCOMPARE(shown("switchMuteAll"), muteAllSwitch);
        QCOMPARE(shown("tileMuteAll"), muteAllNote);
        if (muteAllNote)
            QCOMPARE(valueOf("tileMuteAll"), u"已开启"_s);
        // Every role sees both switches, so an ordinary member can read the group's rules; only
        // the owner finds them enabled.
        for (const QString &s : {u"switchOnlyAdminsInvite"_s, u"switchOnlyAdminsEdit"_s}) {
            QVERIFY2(shown(s), qPrintable(s));
            QCOMPARE(part(s, "switch")->isEnabled(), permissionSwitches);
        }
        QCOMPARE(part("switchOnlyAdminsEdit", "switch")->property("checked").toBool(), onlyAdminsEdit);
        // Offered to the owner as well, although an owner cannot leave directly;
        // ownerLeavingGetsTheTransferHint covers what the tap does then.
        QVERIFY(shown("actionLeave"));
        QCOMPARE(shown("actionDissolve"), dissolve);

        // A tile without a chevron opens nothing.
        tap(u"tileName"_s);
        // For a tile that must open nothing there is no event to poll for, so the dialog gets a
        // fixed time in which it could appear.
        QTest::qWait(50);
        QCOMPARE(textDialog() != nullptr, editable);
        QCOMPARE(shown("groupTextOk"), editable);
    }

    void missingGroupShowsOnlyTheNote()
    {
        // No group is created in this test, so the client has no profile for this id. The page
        // must still load, as the departures of an owner or member from the bottom page end in the
        // same state.
        QObject *page = open(u"424242"_s);
        QVERIFY(page);
        QVERIFY(shown("groupMissing"));
        QVERIFY(!page->property("barVisible").toBool());
        QVERIFY(!shown("memberGrid"));
    }

    // ---- switches ----

    // What a flip sends, and that the switch shows the stored value whatever the answer.
    void switchesSendAndShowTheStoredValue_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("fail");
        QTest::addRow("mute all") << "switchMuteAll" << "mute_all" << false;
        QTest::addRow("mute all refused") << "switchMuteAll" << "mute_all" << true;
        QTest::addRow("only admins invite") << "switchOnlyAdminsInvite" << "only_admins_can_invite" << false;
        QTest::addRow("only admins invite refused") << "switchOnlyAdminsInvite" << "only_admins_can_invite" << true;
        QTest::addRow("only admins edit") << "switchOnlyAdminsEdit" << "only_admins_can_edit_info" << false;
    }
    void switchesSendAndShowTheStoredValue()
    {
        QFETCH(QString, tile);
        QFETCH(QString, key);
        QFETCH(bool, fail);
        const QString g = group(Role::owner, 4);
        const QString path = u"/api/v1/groups/%1"_s.arg(g);
        // The delay opens a gap between the request and its refusal, in which the test can look at
        // the switch before any answer has come.
        if (fail)
            server->once("PUT", path, FakeReply::fail(500, u"服务器繁忙"_s).after(std::chrono::milliseconds(100)));
        QVERIFY(open(g));
        QQuickItem *sw = part(tile, "switch");
        // group() leaves all three settings off by default, so each row turns its switch from off
        // to on and the expected value is true throughout.
        QVERIFY(!sw->property("checked").toBool());
        w->click(sw);
        QTRY_COMPARE(server->count("PUT", path), 1);
        // The body must hold the flipped key alone. Sending the other settings along could
        // overwrite a change made elsewhere in the meantime.
        QCOMPARE(lastBody("PUT", path), QJsonObject({{key, true}}));
        if (fail) {
            // Until the answer the switch keeps the stored value.
            QVERIFY(!sw->property("checked").toBool());
            QTRY_COMPARE(snack(), u"服务器繁忙"_s);
            // A further look after the toast, in case the switch should flip late while the
            // refusal is being handled.
            QTest::qWait(50);
            QVERIFY(!sw->property("checked").toBool());
        } else {
            QTRY_VERIFY(sw->property("checked").toBool());
            QCOMPARE(snack(), QString());
        }
    }

    void pinAndMute()
    {
        const QString g = group(Role::member, 4);
        const QString settings = u"/api/v1/conversations/%1/settings"_s.arg(g);
        // Only the first PUT is refused. The mute flip uses it up, and the pin flip that follows
        // on the same path reaches the backend and succeeds.
        server->once("PUT", settings, FakeReply::fail(1, u"网络异常"_s));
        QVERIFY(open(g));
        w->click(part("switchMute", "switch"));
        QTRY_COMPARE(snack(), u"网络异常"_s);
        QTRY_VERIFY(!part("switchMute", "switch")->property("checked").toBool());
        // The stored chat must agree with the switch: the refused flip may not stay behind in the
        // client's data.
        QVERIFY(!im->chatById(g)->isMuted);
        w->click(part("switchPin", "switch"));
        QTRY_VERIFY(part("switchPin", "switch")->property("checked").toBool());
        QTRY_COMPARE(server->count("PUT", settings), 2);
        // Pinning sends its own key only, so the failed mute is not repeated along with it.
        QCOMPARE(lastBody("PUT", settings), QJsonObject({{"is_pinned", true}}));
    }

    // ---- editors ----

    void editorLimits_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("dialogTitle");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("limit");
        QTest::addRow("name") << "tileName" << "修改群聊名称" << "群聊名称" << 30;
        QTest::addRow("notice") << "tileNotice" << "群公告" << "填写群公告" << 200;
        QTest::addRow("nickname") << "tileNickname" << "我的群昵称" << "在本群显示的名字" << 32;
    }
    void editorLimits()
    {
        QFETCH(QString, tile);
        QFETCH(QString, dialogTitle);
        QFETCH(QString, hint);
        QFETCH(int, limit);
        const QString g = group(Role::owner, 3);
        QVERIFY(open(g));
        tap(tile);
        QTRY_VERIFY(textDialog());
        QObject *dialog = textDialog();
        QTRY_VERIFY(shown("groupTextOk"));
        QCOMPARE(dialog->property("title").toString(), dialogTitle);
        QCOMPARE(dialog->property("hint").toString(), hint);
        QCOMPARE(dialog->property("maxLength").toInt(), limit);
        // More than the limit, pasted over the value: the field keeps the limit in characters, and
        // the emoji at its edge goes whole.
        QQuickItem *input = w->item(u"groupTextArea"_s)
            ? w->item(u"groupTextArea"_s)->property("area").value<QQuickItem *>()
            : w->item(u"groupTextField"_s)->property("input").value<QQuickItem *>();
        // The editor takes the focus by itself after opening; waiting for it avoids changing the
        // text while the dialog is still being set up.
        QTRY_VERIFY(input->hasActiveFocus());
        QVERIFY(QMetaObject::invokeMethod(input, "selectAll"));
        // With a limit of 30 this offers 29 plain characters, two emoji and one more, 32 in all.
        // The first emoji is the 30th character and is kept whole, though the text then has 31
        // UTF-16 units; the rest is dropped.
        QVERIFY(QMetaObject::invokeMethod(input, "insert", Q_ARG(int, 0),
            Q_ARG(QString, QString(limit - 1, u'字') + u"😀😀字"_s)));
        QCOMPARE(input->property("text").toString(), QString(limit - 1, u'字') + u"😀"_s);
        const bool lines = input->objectName() == "linesFieldArea"_L1;
        // The counter counts characters, not UTF-16 units, so it reads 30/30 here and not 31/30.
        // The one-line field and the area name their counters differently.
        QCOMPARE(textOf(lines ? u"groupTextCounter"_s : u"formFieldCounter"_s), u"%1/%1"_s.arg(limit));
        tapInPopup(u"groupTextCancel"_s);
        QTRY_VERIFY(!textDialog());
        QTest::qWait(50);
        QCOMPARE(server->count("PUT", u"/api/v1/groups/%1"_s.arg(g)), 0);
    }

    // A stored value longer than the editor's limit (a name given at creation, which has none) is
    // shown whole with its counter over, and "确定" sends it as it stands: nothing is cut unasked.
    void storedValuesAreShownWhole_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("key"); // of the body
        QTest::addRow("name of 41") << "tileName" << QString(41, u'名') << "41/30" << "title";
        QTest::addRow("notice of 250") << "tileNotice" << QString(250, u'告') << "250/200" << "description";
        // Twenty flowers are 40 UTF-16 units but 20 code points. Counted in units they would be
        // over the limit of 32, so this row shows which of the two the counter uses.
        QTest::addRow("nickname of 20 flowers") << "tileNickname" << u"🌸"_s.repeated(20) << "20/32" << "nickname";
    }
    void storedValuesAreShownWhole()
    {
        QFETCH(QString, tile);
        QFETCH(QString, stored);
        QFETCH(QString, counter);
        QFETCH(QString, key);
        // Creation has no limit on the name.
        const QString g = backend->createGroup(me, key == "title"_L1 ? stored : u"周末爬山"_s, {boss, other});
        if (key == "description"_L1)
            backend->setGroupInfo(g, stored);
        if (key == "nickname"_L1)
            backend->memberState(g, me)->groupNickname = stored;
        QCOMPARE(QCoro::waitFor(im->pullRefreshConversations()), std::nullopt);
        server->clearLog();
        QVERIFY(open(g));
        tap(tile);
        QTRY_VERIFY(textDialog());
        QTRY_VERIFY(shown("groupTextOk"));
        QCOMPARE(textDialog()->property("text").toString(), stored);
        QCOMPARE(key == "description"_L1 ? textOf(u"groupTextCounter"_s) : textOf(u"formFieldCounter"_s), counter);
        if (key == "description"_L1) {
            // The long notice opens scrolled to its end, where the caret stands, inside the field.
            QQuickItem *field = w->item(u"groupTextArea"_s);
            QQuickItem *area = field->property("area").value<QQuickItem *>();
            QTRY_VERIFY(area->hasActiveFocus());
            // The notice consists of characters of one UTF-16 unit each, so the size of 250 is
            // also the caret's position at the end.
            QCOMPARE(area->property("cursorPosition").toInt(), stored.size());
            // The area may be taller than the field that clips it, so the caret's rectangle is
            // mapped into the field before asking whether it lies inside.
            QTRY_VERIFY(QRectF(QPointF(0, 0), field->size())
                            .contains(area->mapRectToItem(field, area->property("cursorRectangle").toRectF())));
        }
        tapInPopup(u"groupTextOk"_s);
        // Name and notice belong to the group and are stored at its path; the nickname belongs to
        // the membership and is stored at one's own member path.
        const QString where = key == "nickname"_L1 ? u"/api/v1/groups/%1/members/%2"_s.arg(g, me)
                                                   : u"/api/v1/groups/%1"_s.arg(g);
        QTRY_COMPARE(server->count("PUT", where), 1);
        // The extra parentheses keep the comma inside the braces from being read as a separator of
        // the macro's arguments.
        QCOMPARE(lastBody("PUT", where), (QJsonObject{{key, stored}}));
    }

    void editorsSendTrimmedTexts_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path"); // %1 the group, %2 me
        QTest::addColumn<QJsonObject>("body"); // empty: nothing is sent
        QTest::addRow("name") << "tileName" << "  秋游  " << "/api/v1/groups/%1" << QJsonObject{{"title", "秋游"}};
        // A group cannot lose its name, so a blank one is dropped without a request. The notice
        // and the nickname can be cleared: their bodies hold a key with an empty text, which is
        // not the same as the empty object here.
        QTest::addRow("empty name") << "tileName" << "   " << "/api/v1/groups/%1" << QJsonObject{};
        QTest::addRow("notice") << "tileNotice" << " 周六七点集合\n" << "/api/v1/groups/%1"
                                << QJsonObject{{"description", "周六七点集合"}};
        QTest::addRow("empty notice clears") << "tileNotice" << "  " << "/api/v1/groups/%1"
                                             << QJsonObject{{"description", ""}};
        QTest::addRow("nickname") << "tileNickname" << " 晓明 " << "/api/v1/groups/%1/members/%2"
                                  << QJsonObject{{"nickname", "晓明"}};
        QTest::addRow("empty nickname clears") << "tileNickname" << "" << "/api/v1/groups/%1/members/%2"
                                               << QJsonObject{{"nickname", ""}};
    }
    void editorsSendTrimmedTexts()
    {
        QFETCH(QString, tile);
        QFETCH(QString, typed);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        const QString g = group(Role::owner, 3);
        // Gives the notice an old value, so that clearing it is a real change and the tile has
        // something to lose.
        backend->setGroupInfo(g, u"旧公告"_s);
        QCOMPARE(QCoro::waitFor(im->pullRefreshConversations()), std::nullopt);
        // Passing a second argument to a pattern without "%2" would make QString::arg print a
        // warning, so the number of arguments follows the path.
        const QString where = path.contains("%2"_L1) ? path.arg(g, me) : path.arg(g);
        QVERIFY(open(g));
        edit(tile, typed);
        if (body.isEmpty()) {
            // Time for an unwanted request to arrive; without the wait a count of 0 would prove
            // nothing.
            QTest::qWait(100);
            QCOMPARE(server->count("PUT", where), 0);
            return;
        }
        QTRY_COMPARE(server->count("PUT", where), 1);
        QCOMPARE(lastBody("PUT", where), body);
        // The page shows what the server stored.
        const QString shownValue = body.begin().value().toString();
        QTRY_COMPARE(valueOf(tile), shownValue.isEmpty() ? u"未设置"_s : shownValue);
    }

    void nicknameOverTheLimitIsRefusedLocally()
    {
        const QString g = group(Role::member, 3);
        QObject *page = open(g);
        QVERIFY(page);
        // 32 emoji are 64 units but 32 code points: allowed. One more is refused before any request.
        const QString emoji = u"😀"_s;
        // Calls the model directly, since the editor's own limit would never let 33 characters
        // through. This reaches the model's separate check.
        QMetaObject::invokeMethod(model(page), "saveNickname", Q_ARG(QString, emoji.repeated(33)));
        QTRY_COMPARE(snack(), u"群昵称不能超过 32 个字"_s);
        QCOMPARE(server->count("PUT", u"/api/v1/groups/%1/members/%2"_s.arg(g, me)), 0);
        // The two leading spaces make 34 code points, so this passes only if the text is trimmed
        // before it is counted. The total of 1 request below also shows that the refused call sent
        // nothing later on.
        QMetaObject::invokeMethod(model(page), "saveNickname", Q_ARG(QString, u"  "_s + emoji.repeated(32)));
        QTRY_COMPARE(server->count("PUT", u"/api/v1/groups/%1/members/%2"_s.arg(g, me)), 1);
    }

    // ---- clearing, leaving, dissolving ----

    void clearHistoryAfterConfirmation()
    {
        const QString g = group(Role::member, 3);
        QVERIFY(open(g));
        tap(u"tileClear"_s);
        // The question must come first; the history is cleared only after the accept button in the
        // popup.
        QTRY_COMPARE(textOf(u"confirmMessage"_s), u"确定清空本群的聊天记录吗？"_s);
        tapInPopup(u"confirmAccept"_s);
        QTRY_COMPARE(snack(), u"聊天记录已清空"_s);
    }

    void ownerLeavingGetsTheTransferHint()
    {
        const QString g = group(Role::owner, 3);
        QVERIFY(open(g));
        tap(u"actionLeave"_s);
        // Waiting for the hint shows that the tap has been handled, so the missing question and
        // the count of 0 below are meaningful.
        QTRY_COMPARE(snack(), u"群主请先转让群主身份再退出"_s);
        QVERIFY(!shown("confirmTitle"));
        QCOMPARE(server->count("POST", u"/api/v1/groups/%1/leave"_s.arg(g)), 0);
    }

    // Confirmed departures: the first page shows the group gone, a pushed page returns to the first.
    void departures_data()
    {
        // Each departure runs twice, because the page must end differently: pushed above another
        // page it can be popped, while as the bottom page it has nowhere to return to.
        QTest::addColumn<Role>("role");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("above");
        QTest::addRow("member leaves, panel") << Role::member << "actionLeave" << "退出后不会通知群聊中其他成员，且不再接收此群聊消息"
                                              << "/api/v1/groups/%1/leave" << false;
        QTest::addRow("member leaves, pushed") << Role::member << "actionLeave" << "退出后不会通知群聊中其他成员，且不再接收此群聊消息"
                                               << "/api/v1/groups/%1/leave" << true;
        QTest::addRow("owner dissolves, panel") << Role::owner << "actionDissolve" << "解散后所有成员将被移出，确定继续？"
                                                << "/api/v1/groups/%1/dissolve" << false;
        QTest::addRow("owner dissolves, pushed") << Role::owner << "actionDissolve" << "解散后所有成员将被移出，确定继续？"
                                                 << "/api/v1/groups/%1/dissolve" << true;
    }
    void departures()
    {
        QFETCH(Role, role);
        QFETCH(QString, action);
        QFETCH(QString, question);
        QFETCH(QString, path);
        QFETCH(bool, above);
        const QString g = group(role, 3);
        QVERIFY(open(g, above));

        // Cancelling sends nothing.
        tap(action);
        QTRY_COMPARE(textOf(u"confirmMessage"_s), question);
        tapInPopup(u"confirmCancel"_s);
        // The question has to be gone before the action is tapped again, or the accept below could
        // meet the dialog that is still closing.
        QTRY_VERIFY(!shown("confirmMessage"));
        QCOMPARE(server->count("POST", path.arg(g)), 0);

        tap(action);
        tapInPopup(u"confirmAccept"_s);
        QTRY_COMPARE(server->count("POST", path.arg(g)), 1);
        // The chat must leave the client's data first; what the page shows depends on it.
        QTRY_VERIFY(!im->chatById(g));
        if (above) {
            QTRY_COMPARE(w->call("depth").toInt(), 1);
            QVERIFY(shown("firstPage"));
        } else {
            // The bottom page stays open at depth 1 and turns to the note for a missing group.
            QTRY_VERIFY(shown("groupMissing"));
            QCOMPARE(w->call("depth").toInt(), 1);
        }
    }

    void departureFailureIsToasted()
    {
        const QString g = group(Role::member, 3);
        server->once("POST", u"/api/v1/groups/%1/leave"_s.arg(g), FakeReply::fail(1, u"退出失败"_s));
        QVERIFY(open(g, true));
        tap(u"actionLeave"_s);
        tapInPopup(u"confirmAccept"_s);
        QTRY_COMPARE(snack(), u"退出失败"_s);
        // After a refusal the page must stay open, at depth 2 above the first page, and the chat
        // must remain.
        QCOMPARE(w->call("depth").toInt(), 2);
        QVERIFY(im->chatById(g));
    }

    // Answers that come after the page has gone show nothing and pop nothing.
    void answersAfterThePageIsGone_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addRow("leave succeeds") << "leave";
        QTest::addRow("switch refused") << "switch";
        QTest::addRow("removal refused") << "remove";
    }
    void answersAfterThePageIsGone()
    {
        QFETCH(QString, what);
        // Leaving needs a member, since an owner gets a hint and no request. The switch and the
        // removal need someone with the right to do them, for which the owner serves.
        const QString g = group(what == "leave"_L1 ? Role::member : Role::owner, 3);
        const auto late = std::chrono::milliseconds(300);
        // All three answers are queued whatever the row, but a row makes only one of the requests.
        // That is why the counts can be added up below and must come to 1.
        server->once("POST", u"/api/v1/groups/%1/leave"_s.arg(g), FakeReply::ok(QJsonObject()).after(late));
        server->once("PUT", u"/api/v1/groups/%1"_s.arg(g), FakeReply::fail(1, u"晚到的失败"_s).after(late));
        server->once("DELETE", u"/api/v1/groups/%1/members/%2"_s.arg(g, other), FakeReply::fail(1, u"晚到的失败"_s).after(late));
        QObject *page = open(g, true);
        QVERIFY(page);
        QObject *vm = model(page);
        if (what == "leave"_L1) {
            // The model is called directly, which skips the confirmation and keeps the time
            // between request and closing short.
            QMetaObject::invokeMethod(vm, "leave");
        } else if (what == "switch"_L1) {
            QMetaObject::invokeMethod(vm, "setMuteAllOn", Q_ARG(bool, true));
        } else {
            // Remove mode goes on first, so that the tap asks for a removal.
            QMetaObject::invokeMethod(vm, "toggleRemoveMode");
            QMetaObject::invokeMethod(vm, "tapMember", Q_ARG(QString, other));
        }
        // The request is out before the page goes.
        QTRY_COMPARE(server->count("POST", u"/api/v1/groups/%1/leave"_s.arg(g)) + server->count("PUT", u"/api/v1/groups/%1"_s.arg(g))
                + server->count("DELETE", u"/api/v1/groups/%1/members/%2"_s.arg(g, other)),
            1);
        // Becomes null once the page is destroyed. Waiting for that, rather than for the page to
        // be hidden, makes sure the answer finds no page left.
        QPointer<QObject> gone(page);
        w->call("back");
        QTRY_VERIFY(!gone);
        QCOMPARE(w->call("depth").toInt(), 1);
        // A page of the same group opened meanwhile hears nothing of the old one's requests.
        w->call("open", {g});
        // Twice the 300 ms delay of the answers, so the late answer has come in before the checks.
        // A leave that still popped would take the new page away and make the depth 1.
        QTest::qWait(600);
        QCOMPARE(snack(), QString());
        QCOMPARE(w->call("depth").toInt(), 2);
    }
};

// The test class is declared in this source file and not in a header, so the generated moc code
// has to be included after it.
QTEST_MAIN(TstGroupInfoPage)
#include "tst_group_info_page.moc"
