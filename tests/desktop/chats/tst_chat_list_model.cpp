/*
 * Checks how the desktop conversation list turns provider state into rows, along with the letters
 * shown in threads and the titles offered by the message search model. Most tests write chats
 * straight into the provider's session, call attach() to build the list model over it, then edit
 * the session and let the model catch up through a provider notification or a direct sync(). Rows
 * are compared by conversation id, while signal spies and Qt's model tester watch how they got
 * there. init() gives each run a fresh provider signed in as u1 without a server and a fixed
 * clock; onePersonOneSetOfLetters() replaces that with a login against a fake backend.
 */
#include "support/provider_probe.h"
#include "desktop/chats/chat_list_model.h"
#include "desktop/chats/chat_workspace_model.h"
#include "mobile/core/io/session_store.h"
#include "mobile/models/clock.h"
#include "mobile/models/current_user.h"
#include "support/model_mirror.h"
#include "mobile/screens/chat/conversation_view_model.h"
#include "support/await_task.h"
#include "support/fake_backend.h"
#include "support/fake_secret_store.h"
#include "support/fake_server.h"
#include "support/temp_key_value_store.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Message ages are counted back from this moment, and init() installs it as the clock, so expected
// texts such as "15:00" and "昨天" do not depend on the day the tests run.
const QDateTime kNow = QDateTime(QDate(2026, 3, 12), QTime(15, 0), QTimeZone("Asia/Shanghai"));

// The id is built from chat and age, so msg("d", "新消息", 0) gets "d-m0", and two messages of the
// same age in one chat would share an id. The default sender u2 is the other person, since init()
// signs in u1.
Message msg(const QString &chatId, const QString &content, int minutesAgo, const QString &sender = "u2")
{
    Message m;
    m.id = chatId + "-m" + QString::number(minutesAgo);
    m.conversationId = chatId;
    m.senderId = sender;
    m.content = content;
    // The cast makes the product 64-bit before it reaches addSecs(). An age of 30 gives 14:30 on
    // the same day.
    m.createdAt = kNow.addSecs(-60 * qint64(minutesAgo));
    return m;
}

// Passing std::nullopt leaves the chat without a last message, which the ordering and filter rows
// depend on. Otherwise the message text contains the title, so a query matching the title also
// matches the message.
Chat chat(const QString &id, const QString &title, std::optional<int> minutesAgo, bool pinned = false)
{
    Chat c;
    c.id = id;
    c.title = title;
    c.isPinned = pinned;
    if (minutesAgo)
        c.lastMessage = msg(id, title + " 的消息", *minutesAgo);
    return c;
}

// Reads the ids through the model's own chatIdAt() in row order, so a comparison covers both which
// rows exist and where they stand.
QStringList idsOf(const ChatListModel &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.chatIdAt(i);
    return out;
}

} // namespace

// Fixture shared by the tests. The model works on a raw pointer to the provider and the tester on
// a raw pointer to the model, so teardown has to run tester, model, provider.
class TstChatListModel : public QObject {
    Q_OBJECT

    std::unique_ptr<ImProvider> im;
    std::unique_ptr<ChatListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<ScopedClock> clock;

    // Call this once the session holds the starting chats. The tester is attached while the model
    // is still empty, so the first fill made by setProvider() is checked as well.
    void attach()
    {
        model = std::make_unique<ChatListModel>();
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setProvider(im.get());
    }

    QVariant role(int row, ChatListModel::Role r) const { return model->data(model->index(row), r); }

private slots:
    // Qt Test runs this before every test function and every data row, so edits to one provider's
    // session do not reach the next row.
    void init()
    {
        clock = std::make_unique<ScopedClock>(kNow);
        im = std::make_unique<ImProvider>();
        User me;
        me.id = "u1";
        me.nickname = "我";
        // Signing in by hand takes three steps: the user in the session, the provider's signed-in
        // flag, and the global current user id. They have to agree on u1, because the tests use
        // that id as sender and as remark owner.
        sessionOf(im).signedInUser = me;
        ImProviderProbe::signedIn(*im) = true;
        setCurrentUserId("u1");
    }
    void cleanup()
    {
        // Observers go before what they observe: the tester before the model, the model before the
        // provider. The user id is global state and has to be cleared for the next run.
        tester.reset();
        model.reset();
        im.reset();
        clock.reset();
        resetCurrentUserId();
    }

