/*
 * Drives the desktop chat workspace in a real window against a test backend and checks its list,
 * menus, dialogs and search. Before each test init() seeds users, conversations and messages and
 * signs in; the test then calls show() to load the QML, so it can script a server reply or add
 * messages before the page exists. Input goes in as clicks, keys and text set on fields. Results
 * are read from items found by object name, from the nav object's openChatId, from the client's
 * state and from what the backend and server recorded. Effects that come through the event loop
 * are awaited with the QTRY_ macros; a plain QVERIFY or QCOMPARE marks what must already hold at
 * that point.
 */
#include "support/page_session.h"
#include "support/provider_probe.h"

#include <QTemporaryDir>
#include <functional>
#include <QtTest>
#include <qcoro/qcorotask.h>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::Literals::StringLiterals;

namespace {

// The workspace in a window with the dialog host and a navigation object with DesktopNav's surface.
// The pane's view is a stand-in that shows its conversation id.
QByteArray harness(const QString &threadUrl)
{
    // The first literal stops inside the quotes of threadViewSource and the second one closes
    // them, so the URL lands there unescaped. A quote or backslash in it would break the QML.
    return QByteArray(R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile
import Tavro.Desktop

ApplicationWindow {
    id: window
    width: 1000
    height: 720
    visible: true
    property alias nav: nav
    QtObject {
        id: nav
        objectName: "nav"
        property string openChatId: ""
        function showChat(id) { if (id) openChatId = id }
        function clearChatIf(id) { if (openChatId === id) openChatId = "" }
    }
    ChatWorkspace {
        id: workspace
        anchors.fill: parent
        nav: nav
        threadViewSource: ")QML")
        + threadUrl.toUtf8() + R"QML("
    }
    DialogHost { id: dialogs; objectName: "dialogs" }
}
)QML";
}

// The text is bound to chatId, so one comparison of the text shows both that a view was loaded and
// which conversation it was given.
const QByteArray kStubThread = R"QML(
import QtQuick
Text {
    objectName: "stubThread"
    property string chatId
    text: chatId
}
)QML";

} // namespace

// QObject has to stay the first base, as moc requires.
class TstChatWorkspace : public QObject, PageSession {
    Q_OBJECT

    QTemporaryDir dir;
    // Set once in initTestCase() and shared by the tests. The file behind it lives in dir, which
    // deletes it when the test object is destroyed.
    QString threadUrl;

    // Ids handed out by the backend. init() assigns them anew for each test, so none may be kept
    // from one test to the next.
    QString me, wang, lin, zhang;
    QString wangChat, linChat, group, archived;

    // Hides the base class's show(), hence the qualified call. A test may call it a second time to
    // get a new page on the same session.
    bool show() { return PageSession::show(harness(threadUrl)); }
    // Looked up on each call instead of being cached, because a later show() loads another harness
    // with its own nav.
    QObject *nav() const { return w->root()->findChild<QObject *>("nav"); }
    QString openChatId() const { return nav()->property("openChatId").toString(); }
    QQuickItem *row(const QString &chatId) const { return w->item("chatRow_" + chatId); }
    // Reads the titles from the model through its display role, in model order, so a row counts
    // even if no delegate exists for it. There is no null check: call it only after show() has
    // succeeded.
    QStringList rowTitles() const
    {
        QStringList out;
        QObject *rows = w->root()->findChild<QObject *>("chatRows");
        const int n = rows->property("count").toInt();
        auto *model = qobject_cast<QAbstractItemModel *>(rows);
        for (int i = 0; i < n; ++i)
            out << model->data(model->index(i, 0), Qt::DisplayRole).toString();
        return out;
    }
    // A failed QVERIFY in here returns from this helper only; the test is marked as failed but its
    // next lines still run.
    void typeInto(const QString &objectName, const QString &text)
    {
        // The focus set below matters beyond the edit itself: tests press Return straight after
        // this call, and the key goes to the item that has the focus.
        QQuickItem *field = w->item(objectName);
        QVERIFY(field);
        // Typed text arrives as one edit; the field reports it as any edit.
        field->forceActiveFocus();
        // Replaces the whole text, so a second call does not append to the first.
        field->setProperty("text", text);
    }
    // Right-click the row and choose a menu item.
    void choose(const QString &chatId, const QString &item)
    {
        // The row must already be in the list, so wait for it before calling this.
        w->rightClick(row(chatId));
        QTRY_VERIFY(w->item(item));
        QTest::qWait(50); // the menu's opening transition
        w->click(w->item(item));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QFile stub(dir.filePath("StubThread.qml"));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        stub.write(kStubThread);
        // Closing flushes the buffered bytes, so the file is complete before its URL is used.
        stub.close();
        threadUrl = QUrl::fromLocalFile(stub.fileName()).toString();
    }

