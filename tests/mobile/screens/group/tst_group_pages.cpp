/*
 * Exercises the pages for creating a group, adding members and managing them, in a desktop-sized
 * window over a stateful test server. The harness has two places for pages: the contacts section
 * opens the create page from its own menu, while open() pushes the other pages onto a separate
 * navigator that covers the section. Tests act through named items and then compare three things:
 * what the page shows, which requests were sent, and what the server or client has stored. Server
 * state changed directly needs a refresh before the page can show it.
 */
#include "support/commit_text.h"
#include "support/page_session.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::Literals::StringLiterals;

namespace {

// The contacts section with its add menu, the window's dialog host and, for the group pages, a
// navigator of its own.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    width: 1100
    height: 860
    visible: true
    property bool pagesShown: false
    function open(file, properties) {
        pagesShown = true
        return pages.pushPage("qrc:/qt/qml/Tavro/Mobile/screens/" + file, properties, null, true)
    }
    QtObject {
        id: nav
        objectName: "nav"
        property string openChatId: ""
        function showChat(id) { if (id) openChatId = id }
    }
    ContactsWorkspace {
        anchors.fill: parent
        nav: nav
        createGroupScreen: "qrc:/qt/qml/Tavro/Mobile/screens/group/CreateGroupScreen.qml"
    }
    Rectangle {
        anchors.fill: parent
        visible: pagesShown
        color: "white"
        Navigator {
            id: pages
            objectName: "pages"
            width: 460
            height: parent.height
            initialItem: Item { }
        }
    }
    DialogHost { objectName: "dialogs" }
}
)QML";

} // namespace

// The group pages over the stateful server, as the signed-in user sees and uses them.
class TstGroupPages : public QObject, PageSession {
    Q_OBJECT

    QString me, lin, wang, zhao, qian;

    // The file is given relative to the mobile screens folder, which the harness puts in front.
    // The harness function also makes the white panel visible, so the contacts section no longer
    // shows behind the page.
    QObject *open(const QString &file, const QVariantMap &properties)
    {
        return w->push("open", {file, properties});
    }
    // Gives a marker text when the row or child is missing, so the call can be polled while rows
    // are rebuilt and a failure is readable.
    QString inRow(const QString &row, const char *child) const
    {
        QQuickItem *r = w->item(row);
        QQuickItem *c = r ? r->findChild<QQuickItem *>(QString::fromLatin1(child)) : nullptr;
        return c ? c->property("text").toString() : u"<none>"_s;
    }
    // A missing row or button counts as not shown, so polling works while the list changes. To
    // claim that a row offers no sheet, a test should know from elsewhere that the row is there.
    bool moreShown(const QString &userId) const
    {
        QQuickItem *r = w->item("memberRow_" + userId);
        QQuickItem *more = r ? r->findChild<QQuickItem *>(u"memberMore"_s) : nullptr;
        return more && more->isVisible();
    }
    void type(const QString &objectName, const QString &text)
    {
        QTRY_VERIFY2(w->item(objectName), qPrintable(objectName));
        // Replaces the whole text at once through the property, without key events; an empty text
        // therefore clears the field.
        w->item(objectName)->setProperty("text", text);
    }
    // Returns the ids in the order seen on screen. Rows are sorted by y because the order in which
    // items are found need not be the visual one, and the prefix is cut off: "memberRow_42" gives
    // "42". A missing list and an empty one both give an empty result, so wait for the list before
    // expecting no rows.
    QStringList rowOrder(const QString &listName, const QString &prefix) const
    {
        QQuickItem *list = w->item(listName);
        QStringList ids;
        if (!list)
            return ids;
        QList<QQuickItem *> rows;
        QmlWindow::collect(list, prefix, rows);
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        for (QQuickItem *r : rows)
            ids << r->objectName().mid(prefix.size());
        return ids;
    }
    // Opens a managed member's sheet and picks an entry.
    void act(const QString &userId, const QString &value)
    {
        QTRY_VERIFY(moreShown(userId));
        w->click(w->item("memberRow_" + userId)->findChild<QQuickItem *>(u"memberMore"_s));
        tapInPopup("sheetAction_" + value);
        // The sheet must be gone before the helper returns, or the next call could pick an entry
        // from the old one.
        QTRY_VERIFY(!w->item(u"memberSheet"_s));
    }
    QString groupOf(const QString &owner, const QStringList &members)
    {
        const QString id = backend->createGroup(owner, u"周末爬山"_s, members);
        // Its answer is checked by the profile the callers wait for.
        (void)QCoro::waitFor(im->pullRefreshConversations());
        return id;
    }

private slots:
    void init()
    {
        QVERIFY(startBackend());
        me = backend->addUser({.nickname = "陈晓明", .username = "demo"});
        lin = backend->addUser({.nickname = "林雨桐", .username = "lin"});
        wang = backend->addUser({.nickname = "王浩然", .username = "wang"});
        zhao = backend->addUser({.nickname = "赵思远", .username = "zhao"});
        qian = backend->addUser({.nickname = "钱多多", .username = "qian"});
        // Friendships are made before signing in, and the wait for four contacts below makes sure
        // the pickers start from the full list. The window is shown last.
        for (const QString &f : {lin, wang, zhao, qian})
            backend->makeFriends(me, f);
        QCOMPARE(signIn(), std::nullopt);
        QTRY_COMPARE(im->contacts().size(), 4);
        QVERIFY(show(kHarness));
    }
    void cleanup() { stopSession(); }