    void ordering_data()
    {
        QTest::addColumn<QList<Chat>>("chats");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");

        // Covers the combinations that matter: e is pinned with a message, c is pinned without
        // one, f is unpinned without one, and the rest differ by age alone.
        const QList<Chat> mixed{chat("a", "甲", 30), chat("b", "乙", 5), chat("c", "丙", std::nullopt, true),
            chat("d", "丁", 1), chat("e", "戊", 60, true), chat("f", "己", std::nullopt)};
        // Pinned chats come first, e with its message from 60 minutes ago ahead of c, which has
        // none. Then the unpinned ones by age, d (1), b (5), a (30), and f last because it has no
        // message.
        QTest::newRow("pinned first, then newest")
            << mixed << "" << QStringList{"e", "c", "d", "b", "a", "f"};
        QTest::newRow("title filter") << mixed << "乙" << QStringList{"b"};
        // No title contains this text, so a hit must come from the last message. c and f have no
        // message and drop out.
        QTest::newRow("last message filter") << mixed << "的消息" << QStringList{"e", "d", "b", "a"};
        QTest::newRow("nothing matches") << mixed << "zzz" << QStringList{};
        QList<Chat> latin{chat("x", "Alpha Team", 3), chat("y", "beta", 2)};
        QTest::newRow("case-insensitive") << latin << "ALPHA" << QStringList{"x"};
        // Same pin state and time: the server's order stands.
        QTest::newRow("ties keep server order") << QList<Chat>{chat("p", "p", 10), chat("q", "q", 10),
            chat("r", "r", 10)} << "" << QStringList{"p", "q", "r"};
    }

    void ordering()
    {
        QFETCH(QList<Chat>, chats);
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        // Chats and query are written without a notification, so they have to be in place before
        // attach() for the model's first fill to see them.
        sessionOf(im).chats.list = chats;
        sessionOf(im).chats.chatQuery = query;
        attach();
        QCOMPARE(idsOf(*model), ids);
        QCOMPARE(model->count(), ids.size());
    }

    // The filter follows the provider's notification; emptying it brings the rows back without a reset.
    void filterFollowsNotify()
    {
        sessionOf(im).chats.list = {chat("a", "产品讨论", 5), chat("b", "家人", 3), chat("c", "产品发布", 1)};
        attach();
        // Created after attach(), so anything emitted by the first fill is not counted.
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        im->setChatSearchQuery("产品");
        // QTRY_COMPARE keeps the event loop running until the rows match, so the update may arrive
        // after setChatSearchQuery() has returned. c precedes a because its message is 1 minute
        // old against 5.
        QTRY_COMPARE(idsOf(*model), (QStringList{"c", "a"}));
        im->setChatSearchQuery("");
        QTRY_COMPARE(idsOf(*model), (QStringList{"c", "b", "a"}));
        QCOMPARE(resets.count(), 0);
    }

