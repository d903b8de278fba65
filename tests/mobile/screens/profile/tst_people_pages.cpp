/*
 * Drives the profile card, the details of a private conversation and the add-friend page in a QML
 * window against a test backend. init() builds the same five people and their relations before
 * each test, signs in as one of them and clears the request log; cleanup() ends the session. A
 * test opens a page by its file through the harness, taps items by object name, and compares what
 * is shown with the page's model, the provider's state or the requests the server received. Some
 * states are written straight into the provider, where the normal way would not produce them.
 */
#include "mobile/core/call/call_media_session.h"
#include "support/page_session.h"
#include "support/provider_probe.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

TAVRO_IMPORT_QML_MODULES()

using namespace Qt::Literals::StringLiterals;

namespace {

// A permission gate that refuses nothing: an empty optional means no error text, so placing the
// call goes on to the signalling.
QCoro::Task<std::optional<QString>> allowCalls(bool)
{
    co_return std::nullopt;
}

// A phone-sized window with one navigator; `open` pushes a page of the module by file.
const QByteArray kHarness = R"QML(
import QtQuick
import QtQuick.Controls.Material
import Tavro.Mobile

ApplicationWindow {
    width: 460
    height: 820
    visible: true
    // The call layer of a desktop window: what asked for the call screen.
    property var callScreens: []
    function openCallScreen(sessionId) {
        callScreens = callScreens.concat([sessionId])
        return null
    }
    function open(file, properties) {
        return nav.pushPage("qrc:/qt/qml/Tavro/Mobile/screens/" + file, properties, null, true)
    }
    Navigator {
        id: nav
        objectName: "nav"
        anchors.fill: parent
    }
}
)QML";

// Paths below the screens folder of the module; the harness function open() puts the qrc prefix in
// front of them.
const QString kCard = u"profile/UserProfileCardScreen.qml"_s;
const QString kInfo = u"chat/PrivateChatInfoScreen.qml"_s;
const QString kAdd = u"profile/AddFriendScreen.qml"_s;

} // namespace

class TstPeoplePages : public QObject, PageSession {
    Q_OBJECT

    QString me, wang, lin, stranger, blocked;

    // Hands the file and the page's initial properties to the harness function of that name and
    // returns the pushed page, whose model the tests read.
    QObject *open(const QString &file, const QVariantMap &properties)
    {
        return openPage(kHarness, "open", {file, properties});
    }
    // Taken from the model, not from the items, so that a comparison covers the order of the
    // actions as well as their presence.
    QStringList cardActions(QObject *page) const
    {
        return page->property("model").value<QObject *>()->property("actions").toStringList();
    }
    // Counts from the end of init(), which clears the log; the search made there for the stranger
    // is therefore not included.
    int searches() const { return server->count(u"GET"_s, u"/api/v1/users/search"_s); }

private slots:
    // Conversations seeded into the state directly (a peer the directory does not know) must not be
    // replaced by the periodic refresh of a slow run; no page here depends on that refresh.
    void initTestCase() { ImProvider::syncInterval = std::chrono::hours(1); }
    // The interval is a static of ImProvider, so without this the hour would stay in force for a
    // provider made later in the same process.
    void cleanupTestCase() { ImProvider::syncInterval = std::chrono::milliseconds(4000); }