    void init()
    {
        QVERIFY(startBackend());

        me = backend->addUser({.nickname = "陈晓明", .username = "demo"});
        wang = backend->addUser({.nickname = "王浩然", .username = "wang", .imNumber = "10000003"});
        lin = backend->addUser({.nickname = "林雨桐", .username = "lin", .imNumber = "10000002"});
        // Not a friend of the signed-in user at first; startPrivateChat() relies on this when it
        // adds her as a third contact later.
        zhang = backend->addUser({.nickname = "张思琪", .username = "zhang"});
        backend->makeFriends(me, wang);
        backend->makeFriends(me, lin);
        wangChat = backend->createPrivateChat(me, wang);
        linChat = backend->createPrivateChat(me, lin);
        group = backend->createGroup(me, "周末爬山小分队", {wang, lin});
        archived = backend->createGroup(zhang, "Archive Club", {me});
        // The offsets fix the list order: wangChat is the newest at -1000 s, then group at -2000,
        // linChat at -3000 and archived at -4000. Tests that compare titles depend on this order.
        const QDateTime now = QDateTime::currentDateTime();
        backend->postMessageAs(zhang, archived, "归档里的消息", {.createdAt = now.addSecs(-4000)});
        backend->postMessageAs(me, linChat, "设计稿发你了", {.createdAt = now.addSecs(-3000)});
        backend->postMessageAs(lin, group, "明早八点地铁站见", {.createdAt = now.addSecs(-2000)});
        backend->postMessageAs(wang, wangChat, "晚上一起吃饭吗？", {.createdAt = now.addSecs(-1000)});
        // Archived for the signed-in user only, as the flag belongs to one member's state. It must
        // be set before signing in so that the first load sees it.
        backend->memberState(archived, me)->archived = true;

        // The result is an optional error, so nullopt means success.
        QCOMPARE(signIn(), std::nullopt);
        // Waits for all four conversations, the archived one included, so that tests start with a
        // loaded list.
        QTRY_COMPARE(im->chats().size(), 4);
    }

    void cleanup() { stopSession(); }

    void listShowsConversations()
    {
        QVERIFY(show());
        // Newest message first. The archived conversation is listed too, and comes last because
        // its message is the oldest.
        QTRY_COMPARE(rowTitles(), (QStringList{"王浩然", "周末爬山小分队", "林雨桐", "Archive Club"}));
        QQuickItem *wangRow = row(wangChat);
        QVERIFY(wangRow);
        QCOMPARE(
            wangRow->findChild<QQuickItem *>("tileLine")->property("text").toString(), "晚上一起吃饭吗？");
        // The user's own message carries a prefix, while the other person's message above is shown
        // bare.
        QCOMPARE(row(linChat)->findChild<QQuickItem *>("tileLine")->property("text").toString(),
            "你: 设计稿发你了");
        QVERIFY(w->item("threadPaneEmpty"));
        QVERIFY(!w->item("realtimeError"));

        // A tap opens the conversation: the row is marked and the pane shows its view.
        w->click(wangRow);
        QTRY_COMPARE(openChatId(), wangChat);
        QTRY_COMPARE(textOf("stubThread"), wangChat);
        // The highlight item exists in unselected rows as well, so its visibility is what has to
        // be checked, not its presence.
        QVERIFY(wangRow->findChild<QQuickItem *>("selectedBackground")->isVisible());
        QVERIFY(!row(group)->findChild<QQuickItem *>("selectedBackground")->isVisible());
        QVERIFY(!w->item("threadPaneEmpty"));

        // Another conversation gets a view of its own.
        QQuickItem *first = w->item("stubThread");
        w->click(row(group));
        QTRY_COMPARE(textOf("stubThread"), group);
        // Only the addresses are compared. The first view may be gone by now, so the pointer must
        // not be dereferenced.
        QVERIFY(w->item("stubThread") != first);
    }