    // From the contacts section's add menu: the checks in order, a tick hidden by the search still
    // sent, the members in ticking order, and the new group opened in the chats section.
    void createGroupWithThreeFriends()
    {
        tap(u"contactAddButton"_s);
        tapInPopup(u"addGroup"_s);
        QTRY_VERIFY(w->item(u"createGroupScreen"_s));
        w->settle();
        QCOMPARE(textOf(u"selectedCount"_s), u"已选 0 人"_s);

        // Each attempt breaks one rule only. First a friend is ticked and the name is blank, then
        // the name is good and nobody is ticked, so each message can come from one check alone.
        tap(u"pickRow_"_s + wang);
        type(u"groupNameField"_s, u"   "_s);
        tap(u"createGroupAction"_s);
        QTRY_COMPARE(snack(), u"请输入群名称"_s);
        tap(u"pickRow_"_s + wang); // untick
        type(u"groupNameField"_s, u"  周末爬山 "_s);
        tap(u"createGroupAction"_s);
        QTRY_COMPARE(snack(), u"请至少选择一位成员"_s);

        tap(u"pickRow_"_s + zhao);
        tap(u"pickRow_"_s + lin);
        // The search hides both ticked friends; they stay counted.
        type(u"groupContactSearch"_s, u"qian"_s);
        QTRY_VERIFY(!w->item(u"pickRow_"_s + lin));
        QCOMPARE(textOf(u"selectedCount"_s), u"已选 2 人"_s);
        // Ticked while the search is active, which must add to the hidden ticks and not replace
        // them.
        tap(u"pickRow_"_s + qian);
        QCOMPARE(textOf(u"selectedCount"_s), u"已选 3 人"_s);
        // Two lines high: a longer introduction, typed line by line, scrolls inside the field with the
        // caret in view, and goes whole.
        QQuickItem *intro = w->item(u"groupIntroField"_s);
        QQuickItem *introArea = intro ? intro->property("area").value<QQuickItem *>() : nullptr;
        QVERIFY(introArea);
        // The typed lines go to the window, so the area needs the focus first.
        introArea->forceActiveFocus();
        const QStringList lines{u" 每周六早上"_s, u"八点集合"_s, u"西山脚下"_s, u"带上水 "_s};
        for (const QString &line : lines) {
            commitText(w->window(), line);
            // Comparing addresses tells the last line apart even if two lines had the same text.
            // Return goes between the lines only: four lines, three breaks.
            if (&line != &lines.last())
                w->key(Qt::Key_Return);
        }
        // The field keeps the outer spaces as typed. They are missing from the request checked
        // below, so the trimming happens on sending, at the ends of the whole text.
        QCOMPARE(intro->property("text").toString(), lines.join(u'\n'));
        // Rounding up and the half pixel allow for fractional line heights: at 19.6 two lines are
        // 39.2, so up to 40.5 is accepted, which is still far from three lines.
        QVERIFY(intro->height() <= std::ceil(intro->property("lineHeight").toReal() * 2) + 0.5);
        const QRectF caret = introArea->mapRectToItem(intro, introArea->property("cursorRectangle").toRectF());
        QVERIFY2(QRectF(QPointF(0, 0), intro->size()).contains(caret), qPrintable(QString::number(caret.y())));
        server->clearLog();
        tap(u"createGroupAction"_s);

        QTRY_VERIFY(!w->item(u"createGroupScreen"_s));
        const auto posts = server->requests(u"POST"_s, u"/api/v1/groups"_s);
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = posts.first().jsonObject();
        QCOMPARE(body.value("title"_L1).toString(), u"周末爬山"_s);
        QCOMPARE(body.value("description"_L1).toString(), u"每周六早上\n八点集合\n西山脚下\n带上水"_s);
        QStringList sent;
        for (const QJsonValue &v : body.value("member_ids"_L1).toArray())
            sent << (v.isString() ? v.toString() : QString::number(v.toInteger()));
        // The order of ticking, with zhao before lin, differs from the order in which the friends
        // were added, so a list sorted in contact order would fail here.
        QCOMPARE(sent, (QStringList{zhao, lin, qian}));
        // The harness stands in for the chats section with an object that merely records the id
        // passed to showChat.
        const QString chatId = w->root()->findChild<QObject *>(u"nav"_s)->property("openChatId").toString();
        QVERIFY(!chatId.isEmpty());
        QVERIFY(im->groupProfileFor(chatId));
        // The three chosen friends and the creator, who is not in the sent list.
        QCOMPARE(im->groupProfileFor(chatId)->members.size(), 4);
        // The shared query stays as typed here.
        QCOMPARE(im->qmlContactQuery(), u"qian"_s);
    }

