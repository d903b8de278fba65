#include "mobile/providers/im_provider.h"
#include "support/backend_session.h"
#include "support/provider_probe.h"

#include <QtTest>
#include <memory>

namespace {
QStringList idsOf(const QList<Message> &list)
{
    QStringList out;
    for (const Message &m : list)
        out.append(m.id);
    return out;
}

std::optional<Chat> chatOf(const ImProvider &im, const QString &id)
{
    for (const Chat &c : sessionOf(im).chats.list) {
        if (c.id == id)
            return c;
    }
    return std::nullopt;
}
} // namespace

// Two signed-in clients against the stateful backend: what one sends, reads, recalls and deletes
// reaches the other live, also across a drop of both sockets.
class TstImProviderTwoUsers : public QObject, BackendSession {
    Q_OBJECT

    std::unique_ptr<ImProvider> _alice;
    std::unique_ptr<ImProvider> _bob;
    QString _aliceId, _bobId, _chat, _group;

private slots:
    void init()
    {
        ImProvider::reconnectDelay = std::chrono::milliseconds(200);
        QVERIFY(startBackend());
        _aliceId
            = backend->addUser({.nickname = QStringLiteral("Alice"), .username = QStringLiteral("alice")});
        _bobId = backend->addUser({.nickname = QStringLiteral("Bob"), .username = QStringLiteral("bob")});
        const QString carol
            = backend->addUser({.nickname = QStringLiteral("Carol"), .username = QStringLiteral("carol")});
        backend->makeFriends(_aliceId, _bobId);
        _chat = backend->createPrivateChat(_aliceId, _bobId);
        _group = backend->createGroup(carol, QStringLiteral("小组"), {_bobId});
        _alice = std::make_unique<ImProvider>();
        _bob = std::make_unique<ImProvider>();
        signInLive(*_alice, QStringLiteral("alice"));
        signInLive(*_bob, QStringLiteral("bob"));
        QTRY_VERIFY(chatOf(*_bob, _chat).has_value());
        // The list fetches that follow each connection settle first: a fetch answered after a message
        // frame would already count that message, as the server does.
        QTest::qWait(300);
    }
    void cleanup()
    {
        _alice.reset();
        _bob.reset();
        stopBackend();
        ImProvider::reconnectDelay = std::chrono::milliseconds(2000);
    }

    // One computer, two people: Alice's sign-in fails after she was given a token and her
    // conversations were loaded; then Bob signs in while his conversation list fails. Bob sees nothing
    // of Alice, and nothing of her attempt is stored for the next start-up.
    void aFailedSignInLeavesNothingForTheNextPerson()
    {
        ImProvider shared;
        server->once(QStringLiteral("GET"), QStringLiteral("/api/v1/im/credentials"),
            FakeReply::fail(1, QStringLiteral("服务器错误")));
        const auto alice = testing::awaitTask(shared.login(QStringLiteral("alice"), QStringLiteral("123456")));
        QVERIFY(alice.succeeded());
        QCOMPARE(*alice.value, std::optional(QStringLiteral("服务器错误")));
        // Her conversations had been fetched before the entry failed.
        QVERIFY(server->count(QStringLiteral("GET"), QStringLiteral("/api/v1/conversations")) >= 1);
        QTest::qWait(100);
        QVERIFY(!shared.signedIn());
        QVERIFY(!shared.api().token);
        QVERIFY(sessionOf(shared).chats.list.isEmpty());
        QVERIFY(sessionOf(shared).users.knownUsers.isEmpty());
        QCOMPARE(currentUserId(), QStringLiteral("me"));
        QCOMPARE(testing::awaitTask(SessionStore::readToken()).value.value_or(std::nullopt), std::nullopt);

        server->on(QStringLiteral("GET"), QStringLiteral("/api/v1/conversations"),
            FakeReply::fail(1, QStringLiteral("服务器错误")));
        const auto bob = testing::awaitTask(shared.login(QStringLiteral("bob"), QStringLiteral("123456")));
        QVERIFY(bob.succeeded());
        QCOMPARE(*bob.value, std::nullopt);
        QTRY_VERIFY(shared.socketUp());
        QCOMPARE(shared.currentUser().id, _bobId);
        QVERIFY(sessionOf(shared).chats.list.isEmpty());
        QVERIFY(shared.messagesForChat(_chat).isEmpty());
        QVERIFY(shared.chatById(_chat) == std::nullopt);
        server->remove(QStringLiteral("GET"), QStringLiteral("/api/v1/conversations"));
    }