    // A list that nothing moves draws nothing: no hidden highlight left sliding after the rows appear
    // or after a conversation moves to the top, each step of which would draw the window again.
    void listAtRestDrawsNothing()
    {
        QVERIFY(show());
        QTRY_COMPARE(rowTitles().size(), 4);
        // A window that is not exposed may swap no frames at all, and the zero counts below would
        // then prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(w->window()));
        // Counts the frames swapped during the given time. The spy is new on each call, so earlier
        // frames are left out.
        const auto framesOver = [this](int ms) {
            QSignalSpy frames(w->window(), &QQuickWindow::frameSwapped);
            QTest::qWait(ms);
            return frames.count();
        };
        QTest::qWait(100); // the rows' first frames
        QCOMPARE(framesOver(600), 0);

        // Posted without a time of its own; it has to become the newest message and so lift
        // linChat from third place to first.
        backend->postMessageAs(lin, linChat, "到了吗？");
        QTRY_COMPARE(rowTitles().first(), "林雨桐");
        QTest::qWait(100); // the frames that show the new order
        QCOMPARE(framesOver(600), 0);
    }

    void emptyStates()
    {
        QVERIFY(show());
        QTRY_VERIFY(row(wangChat));
        // Gives the text of one part of the empty state, or "<hidden>" if the state or the part is
        // missing or not visible. The marker keeps a hidden part apart from a visible one with
        // empty text.
        auto listEmpty = [this](const char *part) -> QString {
            QQuickItem *state = w->item("chatListEmpty");
            QQuickItem *item = state ? state->findChild<QQuickItem *>(part) : nullptr;
            return item && item->isVisible() ? item->property("text").toString() : QString("<hidden>");
        };
        typeInto("chatSearchField", "没有这个");
        QTRY_COMPARE(listEmpty("emptyStateTitle"), "没有找到");
        // The subtitle is a hint for starting a conversation, so it stays away when a filter
        // merely matches nothing.
        QCOMPARE(listEmpty("emptyStateSubtitle"), "<hidden>");
        QCOMPARE(sessionOf(im).chats.chatQuery, "没有这个");

        // Blanks only are no filter text for the empty state.
        sessionOf(im).chats.list.clear();
        // The list was emptied directly in the session state, so nothing is listed whatever the
        // query is. The title then depends only on whether the blanks count as a filter.
        im->setChatSearchQuery("   ");
        QTRY_COMPARE(listEmpty("emptyStateTitle"), "暂无聊天");
        QCOMPARE(listEmpty("emptyStateSubtitle"), "点击右上角 + 开始新对话");

        // A new workspace (the section entered again) shows the filter that is still in force.
        im->setChatSearchQuery("林");
        // The second page is built on the same session, so the filter has to come from the
        // client's state and not from the old field.
        QVERIFY(show());
        QCOMPARE(textOf("chatSearchField"), "林");
    }

    void realtimeErrorLine()
    {
        QVERIFY(show());
        QVERIFY(!w->item("realtimeError"));
        // The state is written directly here, so _notify() must follow each write for the page to
        // read it again.
        sessionOf(im).realtime.error = "当前平台不支持亚马逊 IM 实时通道";
        im->_notify();
        QTRY_COMPARE(textOf("realtimeError"), "当前平台不支持亚马逊 IM 实时通道");
        // With the default text format, a message that looks like markup would be rendered as
        // such; plain text shows it as it came.
        QCOMPARE(w->item("realtimeError")->property("textFormat").toInt(), int(Qt::PlainText));
        sessionOf(im).realtime.error.reset();
        im->_notify();
        QTRY_VERIFY(!w->item("realtimeError"));
    }