    void addMembersLeavesOutMembersAndIgnoresTheSearch()
    {
        const QString chatId = groupOf(me, {lin, wang});
        QTRY_VERIFY(im->groupProfileFor(chatId));
        // If the page obeyed this shared query it would show neither zhao nor qian, as lin is the
        // only match and already a member.
        im->setContactSearchQuery(u"lin"_s);
        QObject *page = open(u"group/AddGroupMembersScreen.qml"_s, {{u"chatId"_s, chatId}});
        QVERIFY(page);
        QTRY_COMPARE(rowOrder(u"addMemberList"_s, u"pickRow_"_s).size(), 2);
        QVERIFY(w->item(u"pickRow_"_s + zhao));
        QVERIFY(w->item(u"pickRow_"_s + qian));
        QCOMPARE(textOf(u"addMembersAction"_s), u"添加 (0)"_s);
        QVERIFY(!w->item(u"addMembersAction"_s)->isEnabled());

        tap(u"pickRow_"_s + qian);
        tap(u"pickRow_"_s + zhao);
        QCOMPARE(textOf(u"addMembersAction"_s), u"添加 (2)"_s);
        // Refuses only the first attempt. The ticks must survive it, so the second tap can send
        // the same choice and reach the backend.
        server->once(u"POST"_s, u"/api/v1/groups/"_s + chatId + u"/members"_s, FakeReply::fail(1, u"人数已满"_s));
        tap(u"addMembersAction"_s);
        QTRY_COMPARE(snack(), u"人数已满"_s);
        QCOMPARE(textOf(u"addMembersAction"_s), u"添加 (2)"_s);

        tap(u"addMembersAction"_s);
        QTRY_COMPARE(im->groupProfileFor(chatId)->members.size(), 5);
        QTRY_VERIFY(!w->item(u"addGroupMembersScreen"_s));
        // The first three ids are the owner and the two original members. The new ones follow in
        // ticking order, qian before zhao.
        QCOMPARE(backend->conversation(chatId)->memberIds.mid(3), (QStringList{qian, zhao}));

        // Everyone is a member now: an empty list and the action off at 0.
        open(u"group/AddGroupMembersScreen.qml"_s, {{u"chatId"_s, chatId}});
        // rowOrder() gives an empty result for a missing list too, so the list itself has to be
        // there before the next check means anything.
        QTRY_VERIFY(w->item(u"addMemberList"_s));
        QCOMPARE(rowOrder(u"addMemberList"_s, u"pickRow_"_s), QStringList());
        QCOMPARE(textOf(u"addMembersAction"_s), u"添加 (0)"_s);
        QVERIFY(!w->item(u"addMembersAction"_s)->isEnabled());
    }