    // The order matters: people and relations exist before the sign-in, the conversation list has
    // settled before a test changes it, and the log is cleared last so that request counts start
    // at zero.
    void init()
    {
        QVERIFY(startBackend());

        me = backend->addUser({.nickname = "陈晓明", .username = "demo", .imNumber = "10000001"});
        // Only this user has a phone and a bio, which the test of the info rows relies on.
        wang = backend->addUser({.nickname = "王浩然", .username = "wanghaoran", .phone = "13800000003",
            .imNumber = "10000003", .bio = "后端工程师"});
        lin = backend->addUser({.nickname = "林雨桐", .username = "linyutong", .imNumber = "10000002"});
        stranger = backend->addUser({.nickname = "周子墨", .username = "zhouzimo", .imNumber = "10000009"});
        blocked = backend->addUser({.nickname = "黑名单", .username = "blocked", .imNumber = "10000008"});
        backend->makeFriends(me, wang);
        backend->makeFriends(me, lin);
        // Made a friend first and blocked afterwards, so both relations hold for the same person.
        backend->makeFriends(me, blocked);
        backend->blockUser(me, blocked);
        // The tests of the details page take this conversation as im->chats().first().
        backend->createPrivateChat(me, wang);

        QCOMPARE(signIn(), std::nullopt);
        // Three friendships give two contacts, because the blocked friend is not counted among
        // them.
        QTRY_COMPARE(im->contacts().size(), 2);
        // The socket's arrival fetches the conversation list again; conversations seeded by hand below
        // must come after that answer, or it replaces them on a loaded machine.
        QTRY_VERIFY(im->socketConnects() > 0);
        QCOMPARE(QCoro::waitFor(im->pullRefreshConversations()), std::nullopt);
        // The blocked friend and the stranger as the directory knows them after a look-up.
        QCOMPARE(QCoro::waitFor(im->loadBlockedUsers()).error, std::nullopt);
        QCOMPARE(QCoro::waitFor(im->searchUser("10000009")).error, std::nullopt);
        // Written by hand so that the provider holds this user as friend and blocked at once,
        // which the "blocked friend" row of cardPerRelation needs to get the remark and delete
        // entries.
        sessionOf(im).users.friendIds[me].insert(blocked);
        server->clearLog();
    }

    void cleanup() { stopSession(); }

    // ---- profile card ----

    void cardPerRelation_data()
    {
        // The actions are the buttons on the card, moreEntries the rows of the sheet behind the
        // more button. Blocking a friend replaces chat and call by unblock but keeps remark and
        // delete; a stranger can be blocked but has no remark.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<bool>("more");
        QTest::addColumn<bool>("remarkRow");
        QTest::addColumn<QStringList>("moreEntries");
        QTest::addRow("self") << "me" << QStringList{} << false << false << QStringList{};
        QTest::addRow("friend") << "wang" << QStringList{"chat", "call"} << true << true
                                << QStringList{"remark", "block", "delete"};
        QTest::addRow("blocked friend") << "blocked" << QStringList{"unblock"} << true << true
                                        << QStringList{"remark", "unblock", "delete"};
        QTest::addRow("stranger") << "stranger" << QStringList{"add"} << true << false << QStringList{"block"};
    }
    void cardPerRelation()
    {
        QFETCH(QString, who);
        QFETCH(QStringList, actions);
        QFETCH(bool, more);
        QFETCH(bool, remarkRow);
        QFETCH(QStringList, moreEntries);
        // A name that matches none of the first three falls through to the stranger, so a row for
        // another person needs its own branch here.
        const QString id = who == "me" ? me : who == "wang" ? wang : who == "blocked" ? blocked : stranger;
        QObject *page = open(kCard, {{"userId", id}});
        QVERIFY(page);
        QTRY_COMPARE(cardActions(page), actions);
        // Checks the hidden buttons as well as the shown ones: for the blocked friend, chat, call
        // and add must be absent while unblock is there.
        for (const QString &a : {u"chat"_s, u"call"_s, u"add"_s, u"unblock"_s})
            QCOMPARE(shown("cardAction_" + a), actions.contains(a));
        QCOMPARE(shown("cardMore"), more);
        QCOMPARE(shown("cardRemarkRow"), remarkRow);
        // Compared for oneself too, where no button leads to the sheet and the list must be empty.
        QCOMPARE(page->property("model").value<QObject *>()->property("moreEntries").toStringList(), moreEntries);
        // Oneself has no button to tap. For the others the sheet opens after the tap, so its rows
        // are waited for, and a failure names the missing entry.
        if (more) {
            tap("cardMore");
            for (const QString &e : moreEntries)
                QTRY_VERIFY2(shown("sheet_" + e), qPrintable(e));
        }
    }