    void roles()
    {
        User peer;
        peer.id = "u2";
        peer.nickname = "王浩然";
        peer.isOnline = true;
        sessionOf(im).users.knownUsers.insert(peer.id, peer);
        // Remarks are keyed first by the user who wrote them, then by the person they describe: u1
        // calls u2 "老王".
        keptOf(im).remarks["u1"]["u2"] = "老王";
        Chat priv = chat("p", "wang", 0);
        priv.memberIds = {"u2"};
        priv.unreadCount = 3;
        priv.isMuted = true;
        // With an image sent by u1, the preview has to show the "你: " prefix and the image label
        // in place of the message's text.
        priv.lastMessage->type = MessageType::image;
        priv.lastMessage->senderId = "u1";
        // Exactly 24 hours before kNow is 15:00 on the previous day, hence "昨天" below. The greater
        // age also puts this chat in row 1, after the private one.
        Chat group = chat("g", "项目组", 60 * 24);
        group.type = ChatType::group;
        group.isTyping = true;
        sessionOf(im).chats.list = {priv, group};
        // The surrounding spaces are deliberate: DraftRole has to return the draft untrimmed.
        sessionOf(im).chats.drafts.insert("p", "  未发完 ");
        attach();

        QCOMPARE(role(0, ChatListModel::ChatIdRole).toString(), "p");
        QCOMPARE(role(0, ChatListModel::TitleRole).toString(), "老王");
        // The conversation's own title gives its letters, not the title shown for it.
        QCOMPARE(role(0, ChatListModel::InitialsRole).toString(), "W");
        QCOMPARE(role(0, ChatListModel::TimeTextRole).toString(), "15:00");
        QCOMPARE(role(0, ChatListModel::PreviewTextRole).toString(), "你: 📷 图片");
        QCOMPARE(role(0, ChatListModel::OnlineRole).toBool(), true);
        QCOMPARE(role(0, ChatListModel::PresenceTextRole).toString(), "在线");
        QCOMPARE(role(0, ChatListModel::PresenceOnlineRole).toBool(), true);
        QCOMPARE(role(0, ChatListModel::UnreadCountRole).toInt(), 3);
        QCOMPARE(role(0, ChatListModel::MutedRole).toBool(), true);
        QCOMPARE(role(0, ChatListModel::DraftRole).toString(), "  未发完 ");
        QCOMPARE(role(0, ChatListModel::IsGroupRole).toBool(), false);

        QCOMPARE(role(1, ChatListModel::TitleRole).toString(), "项目组");
        QCOMPARE(role(1, ChatListModel::IsGroupRole).toBool(), true);
        QCOMPARE(role(1, ChatListModel::TimeTextRole).toString(), "昨天");
        QCOMPARE(role(1, ChatListModel::TypingRole).toBool(), true);
        QCOMPARE(role(1, ChatListModel::TypingTextRole).toString(), "有人正在输入...");
        // A group without its profile has no presence line.
        QCOMPARE(role(1, ChatListModel::PresenceTextRole).toString(), "");
        QCOMPARE(model->indexOf("g"), 1);
        QCOMPARE(model->indexOf("nope"), -1);
    }