    void sendReadDropRecallDelete()
    {
        // Bob looks at another conversation: Alice's message counts as unread and raises a notice.
        _bob->setViewingChat(_group);
        QCOMPARE(
            *testing::awaitTask(_alice->sendMessage(_chat, QStringLiteral("  你好  "))).value, std::nullopt);
        QTRY_COMPARE(_bob->messagesForChat(_chat).size(), 1);
        const QString first = _bob->messagesForChat(_chat).first().id;
        QCOMPARE(_bob->messagesForChat(_chat).first().content, QStringLiteral("你好"));
        QTRY_COMPARE(chatOf(*_bob, _chat)->unreadCount, 1);
        QCOMPARE(chatOf(*_bob, _chat)->lastMessage->content, QStringLiteral("你好"));
        QCOMPARE(sessionOf(_bob).chats.incomingNoticeList.size(), 1);
        QCOMPARE(sessionOf(_bob).chats.incomingNoticeList.first().preview, QStringLiteral("你好"));
        QCOMPARE(idsOf(_alice->messagesForChat(_chat)), QStringList{first});

        // Bob opens the conversation; Alice sees her message read.
        _bob->setViewingChat(_chat);
        testing::awaitTask(_bob->openChat(_chat));
        QCOMPARE(chatOf(*_bob, _chat)->unreadCount, 0);
        QVERIFY(sessionOf(_bob).chats.incomingNoticeList.isEmpty());
        QTRY_COMPARE(_alice->messagesForChat(_chat).first().status, MessageStatus::read);

        // Both sockets drop; what is sent meanwhile arrives once, after the reconnect, as an open
        // conversation view fetches it when the connection count moves.
        const int aliceConnects = keptOf(_alice).socketConnects;
        const int bobConnects = keptOf(_bob).socketConnects;
        backend->dropAllSockets();
        QTRY_VERIFY(!_bob->socketUp());
        const QString offline = backend->postMessageAs(_aliceId, _chat, QStringLiteral("掉线时"));
        QTRY_VERIFY(_bob->socketUp() && _alice->socketUp());
        QCOMPARE(keptOf(_bob).socketConnects, bobConnects + 1);
        QCOMPARE(keptOf(_alice).socketConnects, aliceConnects + 1);
        testing::awaitTask(_bob->refreshMessages(_chat));
        testing::awaitTask(_alice->refreshMessages(_chat));
        QCOMPARE(idsOf(_bob->messagesForChat(_chat)), (QStringList{first, offline}));
        QCOMPARE(idsOf(_alice->messagesForChat(_chat)), (QStringList{first, offline}));
        // Fetched onto Bob's screen, the missed message is read as a live one would be: no count on
        // either side, and Alice sees it read.
        QCOMPARE(chatOf(*_bob, _chat)->unreadCount, 0);
        QTRY_COMPARE(
            backend->conversationJson(_chat, _bobId).value(QStringLiteral("unread_count")).toInt(), 0);
        QTRY_COMPARE(_alice->messagesForChat(_chat).last().status, MessageStatus::read);
        QCOMPARE(
            *testing::awaitTask(_alice->sendMessage(_chat, QStringLiteral("回来了"))).value, std::nullopt);
        QTRY_COMPARE(_bob->messagesForChat(_chat).size(), 3);
        QCOMPARE(_alice->messagesForChat(_chat).size(), 3);
        const QString last = _alice->messagesForChat(_chat).last().id;

        // Alice recalls the last one and deletes the first for everyone.
        QCOMPARE(*testing::awaitTask(_alice->recallMessage(_chat, last)).value, std::nullopt);
        QTRY_COMPARE(idsOf(_bob->messagesForChat(_chat)), (QStringList{first, offline}));
        QCOMPARE(chatOf(*_bob, _chat)->lastMessage->content, QStringLiteral("消息已撤回"));
        QCOMPARE(
            *testing::awaitTask(_alice->deleteMessages(_chat, {first}, QStringLiteral("everyone"))).value,
            std::nullopt);
        QTRY_COMPARE(idsOf(_bob->messagesForChat(_chat)), QStringList{offline});
        QVERIFY(_bob->_isHiddenMessage(_chat, first));
        QCOMPARE(idsOf(_alice->messagesForChat(_chat)), QStringList{offline});
    }
};

QTEST_GUILESS_MAIN(TstImProviderTwoUsers)
#include "tst_im_provider_two_users.moc"