    void cardOfSelfShowsInfoRows()
    {
        // The card opened is that of wang, the friend with the username, phone and bio compared
        // below.
        QVERIFY(open(kCard, {{"userId", wang}}));
        QTRY_COMPARE(textOf("cardName"), "王浩然");
        QCOMPARE(textOf("cardImNumber"), "IM号：10000003");
        // Ends the test here if the row is missing, before the next line goes through the pointer.
        QVERIFY(w->item("cardInfo_username"));
        QCOMPARE(w->item("cardInfo_username")->findChild<QQuickItem *>("value")->property("text"), "@wanghaoran");
        QCOMPARE(w->item("cardInfo_phone")->findChild<QQuickItem *>("value")->property("text"), "13800000003");
        QCOMPARE(w->item("cardInfo_bio")->findChild<QQuickItem *>("value")->property("text"), "后端工程师");
    }

    void unknownUserShowsNotFound()
    {
        QVERIFY(open(kCard, {{"userId", "987654"}}));
        // Once the text is there, neither the name nor the more button may stand beside it.
        QTRY_COMPARE(textOf("cardNotFound"), "用户不存在");
        QVERIFY(!shown("cardMore"));
        QVERIFY(!shown("cardName"));
    }

    // The "昵称：" line stands for a remark as stored: one of blanks adds it, while the name (trimmed
    // remark or nickname) is the nickname.
    void nicknameLine_data()
    {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("line");
        QTest::addRow("none") << "" << "王浩然" << false;
        QTest::addRow("remark") << "老王" << "老王" << true;
        QTest::addRow("blanks") << "   " << "王浩然" << true;
    }
    void nicknameLine()
    {
        QFETCH(QString, remark);
        QFETCH(QString, name);
        QFETCH(bool, line);
        // Stored directly, under the own id and then the friend's, so that a remark of three
        // blanks stays as it is. Saved through the editor it would be cleared, as remarkEditor
        // shows.
        if (!remark.isEmpty())
            keptOf(im).remarks[me][wang] = remark;
        QVERIFY(open(kCard, {{"userId", wang}}));
        QTRY_COMPARE(textOf("cardName"), name);
        QCOMPARE(shown("cardNickname"), line);
        if (line)
            QCOMPARE(textOf("cardNickname"), "昵称：王浩然");
    }

    void callSwitches_data()
    {
        // With both switches on, the choice is a sheet that asks for the kind of call; with one,
        // that kind is taken at once; with none, the choice is empty and the card has no call
        // button.
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("choice");
        QTest::addRow("both") << true << true << "sheet";
        QTest::addRow("voice only") << true << false << "voice";
        QTest::addRow("video only") << false << true << "video";
        QTest::addRow("neither") << false << false << "";
    }
    void callSwitches()
    {
        QFETCH(bool, voice);
        QFETCH(bool, video);
        QFETCH(QString, choice);
        keptOf(im).settings.privateVoiceCallsOn = voice;
        keptOf(im).settings.privateVideoCallsOn = video;
        QObject *page = open(kCard, {{"userId", wang}});
        QObject *model = page->property("model").value<QObject *>();
        QString got;
        // Asks the model directly, so the decision is tested apart from the button that follows
        // from it.
        QMetaObject::invokeMethod(model, "callChoice", Q_RETURN_ARG(QString, got));
        QCOMPARE(got, choice);
        QCOMPARE(shown("cardAction_call"), !choice.isEmpty());
        // Nothing is left to tap when both switches are off.
        if (choice.isEmpty())
            return;
        tap("cardAction_call");
        // Only the sheet needs a second tap to pick the kind. Either way the call gets past the
        // switches and ends in the refusal of the desktop.
        if (choice == "sheet") {
            tapInPopup("sheet_video");
            QTRY_VERIFY(!shown("sheet_video"));
        }
        QTRY_COMPARE(snack(), "桌面端暂不支持通话");
    }