    // A new message lifts one conversation to the top: one move, the other rows untouched, the moved
    // row's persistent index follows it.
    void newMessageIsOneMove()
    {
        sessionOf(im).chats.list = {chat("a", "a", 1), chat("b", "b", 2), chat("c", "c", 3), chat("d", "d", 4)};
        attach();
        // Points at d in row 3. After the move it must report row 0, which shows that views keep
        // their selection on the same conversation.
        QPersistentModelIndex dIndex = model->index(3);
        QSignalSpy moves(model.get(), &QAbstractItemModel::rowsMoved);
        QSignalSpy inserts(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);

        // Only the last message changes. Its age of 0 minutes beats a's 1, so d goes from row 3 to
        // row 0 while a, b and c keep their relative order.
        sessionOf(im).chats.list[3].lastMessage = msg("d", "新消息", 0);
        im->_notify();
        QTRY_COMPARE(idsOf(*model), (QStringList{"d", "a", "b", "c"}));
        QCOMPARE(moves.count(), 1);
        QCOMPARE(inserts.count(), 0);
        QCOMPARE(removes.count(), 0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(dIndex.row(), 0);
        QCOMPARE(changes.count(), 1);
        // The third argument of dataChanged is the list of changed roles. A new message must name
        // the preview but leave out the title, so delegates do not re-read what stayed the same.
        const auto roles = changes.first().at(2).value<QList<int>>();
        QVERIFY(roles.contains(ChatListModel::PreviewTextRole));
        QVERIFY(!roles.contains(ChatListModel::TitleRole));

        // Unpinning the top conversation sends it down: again one move.
        sessionOf(im).chats.list[0].isPinned = true;
        // sync() brings the rows up to date before it returns, so plain QCOMPARE is enough here.
        // The session's list keeps its own order: entry 0 is still a, although d is in the top
        // row.
        model->sync();
        QCOMPARE(idsOf(*model), (QStringList{"a", "d", "b", "c"}));
        // Discards the moves so far, so the count below covers the unpinning alone.
        moves.clear();
        sessionOf(im).chats.list[0].isPinned = false;
        model->sync();
        QCOMPARE(idsOf(*model), (QStringList{"d", "a", "b", "c"}));
        QCOMPARE(moves.count(), 1);
        QCOMPARE(resets.count(), 0);
    }

    // Neighbouring rows that come or go together must be announced as one range, not one signal
    // per row.
    void insertsAndRemovesInRuns()
    {
        sessionOf(im).chats.list = {chat("a", "a", 1), chat("b", "b", 2), chat("c", "c", 3), chat("d", "d", 4)};
        attach();
        QSignalSpy inserts(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(model.get(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy counts(model.get(), &ChatListModel::countChanged);
        // x and y share the same time, so they keep the order given here. Against a, b, c, d this
        // adds two adjacent rows at the top and drops two adjacent rows in the middle.
        sessionOf(im).chats.list = {chat("x", "x", 0), chat("y", "y", 0), chat("a", "a", 1), chat("d", "d", 4)};
        model->sync();
        QCOMPARE(idsOf(*model), (QStringList{"x", "y", "a", "d"}));
        QCOMPARE(inserts.count(), 1); // x and y together
        QCOMPARE(removes.count(), 1); // b and c together
        QCOMPARE(counts.count(), 0); // four before, four after

        // Going from four rows to none does change the count, so countChanged fires this time,
        // once.
        sessionOf(im).chats.list.clear();
        model->sync();
        QCOMPARE(model->count(), 0);
        QCOMPARE(counts.count(), 1);
    }

    // Random edits of every kind: the tester checks each signal against the rows, the rows always end
    // in the provider's order without a reset, and a view that re-reads only the roles each signal
    // names sees what the model shows.
    void randomEditsStayConsistent()
    {
        // The fixed seed lets the same build replay the same edits, so a failing round can be
        // reproduced.
        QRandomGenerator rng(20260312);
        QList<Chat> chats;
        for (int i = 0; i < 40; ++i)
            chats << chat("c" + QString::number(i), "会话" + QString::number(i), int(rng.bounded(500)),
                rng.bounded(5) == 0);
        sessionOf(im).chats.list = chats;
        attach();
        // Built after attach(), so it starts from the filled model and then has to keep up through
        // signals, for every role the model names.
        ModelMirror mirror(model.get(), model->roleNames().keys());
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        // Ids c0 to c39 are taken. Counting on from 40 keeps each id unique even after removals,
        // which the indexOf() check below needs.
        int next = 40;
        for (int round = 0; round < 300; ++round) {
            QList<Chat> &list = sessionOf(im).chats.list;
            // One to four edits are gathered before a single sync(), so the model has to work out
            // mixed changes, such as an insert together with a pin and a removal.
            const int edits = 1 + int(rng.bounded(4));
            for (int e = 0; e < edits; ++e) {
                switch (rng.bounded(5)) {
                case 0:
                    // The bound is size + 1 so that the new chat can also land at the very end,
                    // and so that an empty list still accepts one.
                    list.insert(int(rng.bounded(list.size() + 1)),
                        chat("c" + QString::number(next++), "新", int(rng.bounded(500))));
                    break;
                case 1:
                    if (!list.isEmpty())
                        list.removeAt(int(rng.bounded(list.size())));
                    break;
                case 2:
                    if (!list.isEmpty()) {
                        Chat &c = list[int(rng.bounded(list.size()))];
                        c.isPinned = !c.isPinned;
                    }
                    break;
                case 3:
                    if (!list.isEmpty()) {
                        Chat &c = list[int(rng.bounded(list.size()))];
                        // The random age can make a chat older as well as newer, so rows have to
                        // sink as well as rise.
                        c.lastMessage = msg(c.id, "更新", int(rng.bounded(500)));
                    }
                    break;
                default:
                    // The unread count touches neither pin state nor message time, so this edit
                    // tests changed row data without a reason to move.
                    if (!list.isEmpty())
                        list[int(rng.bounded(list.size()))].unreadCount += 1;
                    break;
                }
            }
            model->sync();
            // The expected order comes from the provider itself, so the test does not repeat the
            // sorting rules.
            QStringList expected;
            for (const Chat &c : im->activeChats())
                expected << c.id;
            QCOMPARE(idsOf(*model), expected);
            // Position lookup and row access must stay inverse to each other after every sync, or
            // a lookup by id would land on another conversation.
            for (int i = 0; i < model->rowCount(); ++i)
                QCOMPARE(model->indexOf(model->chatIdAt(i)), i);
            QCOMPARE(mirror.mismatch(), QString());
            QVERIFY2(mirror.problems.isEmpty(), qPrintable(mirror.problems.join("; ")));
        }
        QCOMPARE(resets.count(), 0);
    }

    // Thousands of rows: a reversal (the worst case for moves) and the common one-row jump both settle
    // into the right order; the jump is one move.
    void largeList()
    {
        QList<Chat> chats;
        // Ages run from 1 minute for c0 to 3000 for c2999, so the list starts out already sorted,
        // with c2999 last.
        for (int i = 0; i < 3000; ++i)
            chats << chat("c" + QString::number(i), "会话" + QString::number(i), i + 1);
        sessionOf(im).chats.list = chats;
        attach();
        tester.reset(); // its full checks per signal are quadratic themselves
        QSignalSpy moves(model.get(), &QAbstractItemModel::rowsMoved);
        sessionOf(im).chats.list[2999].lastMessage = msg("c2999", "顶上", 0);
        model->sync();
        QCOMPARE(model->chatIdAt(0), "c2999");
        QCOMPARE(model->chatIdAt(1), "c0");
        QCOMPARE(moves.count(), 1);

        // mid(1) drops the leading "c", leaving the number. c0 becomes 5000 minutes old and c2999
        // 2001, so higher numbers are now newer and the order turns round.
        for (Chat &c : sessionOf(im).chats.list)
            c.lastMessage->createdAt = kNow.addSecs(-60 * qint64(5000 - c.id.mid(1).toInt()));
        model->sync();
        QCOMPARE(model->chatIdAt(0), "c2999");
        QCOMPARE(model->chatIdAt(2999), "c0");
    }

    // A person's avatar letters come from their nickname, beside their messages in a private
    // conversation and in a group, whatever remark they carry; the conversation's come from the title
    // the server gave it, in the list and in the thread's header.
    void onePersonOneSetOfLetters_data()
    {
        // chatLetters is what the list and the thread's header must show; letters is what must
        // stand beside the person's messages in both threads.
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("chatLetters");
        QTest::addColumn<QString>("letters");
        // The server titles the conversation with the remark; the nickname starts differently.
        QTest::newRow("remark") << "王浩然" << "浩然（后端）" << "浩" << "王";
        QTest::newRow("remark of two words") << "Wang Haoran" << "old wang" << "OW" << "WH";
        // Without a remark both sets of letters come out the same, here the first letters of the
        // two words, in capitals.
        QTest::newRow("nickname only") << "li hua" << "" << "LH" << "LH";
        QTest::newRow("blank nickname") << "  " << "" << "?" << "?";
    }

    void onePersonOneSetOfLetters()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, remark);
        QFETCH(QString, chatLetters);
        QFETCH(QString, letters);
        // This test signs in as a user created by the fake backend, so the fixture's clock,
        // provider and u1 identity have to go first.
        clock.reset();
        im.reset();
        resetCurrentUserId();

        TempKeyValueStore kv;
        const auto vault = std::make_shared<FakeSecretStore>();
        SessionStore::setSecretStore(vault);
        FakeServer server;
        FakeBackend backend(&server);
        ApiClient::useBaseUrl(server.baseUrl());
        const QString me = backend.addUser({.nickname = "我", .username = "me"});
        const QString peer = backend.addUser({.nickname = nickname, .username = "peer"});
        backend.makeFriends(me, peer);
        if (!remark.isEmpty())
            backend.setRemark(me, peer, remark);
        const QString privateChat = backend.createPrivateChat(me, peer);
        const QString group = backend.createGroup(me, "项目组", {me, peer});
        // The peer has to write in both conversations, because the letters are read from a message
        // that is not the signed-in user's own.
        backend.postMessageAs(peer, privateChat, "在吗");
        backend.postMessageAs(peer, group, "大家好");

        im = std::make_unique<ImProvider>();
        const auto signedIn = testing::awaitTask(im->login("me", "123456"));
        // Finishing the task is not enough: the value it carries must also be empty before the
        // sign-in counts as successful.
        QVERIFY(signedIn.succeeded() && *signedIn.value == std::nullopt);
        attach();
        QTRY_VERIFY(model->indexOf(privateChat) >= 0);
        QCOMPARE(role(model->indexOf(privateChat), ChatListModel::InitialsRole).toString(), chatLetters);

        // Returns the letters of the first row not marked as outgoing. The fallback text cannot
        // equal any expected letters, so a thread without such a row fails with a readable cause.
        const auto senderLetters = [](ConversationViewModel &vm) {
            MessageListModel *rows = vm.messages();
            for (int i = 0; i < rows->rowCount(); ++i) {
                const QModelIndex at = rows->index(i);
                if (!rows->data(at, MessageListModel::OutgoingRole).toBool())
                    return rows->data(at, MessageListModel::AvatarInitialsRole).toString();
            }
            return QStringLiteral("no message from the peer");
        };
        ConversationViewModel thread(im.get(), privateChat);
        thread.start();
        QTRY_VERIFY(thread.messages()->messageCount() > 0);
        QCOMPARE(thread.initials(), chatLetters);
        QCOMPARE(senderLetters(thread), letters);
        ConversationViewModel groupThread(im.get(), group);
        groupThread.start();
        QTRY_VERIFY(groupThread.messages()->messageCount() > 0);
        QCOMPARE(senderLetters(groupThread), letters);

        // server, backend and kv are locals and gone by the time cleanup() runs, so the model and
        // the provider using them are dropped here. The secret store is set globally and has to be
        // taken out again for later tests.
        tester.reset();
        model.reset();
        im.reset();
        SessionStore::setSecretStore(nullptr);
    }

    // The message search dialog lists conversations by their shown titles: it re-reads them when a
    // conversation or a name changes, and a frame about typing, presence or messages costs it nothing.
    void searchDialogRereadsOnlyItsParts_data()
    {
        // change picks the branch in the test, reread says whether one conversationsChanged is
        // expected or none, and titles is what the dialog must list afterwards.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reread");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("typing") << "typing" << false << QStringList{"王"};
        QTest::newRow("presence") << "presence" << false << QStringList{"王"};
        QTest::newRow("messages") << "messages" << false << QStringList{"王"};
        QTest::newRow("remark renames the peer") << "remark" << true << QStringList{"老王"};
        // Without a search text the dialog leaves the archive out.
        QTest::newRow("conversation archived") << "archive" << true << QStringList{};
    }
    void searchDialogRereadsOnlyItsParts()
    {
        QFETCH(QString, change);
        QFETCH(bool, reread);
        QFETCH(QStringList, titles);
        User peer;
        peer.id = "u2";
        peer.nickname = "王";
        sessionOf(im).users.knownUsers.insert(peer.id, peer);
        Chat c = chat("a", "会话", 5);
        c.memberIds = {"u2"};
        sessionOf(im).chats.list = {c};
        MessageSearchModel search;
        search.setProvider(im.get());
        // Lets anything queued by setProvider() run before the spy exists, so the first load is
        // not counted as a re-read.
        QCoreApplication::processEvents();
        QSignalSpy rereads(&search, &MessageSearchModel::conversationsChanged);

        if (change == "typing") {
            im->_applyLiveTyping("a", "u2", true);
        } else if (change == "presence") {
            im->_applyPresence("u2", true);
        } else if (change == "messages") {
            sessionOf(im).messages.byChat.insert("a", {msg("a", "新", 0)});
            // The change set names what changed, and that is what lets the search model ignore
            // this notification yet react to users and chats below.
            im->_notify(ChangeSet::messagesOf("a"));
        } else if (change == "remark") {
            keptOf(im).remarks["u1"].insert("u2", "老王");
            im->_notify(ChangeSet::users);
        } else {
            sessionOf(im).chats.list.first().isArchived = true;
            im->_notify(ChangeSet::chats);
        }
        // Delivers queued notifications before counting. Without it, a re-read that comes late
        // would be missed and the rows expecting none would pass for the wrong reason.
        QCoreApplication::processEvents();
        QCOMPARE(rereads.count(), reread ? 1 : 0);
        QStringList shown;
        for (const QVariant &row : search.conversations())
            shown.append(row.toMap().value("title").toString());
        QCOMPARE(shown, titles);
    }

    // Taking the provider away must empty the list at once, without an event loop turn and without
    // a new model.
    void signedOutProviderGone()
    {
        sessionOf(im).chats.list = {chat("a", "a", 1)};
        attach();
        QCOMPARE(model->count(), 1);
        model->setProvider(nullptr);
        QCOMPARE(model->count(), 0);
    }
};

// Supplies main() and runs the private slots as tests. The moc output is included below because
// the Q_OBJECT class is defined in this .cpp, and it has to come after the class.
QTEST_MAIN(TstChatListModel)
#include "tst_chat_list_model.moc"