    void menuPinAndMute()
    {
        QVERIFY(show());
        QTRY_VERIFY(row(linChat));
        // The menu is opened by hand rather than with choose(), because its labels are to be read
        // before an item is clicked.
        w->rightClick(row(linChat));
        QTRY_COMPARE(textOf("chatMenuPin"), "置顶");
        QCOMPARE(textOf("chatMenuMute"), "静音");
        QCOMPARE(textOf("chatMenuClear"), "清空记录");
        QCOMPARE(textOf("chatMenuDelete"), "删除会话");
        QCOMPARE(w->item("chatMenuPin")->height(), 48.0);
        QTest::qWait(50);
        w->click(w->item("chatMenuPin"));
        // linChat has the third newest message, so only the pin can bring it to the top.
        QTRY_COMPARE(rowTitles().first(), "林雨桐");
        QTRY_VERIFY(backend->memberState(linChat, me)->pinned);

        // The list is checked first and the backend's member state after it, so the choice has to
        // reach both.
        choose(linChat, "chatMenuMute");
        QTRY_VERIFY(backend->memberState(linChat, me)->muted);
        QTRY_VERIFY(row(linChat)->findChild<QQuickItem *>("muteMark"));

        // A pinned, muted conversation offers to undo both.
        w->rightClick(row(linChat));
        QTRY_COMPARE(textOf("chatMenuPin"), "取消置顶");
        QCOMPARE(textOf("chatMenuMute"), "取消静音");
        w->key(Qt::Key_Escape);
        // The menu takes no press while it fades out, and neither does the list beneath it.
        QTRY_VERIFY(!w->item("chatMenuPin"));

        // A refused mute is put back and its error shown.
        server->on(
            "PUT", "/api/v1/conversations/" + linChat + "/settings", FakeReply::fail(1, QString("设置失败")));
        // linChat is muted by now, so this choice asks to unmute it, and the scripted reply
        // refuses.
        choose(linChat, "chatMenuMute");
        QTRY_COMPARE(toast(), "设置失败");
        // The flag was true before the attempt as well, so it says something only after the toast
        // has shown that the refusal arrived.
        QTRY_VERIFY(im->chatById(linChat)->isMuted);
    }

    void menuDeleteAndClear()
    {
        QVERIFY(show());
        QTRY_VERIFY(row(wangChat));
        w->click(row(wangChat));
        QTRY_COMPARE(openChatId(), wangChat);

        // Deleting another conversation leaves the open one.
        choose(group, "chatMenuDelete");
        QTRY_COMPARE(textOf("confirmTitle"), "删除会话");
        QCOMPARE(textOf("confirmMessage"), "会话将从列表中移除。");
        QCOMPARE(textOf("confirmAccept"), "删除");
        w->click(w->item("confirmAccept"));
        QTRY_VERIFY(!row(group));
        // The harness's clearChatIf() empties the id only when it matches, so removing group must
        // not touch wangChat.
        QCOMPARE(openChatId(), wangChat);
        // The count must be exactly one: the dialog may not send the request twice.
        QTRY_COMPARE(server->count("POST", "/api/v1/conversations/" + group + "/hide"), 1);

        // "取消" keeps it; deleting the open one closes its view.
        choose(wangChat, "chatMenuDelete");
        QTRY_VERIFY(w->item("confirmCancel"));
        w->click(w->item("confirmCancel"));
        QTRY_VERIFY(!w->item("confirmCancel"));
        QVERIFY(row(wangChat));
        choose(wangChat, "chatMenuDelete");
        QTRY_VERIFY(w->item("confirmAccept"));
        w->click(w->item("confirmAccept"));
        QTRY_VERIFY(!row(wangChat));
        // A plain comparison: once the row is gone, the open id must already be cleared.
        QCOMPARE(openChatId(), QString());
        QTRY_VERIFY(w->item("threadPaneEmpty"));
        QVERIFY(!w->item("stubThread"));

        choose(linChat, "chatMenuClear");
        QTRY_COMPARE(textOf("confirmTitle"), "清空记录");
        QCOMPARE(textOf("confirmMessage"), "清空后本机不再显示这些消息。");
        QCOMPARE(textOf("confirmAccept"), "清空");
        w->click(w->item("confirmAccept"));
        // Clearing keeps the row and replaces its last line with the placeholder, unlike deleting,
        // which removes the row.
        QTRY_COMPARE(
            row(linChat)->findChild<QQuickItem *>("tileLine")->property("text").toString(), "暂无消息");
        QTRY_COMPARE(server->count("POST", "/api/v1/conversations/" + linChat + "/clear"), 1);
    }