    // One look-up per opening, only for an IM number of exactly 8 characters; a rebuild does not
    // look again.
    void probeOncePerOpening_data()
    {
        QTest::addColumn<QString>("imNumber");
        QTest::addColumn<int>("perOpening");
        QTest::addRow("7") << "1000009" << 0;
        QTest::addRow("8") << "10000009" << 1;
        QTest::addRow("9") << "100000099" << 0;
    }
    void probeOncePerOpening()
    {
        QFETCH(QString, imNumber);
        QFETCH(int, perOpening);
        // Works on a copy of the known user and changes only the number, then puts it back under
        // the same id. The card thus meets a number of 7, 8 or 9 characters while the directory
        // stays as it was.
        User u = *im->userById(stranger);
        u.imNumber = imNumber;
        sessionOf(im).users.knownUsers.insert(stranger, u);
        QVERIFY(open(kCard, {{"userId", stranger}}));
        QTRY_COMPARE(searches(), perOpening);
        im->setContactSearchQuery("x"); // any notification rebuilds the card
        // Where no look-up is expected, the comparison above passes at once. The pause gives an
        // unwanted request time to reach the server before the count is taken again.
        QTest::qWait(50);
        QCOMPARE(searches(), perOpening);
        QVERIFY(open(kCard, {{"userId", stranger}}));
        // The count runs on over both openings: 8 characters give 1 and then 2, the other lengths
        // stay at 0.
        QTRY_COMPARE(searches(), 2 * perOpening);
        // The card of oneself never looks.
        QVERIFY(open(kCard, {{"userId", me}}));
        QTest::qWait(50);
        QCOMPARE(searches(), 2 * perOpening);
    }

    void cardBlockAsksThenBlocks()
    {
        QObject *page = open(kCard, {{"userId", wang}});
        tap("cardMore");
        tapInPopup("sheet_block");
        // The sheet entry alone blocks nobody; it leads to a question that has to be accepted
        // first.
        QTRY_COMPARE(textOf("confirmTitle"), "拉黑");
        tapInPopup("confirmAccept");
        QTRY_COMPARE(snack(), "已拉黑");
        QVERIFY(im->blockedByMe(wang));
        // The same page is still open, so its actions must follow the changed relation without a
        // new opening.
        QTRY_COMPARE(cardActions(page), QStringList{"unblock"});
        // Lifting the block asks no question: the tap leads straight to the message.
        tap("cardAction_unblock");
        QTRY_COMPARE(snack(), "已取消拉黑");
    }

    // As the first page of its navigator (the desktop panel) the card stays after the delete and then
    // shows a stranger.
    void cardDeleteAsFirstPageStays()
    {
        QObject *page = open(kCard, {{"userId", wang}});
        tap("cardMore");
        tapInPopup("sheet_delete");
        QTRY_COMPARE(textOf("confirmTitle"), "删除好友");
        tapInPopup("confirmAccept");
        // Waiting for the card to offer add also waits for the delete to finish, so the friend
        // check below reads the final state.
        QTRY_COMPARE(cardActions(page), QStringList{"add"});
        QVERIFY(!im->isFriend(wang));
        QVERIFY(shown("profileCard"));
    }

    void cardAddStranger()
    {
        QObject *page = open(kCard, {{"userId", stranger}});
        tap("cardAction_add");
        QTRY_COMPARE(snack(), "已添加好友");
        // The extra parentheses keep the comma inside the braces from splitting the arguments of
        // the macro.
        QTRY_COMPARE(cardActions(page), (QStringList{"chat", "call"}));
        // Asks the backend too, so the new friendship is proven beyond what the card displays.
        QVERIFY(backend->friendsOf(me).contains(stranger));
    }

    // ---- remark editor ----