    // The owner promotes, mutes, renames and hands the group over; afterwards the sheets are gone.
    void ownerManagesMembers()
    {
        const QString chatId = groupOf(me, {wang, lin, zhao});
        backend->memberState(chatId, lin)->role = 2;
        QCOMPARE(QCoro::waitFor(im->pullRefreshConversations()), std::nullopt);
        open(u"group/GroupMembersScreen.qml"_s, {{u"chatId"_s, chatId}});
        // Created as wang, lin, zhao but shown with the owner first, then the admin lin, then the
        // ordinary members in their original order.
        QTRY_COMPARE(rowOrder(u"memberList"_s, u"memberRow_"_s), (QStringList{me, lin, wang, zhao}));
        QCOMPARE(w->root()->findChild<QObject *>(u"groupMembersScreen"_s)->property("title").toString(),
            u"群成员 (4)"_s);
        // The owner's own row offers no sheet, as none of its entries can be applied to oneself.
        QVERIFY(!moreShown(me));
        QVERIFY(moreShown(lin) && moreShown(wang) && moreShown(zhao));

        act(wang, u"promote"_s);
        QTRY_COMPARE(snack(), u"已设为管理员"_s);
        // The toast follows the server's answer, so the stored role can be compared at once,
        // without polling.
        QCOMPARE(backend->memberState(chatId, wang)->role, 2);
        QTRY_COMPARE(inRow("memberRow_" + wang, "memberSubtitle"), u"管理员"_s);

        act(zhao, u"mute"_s);
        QTRY_COMPARE(snack(), u"已禁言"_s);
        QVERIFY(backend->memberState(chatId, zhao)->groupMuted);
        QTRY_COMPARE(inRow("memberRow_" + zhao, "memberSubtitle"), u"成员 · 已禁言"_s);

        act(zhao, u"nickname"_s);
        type(u"memberNicknameField"_s, u"  阿远 "_s);
        tap(u"memberNicknameSave"_s);
        QTRY_COMPARE(snack(), u"群昵称已更新"_s);
        QCOMPARE(backend->memberState(chatId, zhao)->groupNickname, u"阿远"_s);
        QTRY_COMPARE(inRow("memberRow_" + zhao, "memberTitle"), u"阿远"_s);

        // The field opens on the stored nickname and holds a paste to 32 characters, the emoji at the
        // edge whole; the 32 code points pass the save's own rule.
        act(zhao, u"nickname"_s);
        QTRY_VERIFY(w->item(u"memberNicknameField"_s));
        QCOMPARE(w->item(u"memberNicknameField"_s)->property("text").toString(), u"阿远"_s);
        {
            QQuickItem *input = w->item(u"memberNicknameField"_s)->property("input").value<QQuickItem *>();
            QVERIFY(QMetaObject::invokeMethod(input, "selectAll"));
            // Offers 33 characters: 31 plain ones and two emoji. One emoji fits as the 32nd, so
            // the text kept has 33 UTF-16 units while the counter reads 32/32.
            QVERIFY(QMetaObject::invokeMethod(input, "insert", Q_ARG(int, 0), Q_ARG(QString, QString(31, u'远') + u"😀😀"_s)));
        }
        QCOMPARE(w->item(u"memberNicknameField"_s)->property("text").toString(), QString(31, u'远') + u"😀"_s);
        QCOMPARE(textOf(u"formFieldCounter"_s), u"32/32"_s);
        tap(u"memberNicknameSave"_s);
        // The toast for a saved nickname was already seen above and could still be the earlier
        // one, so the stored value is polled instead.
        QTRY_COMPARE(backend->memberState(chatId, zhao)->groupNickname, QString(31, u'远') + u"😀"_s);

        // A group nickname is not searched; the title keeps the full count.
        type(u"memberSearch"_s, u"阿远"_s);
        QTRY_COMPARE(rowOrder(u"memberList"_s, u"memberRow_"_s), QStringList());
        QCOMPARE(w->root()->findChild<QObject *>(u"groupMembersScreen"_s)->property("title").toString(),
            u"群成员 (4)"_s);
        // Empties the search so that the rows are back for the next sheet.
        type(u"memberSearch"_s, QString());

        // Cancelling the question sends nothing.
        server->clearLog();
        act(lin, u"transfer"_s);
        QTRY_COMPARE(textOf(u"confirmMessage"_s), u"确定将群主转让给 林雨桐 吗？转让后你将变为普通成员。"_s);
        tapInPopup(u"confirmCancel"_s);
        QTRY_VERIFY(!w->item(u"confirmMessage"_s));
        // Leaves time for an unwanted request to reach the log, which was cleared just before the
        // sheet was opened.
        QTest::qWait(100);
        QCOMPARE(server->count(u"POST"_s, u"/api/v1/groups/"_s + chatId + u"/transfer"_s), 0);

        act(lin, u"transfer"_s);
        tapInPopup(u"confirmAccept"_s);
        QTRY_COMPARE(snack(), u"已转让群主"_s);
        QCOMPARE(backend->conversation(chatId)->ownerId, lin);
        // Now an ordinary member: the new owner leads and no row offers a sheet.
        QTRY_COMPARE(rowOrder(u"memberList"_s, u"memberRow_"_s).value(0), lin);
        QTRY_VERIFY(!moreShown(wang) && !moreShown(zhao) && !moreShown(lin));
    }

    void failureIsShownAndNothingChanges()
    {
        const QString chatId = groupOf(me, {wang});
        open(u"group/GroupMembersScreen.qml"_s, {{u"chatId"_s, chatId}});
        server->once(u"DELETE"_s, u"/api/v1/groups/"_s + chatId + u"/members/"_s + wang,
            FakeReply::fail(1, u"不能移出该成员"_s));
        // Removal runs straight from the sheet without a question, so the refusal is the next
        // thing to be seen.
        act(wang, u"remove"_s);
        QTRY_COMPARE(snack(), u"不能移出该成员"_s);
        QVERIFY(w->item("memberRow_" + wang));
    }

    void unknownGroup()
    {
        // No group is created in this test, so the page opens on an id without a profile and must
        // show the note in place of the list and its search.
        open(u"group/GroupMembersScreen.qml"_s, {{u"chatId"_s, u"999"_s}});
        QTRY_COMPARE(textOf(u"groupMissing"_s), u"群组不存在"_s);
        QVERIFY(!w->item(u"memberSearch"_s));
    }
};

// The class is declared in this source file, so its moc output is included below, after the full
// declaration.
QTEST_MAIN(TstGroupPages)
#include "tst_group_pages.moc"