    void searchDialogLists()
    {
        QVERIFY(show());
        QTRY_VERIFY(row(wangChat));
        w->click(w->item("messageSearchButton"));
        QTRY_VERIFY(w->item("searchQuery"));
        QCOMPARE(textOf("dialogTitle"), "搜索");
        // An empty field lists the conversations that are not archived.
        QTRY_VERIFY(w->item("searchChat_" + wangChat));
        QVERIFY(w->item("searchChat_" + group));
        // Absence can be checked at once, because the wait for wangChat above shows that the list
        // has been filled.
        QVERIFY(!w->item("searchChat_" + archived));

        // A title fragment in another case finds the archived one too.
        QTRY_VERIFY(w->item("searchQuery")->hasActiveFocus());
        // The title is "Archive Club", so a match needs a comparison that ignores case.
        typeInto("searchQuery", "ARCHIVE");
        QTRY_VERIFY(w->item("searchChat_" + archived));
        QVERIFY(!w->item("searchChat_" + wangChat));

        // Blanks and Enter run no server search.
        typeInto("searchQuery", "   ");
        QTest::keyClick(w->window(), Qt::Key_Return);
        // A request that must not happen cannot be awaited, so a wrong one gets a moment to show
        // up before the count.
        QTest::qWait(50);
        QCOMPARE(server->count("GET", "/api/v1/search/messages"), 0);
        QTRY_VERIFY(w->item("searchChat_" + wangChat));

        // A tap on a conversation opens it and closes the dialog.
        w->click(w->item("searchChat_" + group));
        QTRY_COMPARE(openChatId(), group);
        QTRY_VERIFY(!w->item("searchQuery"));
    }

    void messageSearchOpensHit()
    {
        QVERIFY(show());
        QTRY_VERIFY(row(wangChat));
        w->click(w->item("messageSearchButton"));
        QTRY_VERIFY(w->item("searchQuery") && w->item("searchQuery")->hasActiveFocus());
        typeInto("searchQuery", "地铁站");
        QTest::keyClick(w->window(), Qt::Key_Return);
        // The results come in a dialog of their own, which takes the place of the one with the
        // query field.
        QTRY_VERIFY(w->item("resultClose"));
        QTRY_VERIFY(!w->item("searchQuery"));
        QCOMPARE(textOf("dialogTitle"), "“地铁站”");
        // Of the seeded messages only the one in group contains the searched word, so the first
        // hit must be that one.
        QTRY_COMPARE(textOf("hitTitle"), "周末爬山小分队");
        QVERIFY(textOf("hitSnippet").contains("地铁站"));
        w->click(w->item("hitRow0"));
        QTRY_COMPARE(openChatId(), group);
        QTRY_VERIFY(!w->item("resultClose"));
        QTRY_COMPARE(textOf("stubThread"), group);

        // Nothing found: the centred text.
        w->click(w->item("messageSearchButton"));
        QTRY_VERIFY(w->item("searchQuery") && w->item("searchQuery")->hasActiveFocus());
        typeInto("searchQuery", "火星");
        // Runs the search with the button this time; the first search used Return.
        w->click(w->item("searchRun"));
        QTRY_COMPARE(textOf("noHits"), "没有找到");
        w->click(w->item("resultClose"));
        QTRY_VERIFY(!w->item("resultClose"));
    }