    void remarkEditor_data()
    {
        // Typed text passes the limit of the field and becomes kept; a save then trims it, so "
        // 老王 " stays whole in the field and is stored as "老王". A stored value of "旧备注" means that
        // the earlier remark survived. In the emoji row, 31 characters and one emoji make 32 for
        // the field but 31 + 2 = 33 UTF-16 units for the save.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept"); // what the field keeps
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::addRow("saved") << "  老王 " << "  老王 " << true << "备注已保存" << "老王";
        QTest::addRow("blanks clear it") << "   " << "   " << true << "已清除备注" << "";
        QTest::addRow("cancel") << "老王" << "老王" << false << "" << "旧备注";
        // The field takes at most 32 characters: the 33rd is never typed.
        QTest::addRow("limit") << QString(33, QChar(u'备')) << QString(32, QChar(u'备')) << true << "备注已保存"
                               << QString(32, QChar(u'备'));
        // The field counts characters and keeps the emoji whole; the save counts UTF-16 units and
        // refuses the 33 of them with its own text.
        QTest::addRow("emoji at the limit") << QString(31, QChar(u'备')) + u"😀😀"_s
                                            << QString(31, QChar(u'备')) + u"😀"_s << true
                                            << "备注不能超过 32 个字" << "旧备注";
    }
    void remarkEditor()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, save);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        // Starts from an existing remark, so that an edit which was cancelled or refused, leaving
        // it in place, can be told from one that cleared it.
        QCOMPARE(QCoro::waitFor(im->setFriendRemark(wang, "旧备注")), std::nullopt);
        QVERIFY(open(kCard, {{"userId", wang}}));
        tap("cardRemarkRow");
        QTRY_VERIFY(shown("remarkField"));
        QCOMPARE(w->item("remarkField")->property("text").toString(), "旧备注");
        QTest::qWait(260);
        // The field wraps the real text input, which holds the focus and takes the edit.
        QQuickItem *input = w->item("remarkField")->property("input").value<QQuickItem *>();
        QVERIFY(input->hasActiveFocus());
        // Emptied first, because the insert at position 0 would otherwise put the typed text in
        // front of the old remark.
        input->setProperty("text", QString());
        // Typed as one edit, which the field's limit cuts like typing does.
        QVERIFY(QMetaObject::invokeMethod(input, "insert", Q_ARG(int, 0), Q_ARG(QString, typed)));
        QCOMPARE(w->item("remarkField")->property("text").toString(), kept);
        w->click(w->item(save ? "remarkSave" : "remarkCancel"));
        // The editor closes after a refused save as well: the emoji row finds its error message
        // once the field is gone.
        QTRY_VERIFY(!shown("remarkField"));
        if (save) {
            QTRY_COMPARE(snack(), message);
        } else {
            // A cancel has no message to wait for, so a fixed pause gives an unwanted one time to
            // appear.
            QTest::qWait(100);
            QCOMPARE(snack(), QString());
        }
        QCOMPARE(im->friendRemark(wang), stored);
        // With the remark cleared, the card falls back to the nickname.
        QTRY_COMPARE(textOf("cardName"), stored.isEmpty() ? u"王浩然"_s : stored);
    }

    void remarkEditorOpensOnlyForFriends_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addRow("self") << "me";
        QTest::addRow("stranger") << "stranger";
        QTest::addRow("unknown") << "987654";
    }
    void remarkEditorOpensOnlyForFriends()
    {
        QFETCH(QString, who);
        // The last row carries an id instead of a name and passes through unchanged.
        const QString id = who == "me" ? me : who == "stranger" ? stranger : who;
        // Opens the editor for a friend first. This shows that editRemark returns an object when
        // it works, so the empty result further down can only come from the changed user.
        QObject *page = open(kCard, {{"userId", wang}});
        QVariant dialog;
        QMetaObject::invokeMethod(page, "editRemark", Q_RETURN_ARG(QVariant, dialog));
        QVERIFY(dialog.value<QObject *>());
        w->key(Qt::Key_Escape);
        QTRY_VERIFY(!shown("remarkField"));
        // Turns the open page to the other person and calls the function directly, since a card
        // without a remark row offers nothing to tap.
        page->setProperty("userId", id);
        QMetaObject::invokeMethod(page, "editRemark", Q_RETURN_ARG(QVariant, dialog));
        QVERIFY(!dialog.value<QObject *>());
        QTest::qWait(50);
        QVERIFY(!shown("remarkField"));
        QCOMPARE(snack(), QString());
    }

    // ---- private conversation details ----

    void detailsMissing_data()
    {
        // The first three cases count as no conversation at all. In the last one the conversation
        // exists and has a member, but no user is known for that id, so the text speaks of the
        // user.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::addRow("unknown id") << "unknown" << "会话不存在";
        QTest::addRow("group") << "group" << "会话不存在";
        QTest::addRow("no members") << "empty" << "会话不存在";
        QTest::addRow("peer unknown") << "ghost" << "用户不存在";
    }
    void detailsMissing()
    {
        QFETCH(QString, what);
        QFETCH(QString, text);
        QString chatId = u"missing"_s;
        // A group is a real conversation on the backend and reaches the provider through the
        // refresh; the page must turn it away for its type.
        if (what == "group") {
            chatId = backend->createGroup(me, "小组", {wang, lin});
            QCOMPARE(QCoro::waitFor(im->pullRefreshConversations()), std::nullopt);
        } else if (what != "unknown") {
            // The other two are put into the provider's list by hand: "empty" has no members,
            // "ghost" has one whose id belongs to none of the people added in init().
            Chat chat;
            chat.id = what;
            chat.type = ChatType::privateChat;
            if (what == "ghost")
                chat.memberIds = {u"424242"_s};
            sessionOf(im).chats.list.append(chat);
            chatId = what;
        }
        QVERIFY(open(kInfo, {{"chatId", chatId}}));
        QTRY_COMPARE(textOf("infoMissing"), text);
        QVERIFY(!shown("infoName"));
    }

    void detailsShowPeerAndRemark()
    {
        const QString chatId = im->chats().first().id;
        QVERIFY(open(kInfo, {{"chatId", chatId}}));
        QTRY_COMPARE(textOf("infoName"), "王浩然");
        QVERIFY(!shown("infoNickname"));
        QCOMPARE(textOf("infoPresence"), "离线");
        QCOMPARE(w->item("rowProfile")->findChild<QQuickItem *>("subtitle")->property("text"), "IM 号 10000003");
        QCOMPARE(w->item("rowRemark")->findChild<QQuickItem *>("subtitle")->property("text"), "未设置");
        // Changed while the page is open, so the texts below must follow without opening it again.
        QCOMPARE(QCoro::waitFor(im->setFriendRemark(wang, "老王")), std::nullopt);
        QTRY_COMPARE(textOf("infoName"), "老王");
        QCOMPARE(textOf("infoNickname"), "昵称：王浩然");
        QCOMPARE(w->item("rowRemark")->findChild<QQuickItem *>("subtitle")->property("text"), "老王");
        // A tap on the header opens the card of the peer.
        tap("infoHeader");
        QTRY_VERIFY(shown("profileCard"));
        QTRY_COMPARE(textOf("cardName"), "老王");
    }

    void detailsSwitches_data()
    {
        // The title names what a tap would do next, so it flips together with the switch: "置顶聊天"
        // while off, "取消置顶" while on.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addRow("pin") << "switchPin" << "置顶聊天" << "取消置顶";
        QTest::addRow("mute") << "switchMute" << "消息免打扰" << "取消静音";
    }
    void detailsSwitches()
    {
        QFETCH(QString, row);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QString chatId = im->chats().first().id;
        QVERIFY(open(kInfo, {{"chatId", chatId}}));
        // Both helpers look the item up at each call, so a waiting comparison reads the current
        // state each time it tries again.
        const auto title = [&] { return w->item(row)->findChild<QQuickItem *>("title")->property("text").toString(); };
        const auto checked = [&] { return w->item(row)->findChild<QQuickItem *>("switch")->property("checked").toBool(); };
        QTRY_COMPARE(title(), before);
        QVERIFY(!checked());
        tap(row);
        QTRY_COMPARE(title(), after);
        QVERIFY(checked());
        // Fetched only after the title has flipped, to check that the provider holds the new state
        // and not just the row.
        const Chat chat = *im->chatById(chatId);
        QVERIFY(row == "switchPin" ? chat.isPinned : chat.isMuted);
        // The second tap proves the way back to the first state.
        tap(row);
        QTRY_COMPARE(title(), before);
        QVERIFY(!checked());
    }

    void detailsClearKeepsTheConversation()
    {
        const QString chatId = im->chats().first().id;
        QVERIFY(open(kInfo, {{"chatId", chatId}}));
        tap("rowClear");
        QTRY_COMPARE(textOf("confirmTitle"), "清空聊天记录");
        tapInPopup("confirmAccept");
        QTRY_COMPARE(snack(), "聊天记录已清空");
        // Unlike the delete in the next test, clearing leaves the conversation in the provider and
        // the page goes on showing the peer.
        QVERIFY(im->chatById(chatId));
        QVERIFY(shown("infoName"));
    }

    void detailsDeleteAsFirstPageShowsGone()
    {
        const QString chatId = im->chats().first().id;
        QVERIFY(open(kInfo, {{"chatId", chatId}}));
        tap("rowDelete");
        QTRY_COMPARE(textOf("confirmTitle"), "删除聊天");
        // Cancelled the first time, which must leave the conversation alone. The question has to
        // be gone before the row is tapped again.
        tapInPopup("confirmCancel");
        QTRY_VERIFY(!shown("confirmTitle"));
        QVERIFY(im->chatById(chatId));
        tap("rowDelete");
        tapInPopup("confirmAccept");
        // The page stays open after the delete and shows the same text as for an id that was never
        // known.
        QTRY_COMPARE(textOf("infoMissing"), "会话不存在");
        QVERIFY(!im->chatById(chatId));
    }

    void detailsCallsAreRefused()
    {
        const QString chatId = im->chats().first().id;
        // Only video is off: the voice call gets as far as the refusal of the desktop, while the
        // video call already stops at its switch.
        keptOf(im).settings.privateVideoCallsOn = false;
        QVERIFY(open(kInfo, {{"chatId", chatId}}));
        tap("chipVoice");
        QTRY_COMPARE(snack(), "桌面端暂不支持通话");
        QTest::qWait(50);
        // Takes the first message away before the second tap, so the next check does not depend on
        // how long a message stays up.
        QMetaObject::invokeMethod(w->item("pageSnackBars"), "dismiss");
        tap("chipVideo");
        QTRY_COMPARE(snack(), "私聊视频通话未开启");
    }

    // Where this platform lets calls through, the card and the details place the call through the
    // call signalling and hand its session to the window's call layer.
    void placedCallsOpenTheCallScreen_data()
    {
        // The number in media is what the request must carry, 1 in the voice rows and 2 in the
        // video row. The card is opened with a user id alone, so its request names no
        // conversation.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("media");
        QTest::addColumn<bool>("withConversation");
        QTest::addRow("card, voice") << kCard << "cardAction_call" << 1 << false;
        QTest::addRow("details, voice") << kInfo << "chipVoice" << 1 << true;
        QTest::addRow("details, video") << kInfo << "chipVideo" << 2 << true;
    }
    void placedCallsOpenTheCallScreen()
    {
        QFETCH(QString, file);
        QFETCH(QString, control);
        QFETCH(int, media);
        QFETCH(bool, withConversation);
        // Setting a gate is what lets calls through here; the tests that set none meet the refusal
        // of the desktop.
        CallMediaSession::setPermissionGate([](bool video) { return allowCalls(video); });
        // A failed check returns from the test at once, so the guard is what takes the gate away
        // on that path too. Otherwise it would stay in force for the tests that follow.
        const auto closeGate = qScopeGuard([] { CallMediaSession::setPermissionGate({}); });
        keptOf(im).settings.privateVoiceCallsOn = true;
        keptOf(im).settings.privateVideoCallsOn = false; // the card's call row then starts voice at once
        const QString chatId = im->chats().first().id;
        QVERIFY(open(file, file == kCard ? QVariantMap{{"userId", wang}} : QVariantMap{{"chatId", chatId}}));
        // Switched on only after the page is open: the tap has to go by the setting as it stands
        // at that moment.
        if (media == 2)
            keptOf(im).settings.privateVideoCallsOn = true;
        tap(control);
        // The server must have received exactly one request, which also makes sure there is one to
        // read on the next line.
        QTRY_COMPARE(server->count("POST", "/api/v1/call-sessions"), 1);
        const QJsonObject body = server->last("POST", "/api/v1/call-sessions")->jsonObject();
        // Going through a variant makes the comparison hold whether the JSON carries the id as a
        // number or as a string.
        QCOMPARE(body.value("peer_id").toVariant().toString(), wang);
        QCOMPARE(body.value("media").toInt(), media);
        QCOMPARE(body.value("conversation_ref").toString(), withConversation ? chatId : QString());
        // Waited for first, because the next line reads the session id out of the active call.
        QTRY_VERIFY(im->activeCall());
        // The harness collects the ids passed to openCallScreen, so this also fails if the screen
        // is asked for twice.
        QTRY_COMPARE(w->root()->property("callScreens").toStringList(), QStringList{im->activeCall()->sessionId});
        QCOMPARE(snack(), QString());
    }

    // ---- adding a friend ----

    void addFriendStates_data()
    {
        // The error column only tells whether an error is shown: "*" stands for some text, which
        // is not compared.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("error");
        QTest::addRow("own number") << "10000001" << "self" << "";
        QTest::addRow("friend") << "10000003" << "chat" << "";
        QTest::addRow("stranger") << "10000009" << "add" << "";
        QTest::addRow("nobody") << "19999999" << "" << "*";
    }
    void addFriendStates()
    {
        QFETCH(QString, number);
        QFETCH(QString, action);
        QFETCH(QString, error);
        QObject *page = open(kAdd, {});
        QObject *model = page->property("model").value<QObject *>();
        w->item("imNumberField")->setProperty("text", number);
        tap("searchButton");
        // The search is over when this turns false; the result and the error are read only after
        // that.
        QTRY_VERIFY(!model->property("searching").toBool());
        QCOMPARE(model->property("action").toString(), action);
        // At most one of the three results may be visible, and none when the number belongs to
        // nobody.
        QCOMPARE(shown("foundSelf"), action == "self");
        QCOMPARE(shown("foundChat"), action == "chat");
        QCOMPARE(shown("foundAdd"), action == "add");
        QCOMPARE(shown("searchError"), !error.isEmpty());
        if (action == "self")
            QCOMPARE(textOf("foundSelf"), "这是你自己的 IM 号");
        if (action == "add")
            QCOMPARE(textOf("foundLine"), "@zhouzimo  10000009");
    }

    // The add goes to the person shown, not to a number typed into the field after the search.
    void addFriendAddsThePersonShown()
    {
        // A real user with a number of the same length, so an add that went by the field would
        // succeed and show up among the friends.
        const QString other = backend->addUser({.nickname = "别人", .username = "other", .imNumber = "10000077"});
        QObject *page = open(kAdd, {});
        QObject *model = page->property("model").value<QObject *>();
        w->item("imNumberField")->setProperty("text", "10000009");
        tap("searchButton");
        QTRY_COMPARE(model->property("action").toString(), "add");
        // Changed without a new search, so the person on display is still the stranger.
        w->item("imNumberField")->setProperty("text", "10000077");
        tap("foundAdd");
        QTRY_COMPARE(snack(), "已添加好友");
        QVERIFY(backend->friendsOf(me).contains(stranger));
        QVERIFY(!backend->friendsOf(me).contains(other));
        // The result on display turns from add to chat by itself once the friendship exists.
        QTRY_COMPARE(model->property("action").toString(), "chat");
        QVERIFY(shown("foundChat"));
    }

    // A new search clears the last result at once; a failure after a success shows only the error.
    void newSearchClearsAtOnce()
    {
        QObject *page = open(kAdd, {});
        QObject *model = page->property("model").value<QObject *>();
        w->item("imNumberField")->setProperty("text", "10000009");
        tap("searchButton");
        QTRY_COMPARE(model->property("action").toString(), "add");
        // Prepares the answer for the second search alone. The delay of 300 ms keeps that search
        // running while the state right after the tap is checked.
        server->once(u"GET"_s, u"/api/v1/users/search"_s,
            FakeReply::fail(1, u"用户不存在"_s).after(std::chrono::milliseconds(300)));
        tap("searchButton");
        // Plain checks and no waiting ones, since the old result must be gone as soon as the tap
        // returns. The disabled button keeps a second search from starting meanwhile.
        QVERIFY(model->property("searching").toBool());
        QVERIFY(!shown("foundUser"));
        QVERIFY(!w->item("searchButton")->isEnabled());
        QTRY_VERIFY(!model->property("searching").toBool());
        // The text is the one the server sent with the failure.
        QCOMPARE(textOf("searchError"), "用户不存在");
        QVERIFY(!shown("foundUser"));
    }
};

// Windows, focus and key presses need a GUI application object, which this macro sets up before it
// runs the tests.
QTEST_MAIN(TstPeoplePages)
#include "tst_people_pages.moc"
