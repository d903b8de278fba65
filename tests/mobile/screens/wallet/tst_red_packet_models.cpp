#include "mobile/models/money.h"
#include "mobile/screens/wallet/red_packet_dialog_model.h"
#include "mobile/screens/wallet/send_red_packet_model.h"
#include "support/conversation_fixture.h"
#include "support/fake_backend_wallet.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kPost = u"POST"_s;
const QString kGet = u"GET"_s;

QString sendPath(const QString &chat)
{
    return u"/api/v1/conversations/"_s + chat + u"/red-packets"_s;
}

QStringList claimNames(RedPacketClaimModel *model)
{
    QStringList out;
    for (int i = 0; i < model->rowCount(); ++i)
        out.append(model->data(model->index(i), RedPacketClaimModel::NameRole).toString());
    return out;
}
} // namespace

// The send sheet's and the open dialog's models over a signed-in provider and the stateful backend:
// the checks and what a send carries, the busy state and the client token, and what the dialog shows
// before and after a claim.
class TstRedPacketModels : public QObject {
    Q_OBJECT

    std::unique_ptr<ConversationFixture> f;
    QString group;
    QString third;

    ImProvider &im() { return *f->im; }
    FakeMoney &money() { return f->backend.money(); }

    // The red packet message of a conversation as the provider holds it, once it has arrived.
    std::optional<Message> packetIn(const QString &chat, const QString &greeting)
    {
        std::optional<Message> found;
        (void)QTest::qWaitFor([&] {
            for (const Message &m : im().messagesForChat(chat)) {
                if (m.type == MessageType::redPacket && m.content == greeting)
                    found = m;
            }
            return found.has_value();
        });
        return found;
    }
    std::optional<Message> sendAsPeer(const QString &chat, double yuan, int count, const QString &greeting)
    {
        const QString id = money().sendRedPacketAs(f->peer, chat, yuan, count, greeting);
        if (id.isEmpty())
            return std::nullopt;
        return packetIn(chat, greeting);
    }

private slots:
    void init()
    {
        f = std::make_unique<ConversationFixture>();
        third = f->backend.addUser({.nickname = u"王五"_s, .username = u"wangwu"_s});
        group = f->backend.createGroup(f->me, u"周末爬山"_s, {f->peer, third});
        money().setBalance(f->me, 20);
        money().setBalance(f->peer, 50);
        QVERIFY(f->signIn());
        QCOMPARE(im().walletBalance(), 20.0);
    }
    void cleanup() { f.reset(); }

    // ---- the send sheet ----