    void messageSearchFailure()
    {
        // Replaces the reply for the search. The word typed below does occur in a seeded message,
        // so the error can come only from this reply.
        server->on("GET", "/api/v1/search/messages", FakeReply::fail(1, QString("搜索服务维护中")));
        QVERIFY(show());
        QTRY_VERIFY(row(wangChat));
        w->click(w->item("messageSearchButton"));
        QTRY_VERIFY(w->item("searchQuery") && w->item("searchQuery")->hasActiveFocus());
        typeInto("searchQuery", "吃饭");
        QTest::keyClick(w->window(), Qt::Key_Return);
        QTRY_COMPARE(textOf("searchError"), "搜索服务维护中");
        // A failed search leaves the dialog open, so the query can be changed and tried again.
        QVERIFY(w->item("searchQuery"));
        // No conversations until the text changes; typing brings them back.
        QTRY_VERIFY(!w->item("searchChat_" + wangChat));
        typeInto("searchQuery", "王");
        QTRY_VERIFY(w->item("searchChat_" + wangChat));
        w->click(w->item("searchClose"));
        QTRY_VERIFY(!w->item("searchQuery"));
    }

    // A press in a panel over the list is the panel's: the row beneath the same spot opens nothing,
    // even where the panel's own message bubble answers the same press.
    void pressInAPanelOverTheListStaysThere_data()
    {
        // One run per button, since a press that leaked through would do different things: a left
        // click would open the conversation, a right click its menu.
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("click") << Qt::LeftButton;
        QTest::newRow("right click") << Qt::RightButton;
    }
    void pressInAPanelOverTheListStaysThere()
    {
        QFETCH(Qt::MouseButton, button);
        // Long messages, and eight of them, make bubbles large and numerous enough for one to lie
        // over a row of the list.
        for (int i = 0; i < 8; ++i)
            backend->postMessageAs(wang, wangChat, u"一条很长的消息，写满整整一行还要再多一些。"_s.repeated(3));
        QVERIFY(show());
        QTRY_VERIFY(row(wangChat));
        const QVariantMap pageProperties{{u"chatId"_s, wangChat}};
        // Untyped parameters of a QML function are QVariant, so each argument is wrapped in one.
        // The page is opened without going through nav, so openChatId stays empty and any value
        // found later comes from the press.
        QVERIFY(QMetaObject::invokeMethod(w->root()->findChild<QObject *>("dialogs"), "openMobilePage",
            Q_ARG(QVariant, u"qrc:/qt/qml/Tavro/Mobile/screens/chat/ChatDetailScreen.qml"_s),
            Q_ARG(QVariant, pageProperties), Q_ARG(QVariant, QVariant())));
        QTRY_VERIFY(w->item("chatDetailScreen"));
        QVERIFY(w->settle());
        QTest::qWait(300);
        auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        // Visible items under `from` whose object name begins with `prefix`.
        std::function<void(QQuickItem *, const QString &, QList<QQuickItem *> &)> collect =
            [&](QQuickItem *from, const QString &prefix, QList<QQuickItem *> &out) {
                // Children of an invisible item are invisible too, so the whole branch can be
                // skipped.
                if (!from->isVisible())
                    return;
                if (from->objectName().startsWith(prefix))
                    out.append(from);
                // The search goes on below a match as well, so nested matches are collected too.
                for (QQuickItem *child : from->childItems())
                    collect(child, prefix, out);
            };
        QQuickItem *page = w->item("chatDetailScreen");
        // Looks for a point that lies in a bubble, in a row and within the page, in scene
        // coordinates, and gives nullopt if there is none yet.
        const auto findSpot = [&]() -> std::optional<QPointF> {
            QList<QQuickItem *> bubbles, rows;
            collect(page, u"bubbleBox"_s, bubbles);
            collect(w->item("chatList"), u"chatRow_"_s, rows);
            for (QQuickItem *bubble : bubbles) {
                for (QQuickItem *r : rows) {
                    // Both rectangles shrink by 4 on each side to stay off their edges. A bubble
                    // over x 300 to 500 and a row over 0 to 320 become 304 to 496 and 4 to 316;
                    // they share 304 to 316, so the centre is x 310.
                    const QRectF both = sceneRect(bubble).adjusted(4, 4, -4, -4)
                        & sceneRect(r).adjusted(4, 4, -4, -4) & sceneRect(page);
                    if (both.width() > 4 && both.height() > 4)
                        return both.center();
                }
            }
            return std::nullopt;
        };
        // The page's messages come after it opens.
        std::optional<QPointF> spot;
        QTRY_VERIFY_WITH_TIMEOUT((spot = findSpot()).has_value(), 15000);
        QVERIFY(w->settle());
        QTest::qWait(200);
        // Taken again after the layout has settled, because the bubble found first may have moved
        // since.
        spot = findSpot();
        QVERIFY2(spot, "no bubble of the panel lies over a row of the list");
        // The shared area is more than 4 wide and high, so rounding its centre to whole pixels
        // cannot leave it.
        QTest::mouseClick(w->window(), button, Qt::NoModifier, spot->toPoint());
        // Gives a leaked press time to open the conversation or the menu before their absence is
        // checked.
        QTest::qWait(400);
        QCOMPARE(openChatId(), QString());
        QVERIFY(!w->item("chatMenuMute"));
        QVERIFY(w->item("chatDetailScreen"));
    }

    void startPrivateChat()
    {
        QVERIFY(show());
        QTRY_VERIFY(row(wangChat));
        w->click(w->item("addMenuButton"));
        QTRY_VERIFY(w->item("addChat"));
        QCOMPARE(textOf("addChat"), "发起聊天");
        QCOMPARE(textOf("addGroup"), "新建群聊");
        QCOMPARE(textOf("addQr"), "我的二维码");
        QTest::qWait(50);
        w->click(w->item("addChat"));
        QTRY_VERIFY(w->item("contactCancel"));
        QCOMPARE(textOf("dialogTitle"), "选择联系人");
        QTRY_VERIFY(w->item("contactRow1"));
        // With two friends and this one in row 0, row 1 must be wang.
        QCOMPARE(w->item("contactRow0")->findChild<QQuickItem *>("contactName")->property("text").toString(),
            "林雨桐");
        w->click(w->item("contactRow1"));
        // The conversation with wang exists already, so the same id has to come back instead of a
        // new conversation.
        QTRY_COMPARE(openChatId(), wangChat);
        QTRY_VERIFY(!w->item("contactCancel"));

        // A contact whose conversation cannot be opened: the server's error.
        backend->makeFriends(me, zhang);
        // The friendship was made on the backend only, so the client has to fetch its friends
        // again. waitFor() runs an event loop until the coroutine ends, and nullopt means no
        // error.
        QCOMPARE(QCoro::waitFor(im->pullRefreshFriends()), std::nullopt);
        server->on("POST", "/api/v1/conversations", FakeReply::fail(1, QString("对方拒绝")));
        w->click(w->item("addMenuButton"));
        QTRY_VERIFY(w->item("addChat"));
        QTest::qWait(50);
        w->click(w->item("addChat"));
        QTRY_VERIFY(w->item("contactRow2"));
        // The row is found by name, so the test does not depend on where the new contact is sorted
        // in.
        QQuickItem *zhangRow = nullptr;
        for (int i = 0; i < 3; ++i) {
            QQuickItem *r = w->item("contactRow" + QString::number(i));
            if (r->findChild<QQuickItem *>("contactName")->property("text").toString() == "张思琪")
                zhangRow = r;
        }
        w->click(zhangRow);
        QTRY_COMPARE(toast(), "对方拒绝");
        // The failed attempt leaves the conversation that was open before in place.
        QCOMPARE(openChatId(), wangChat);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included below
// or its meta-object code would be missing at link time.
QTEST_MAIN(TstChatWorkspace)
#include "tst_chat_workspace.moc"