    // The sheet's own checks before anything is sent, and what a send carries.
    void sendChecks_data()
    {
        QTest::addColumn<bool>("inGroup");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("sentCount");
        QTest::addColumn<QString>("sentGreeting");

        QTest::newRow("the whole balance") << false << "20" << "1" << "" << "" << 1 << "恭喜发财，大吉大利";
        QTest::newRow("one fen above it") << false << "20.01" << "1" << "x" << "余额不足，请先充值" << 0 << "";
        QTest::newRow("zero") << false << "0.00" << "1" << "x" << "请输入有效金额" << 0 << "";
        QTest::newRow("empty") << false << " " << "1" << "x" << "请输入有效金额" << 0 << "";
        QTest::newRow("full-width digits") << false << "１２" << "1" << "x" << "请输入有效金额" << 0 << "";
        QTest::newRow("a private count is always 1") << false << "5" << "3" << " 你好 " << "" << 1 << "你好";
        QTest::newRow("an empty group count is 1") << true << "5" << "" << "" << "" << 1 << "恭喜发财，大吉大利";
        QTest::newRow("group parts") << true << "5.5" << "3" << "一起分" << "" << 3 << "一起分";
    }
    void sendChecks()
    {
        QFETCH(bool, inGroup);
        QFETCH(QString, amount);
        QFETCH(QString, count);
        QFETCH(QString, greeting);
        QFETCH(QString, notice);
        QFETCH(int, sentCount);
        QFETCH(QString, sentGreeting);
        const QString chat = inGroup ? group : f->chat;
        SendRedPacketModel vm(&im(), chat);
        QCOMPARE(vm.isGroup(), inGroup);
        QCOMPARE(vm.balanceLine(), u"余额 ¥20.00"_s);
        QSignalSpy notices(&vm, &SendRedPacketModel::notice);
        QSignalSpy sent(&vm, &SendRedPacketModel::sent);
        vm.send(amount, count, greeting);
        if (!notice.isEmpty()) {
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.first().first().toString(), notice);
            QCOMPARE(f->requestsOf(kPost, sendPath(chat)), 0);
            return;
        }
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(notices.size(), 0);
        const QJsonObject body = f->server.requests(kPost, sendPath(chat)).first().jsonObject();
        QCOMPARE(body.value(u"count"_s).toInt(), sentCount);
        QCOMPARE(body.value(u"greeting"_s).toString(), sentGreeting);
        QCOMPARE(money::toFen(body.value(u"amount"_s).toDouble()), money::toFen(amount.toDouble()));
        QCOMPARE(body.value(u"client_token"_s).toString(), vm.clientToken());
        // The balance line follows the wallet refresh that follows the send.
        QCOMPARE(money::toFen(im().walletBalance()), money::toFen(20) - money::toFen(amount.toDouble()));
        QTRY_COMPARE(vm.balanceLine(), u"余额 ¥"_s + money::format(im().walletBalance()));
    }

    // A second tap while the send runs sends nothing; the token survives a failure unless the server
    // asks to send again, and the retry carries it.
    void busyStateAndToken_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("renewed");
        QTest::newRow("asked to send again") << "请求已过期，请重新发送" << true;
        QTest::newRow("any other failure") << "网络异常" << false;
    }
    void busyStateAndToken()
    {
        QFETCH(QString, failure);
        QFETCH(bool, renewed);
        SendRedPacketModel vm(&im(), f->chat);
        QSignalSpy notices(&vm, &SendRedPacketModel::notice);
        QSignalSpy sent(&vm, &SendRedPacketModel::sent);
        const QString first = vm.clientToken();
        QVERIFY(!first.isEmpty());
        f->server.once(kPost, sendPath(f->chat), FakeReply::fail(1, failure).after(std::chrono::milliseconds(150)));
        vm.send(u"1"_s, u"1"_s, u"x"_s);
        QVERIFY(vm.sending());
        vm.send(u"1"_s, u"1"_s, u"x"_s);
        vm.send(u"2"_s, u"1"_s, u"y"_s);
        QTRY_VERIFY(!vm.sending());
        QCOMPARE(f->requestsOf(kPost, sendPath(f->chat)), 1);
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), failure);
        QCOMPARE(vm.clientToken() != first, renewed);

        // The retry goes through with the token the sheet holds now.
        vm.send(u"1"_s, u"1"_s, u"x"_s);
        QTRY_COMPARE(sent.size(), 1);
        const QList<FakeRequest> posts = f->server.requests(kPost, sendPath(f->chat));
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts.at(0).jsonObject().value(u"client_token"_s).toString(), first);
        QCOMPARE(posts.at(1).jsonObject().value(u"client_token"_s).toString(), vm.clientToken());
    }

    // A sheet closed while its send runs: the send finishes and nothing touches the gone sheet.
    void sheetClosedWhileSending()
    {
        auto vm = std::make_unique<SendRedPacketModel>(&im(), f->chat);
        f->server.once(kPost, sendPath(f->chat),
            FakeReply::fail(1, u"请重新发送"_s).after(std::chrono::milliseconds(100)));
        vm->send(u"1"_s, u"1"_s, u"x"_s);
        vm.reset();
        QTest::qWait(250);
        QCOMPARE(f->requestsOf(kPost, sendPath(f->chat)), 1);
    }

    // ---- the open dialog ----

    void claimFromAPrivateConversation()
    {
        const std::optional<Message> packet = sendAsPeer(f->chat, 5, 1, u"拿去买咖啡"_s);
        QVERIFY(packet);
        RedPacketDialogModel vm(&im(), f->chat, *packet);
        QCOMPARE(vm.senderLine(), u"李华 的红包"_s);
        QCOMPARE(vm.greeting(), u"拿去买咖啡"_s);
        QVERIFY(vm.canOpen());
        QVERIFY(!vm.claimsShown());
        vm.start();
        QTRY_VERIFY(vm.detailLoaded());
        QVERIFY(vm.claimsShown());
        QCOMPARE(vm.claims()->rowCount(), 0);
        QVERIFY(vm.canOpen());

        vm.open();
        QVERIFY(vm.opening());
        QVERIFY(!vm.canOpen());
        vm.open();
        QTRY_VERIFY(vm.opened());
        QCOMPARE(f->requestsOf(kPost, u"/api/v1/red-packets/"_s + packet->redPacket->packetId + u"/claim"_s), 1);
        QVERIFY(!vm.opening());
        QCOMPARE(vm.resultText(), u"¥5.00"_s);
        QVERIFY(vm.checkMark());
        // This claim took the only part: the dialog shows its amount, and the packet is all claimed.
        QVERIFY(vm.allClaimedLine());
        QCOMPARE(claimNames(vm.claims()), QStringList{u"我"_s});
        QCOMPARE(im().walletBalance(), 25.0);

        // A new dialog on the same packet: claimed by me, from the claim list.
        RedPacketDialogModel again(&im(), f->chat, *packet);
        QVERIFY(!again.canOpen());
        QCOMPARE(again.resultText(), u"¥5.00"_s);
        QVERIFY(again.checkMark());
    }

    // What a refused or odd claim shows, after the dialog has reloaded the packet.
    void claimOutcomes_data()
    {
        QTest::addColumn<QString>("refusal"); // empty: the claim answers without a packet
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("checkMark");
        QTest::addColumn<int>("detailFetches");

        QTest::newRow("returned") << "红包已退回" << "红包已过期" << false << 2;
        QTest::newRow("another refusal") << "操作太频繁" << "操作太频繁" << false << 2;
        QTest::newRow("an answer without a packet") << "" << "红包已领完" << false << 2;
    }
    void claimOutcomes()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, result);
        QFETCH(bool, checkMark);
        QFETCH(int, detailFetches);
        const std::optional<Message> packet = sendAsPeer(group, 6, 2, u"群红包"_s);
        QVERIFY(packet);
        const QString path = u"/api/v1/red-packets/"_s + packet->redPacket->packetId;
        money().claimRedPacketAs(third, packet->redPacket->packetId);
        f->server.once(kPost, path + u"/claim"_s,
            refusal.isEmpty() ? FakeReply::ok(u"ok"_s) : FakeReply::fail(1, refusal));
        RedPacketDialogModel vm(&im(), group, *packet);
        vm.start();
        QTRY_VERIFY(vm.detailLoaded());
        QVERIFY(vm.canOpen());
        vm.open();
        QTRY_VERIFY(vm.opened());
        QCOMPARE(vm.resultText(), result);
        QCOMPARE(vm.checkMark(), checkMark);
        QCOMPARE(f->requestsOf(kGet, path), detailFetches);
        // The list shows the state loaded after the claim, never an emptied packet.
        QCOMPARE(claimNames(vm.claims()), QStringList{u"王五"_s});
        QVERIFY(!vm.allClaimedLine());
        QVERIFY(!vm.canOpen());
    }

    // The sender of a private packet never sees "開": first what he sent, then that it is gone.
    void senderOfAPrivatePacket()
    {
        SendRedPacketModel sheet(&im(), f->chat);
        QSignalSpy sent(&sheet, &SendRedPacketModel::sent);
        sheet.send(u"8.8"_s, u"1"_s, u"给你的"_s);
        QTRY_COMPARE(sent.size(), 1);
        const std::optional<Message> packet = packetIn(f->chat, u"给你的"_s);
        QVERIFY(packet);
        RedPacketDialogModel vm(&im(), f->chat, *packet);
        QVERIFY(!vm.canOpen());
        QCOMPARE(vm.resultText(), u"已发送 ¥0.00"_s);
        vm.start();
        QTRY_VERIFY(vm.detailLoaded());
        QCOMPARE(vm.resultText(), u"已发送 ¥8.80"_s);
        QVERIFY(!vm.checkMark());

        money().claimRedPacketAs(f->peer, packet->redPacket->packetId);
        RedPacketDialogModel after(&im(), f->chat, *packet);
        after.start();
        QTRY_VERIFY(after.detailLoaded());
        QTRY_COMPARE(after.resultText(), u"红包已领完"_s);
        QVERIFY(after.allClaimedLine());
        QVERIFY(!after.canOpen());
        QCOMPARE(claimNames(after.claims()), QStringList{u"李华"_s});
    }

    void expiredPacket()
    {
        const std::optional<Message> packet = sendAsPeer(group, 3, 3, u"过期了"_s);
        QVERIFY(packet);
        money().claimRedPacketAs(third, packet->redPacket->packetId);
        money().expireRedPacket(packet->redPacket->packetId, true);
        RedPacketDialogModel vm(&im(), group, *packet);
        QVERIFY(vm.canOpen()); // the bare reference knows nothing yet
        vm.start();
        QTRY_VERIFY(vm.detailLoaded());
        QVERIFY(!vm.canOpen());
        QCOMPARE(vm.resultText(), u"红包已过期"_s);
        QVERIFY(!vm.allClaimedLine());
        QVERIFY(!vm.checkMark());
    }

    // The names of the list: the server's nickname, else the name the client knows, else "用户".
    void claimListNames()
    {
        const std::optional<Message> packet = sendAsPeer(group, 3, 3, u"名单"_s);
        QVERIFY(packet);
        const QString id = packet->redPacket->packetId;
        const QJsonArray claims{
            QJsonObject{{u"user_id"_s, f->peer}, {u"nickname"_s, u"  "_s}, {u"amount"_s, 1}},
            QJsonObject{{u"user_id"_s, u"424242"_s}, {u"amount"_s, 0.5}},
            QJsonObject{{u"user_id"_s, third}, {u"nickname"_s, u" 五哥 "_s}, {u"amount"_s, 1.5}},
        };
        f->server.on(kGet, u"/api/v1/red-packets/"_s + id,
            FakeReply::ok(QJsonObject{{u"id"_s, id}, {u"total_amount"_s, 3}, {u"remaining_count"_s, 0},
                {u"status"_s, 2}, {u"claims"_s, claims}}));
        RedPacketDialogModel vm(&im(), group, *packet);
        vm.start();
        QTRY_VERIFY(vm.detailLoaded());
        QCOMPARE(claimNames(vm.claims()), (QStringList{u"李华"_s, u"用户"_s, u"五哥"_s}));
        QCOMPARE(vm.claims()->data(vm.claims()->index(1), RedPacketClaimModel::AmountTextRole).toString(),
            u"¥0.50"_s);
        QCOMPARE(vm.resultText(), u"红包已领完"_s);
    }

    // A sender who is not in the directory.
    void unknownSender()
    {
        Message m;
        m.id = u"000000000000000000000abc"_s;
        m.senderId = u"909090"_s;
        m.type = MessageType::redPacket;
        m.content = u"神秘红包"_s;
        RedPacketDialogModel vm(&im(), group, m);
        QCOMPARE(vm.senderInitials(), u"?"_s);
        QCOMPARE(vm.senderLine(), u" 的红包"_s);
        QVERIFY(!vm.canOpen());
        vm.start();
        QTRY_VERIFY(vm.detailLoaded());
        QVERIFY(!vm.claimsShown());
    }
};

QTEST_GUILESS_MAIN(TstRedPacketModels)
#include "tst_red_packet_models.moc"
