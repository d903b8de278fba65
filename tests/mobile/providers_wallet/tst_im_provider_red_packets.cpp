/*
 * Drives a signed-in ImProvider against a scripted server and checks what red packet calls return,
 * what the conversation then holds, and which requests were logged. A test registers its answers
 * first, since the calls look them up by method and path, then awaits the call and compares the
 * state. Detail and claim tests start from holdPacket(), which loads a message carrying only a
 * packet id and empties the log, so later request counts cover just the call under test. Expected
 * error texts come either from local checks, with no request logged, or from the refusal scripted
 * on the server.
 */
#include "mobile/providers_messages/message_fixture.h"
#include "support/provider_probe.h"

#include <QtTest>

using namespace fixture;

// Lets FakeReply be a test table column for addColumn and QFETCH. The macro specialises a global
// template, so it has to stay outside the anonymous namespace.
Q_DECLARE_METATYPE(FakeReply)

namespace {
const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kWallet = QStringLiteral("/api/v1/wallet");
// The two paths below repeat this id as literal text, so a change here must be made there too.
const QString kPacket = QStringLiteral("pk1");
const QString kDetailPath = QStringLiteral("/api/v1/red-packets/pk1");
const QString kClaimPath = QStringLiteral("/api/v1/red-packets/pk1/claim");

QString sendPath(const QString &chat)
{
    return QStringLiteral("/api/v1/conversations/") + chat + QStringLiteral("/red-packets");
}

// Starts from an ordinary text message and turns it into a packet message by replacing its type
// and adding the reference. The reference holds the packet id alone; amounts and claims arrive
// only through a detail or a claim answer.
QJsonObject packetMessageJson(const QString &chat, const QString &id, const QString &sender = kPeer)
{
    QJsonObject o = messageJson(chat, Msg{id, 10, sender, QStringLiteral("恭喜发财")});
    o.insert(QStringLiteral("type"), 6);
    o.insert(QStringLiteral("red_packet"), QJsonObject{{QStringLiteral("packet_id"), kPacket}});
    return o;
}

// The total is fixed at 10 in 3 shares, while the remaining count and the claims are set
// independently and not checked against each other. Claim tests reuse this shape and add a
// top-level "amount".
QJsonObject detailJson(int remaining, int status, const QJsonArray &claims = {})
{
    return {{QStringLiteral("id"), kPacket}, {QStringLiteral("total_amount"), 10}, {QStringLiteral("total_count"), 3},
        {QStringLiteral("remaining_count"), remaining}, {QStringLiteral("status"), status},
        {QStringLiteral("claims"), claims}};
}

QJsonObject claimJson(const QString &user, double amount)
{
    return {{QStringLiteral("user_id"), user}, {QStringLiteral("nickname"), QStringLiteral("某人")},
        {QStringLiteral("amount"), amount}};
}
} // namespace

// The red packet side of the state object: sending with its local checks, the detail merged into the
// message that carries the packet, and claiming, against the scripted server.
class TstImProviderRedPackets : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> _s;
    const QString _chat = chatId(1);
    const QString _group = chatId(2);
    const QString _msg = msgId(7);
    // Valid only between init() and cleanup(), because the session owns the provider.
    ImProvider &im() { return *_s->im; }

    // Empty both when the message is gone and when it carries no packet, so a test that must tell
    // these apart has to look at the message list itself.
    std::optional<RedPacketData> packet()
    {
        for (const Message &m : im().messagesForChat(_chat)) {
            if (m.id == _msg)
                return m.redPacket;
        }
        return std::nullopt;
    }

    // The conversation holds one red packet message from the peer, as its first page brought it.
    void holdPacket()
    {
        // This answer stays registered: claimTakesTheAnswer() refreshes again without scripting a
        // new one and relies on getting the same bare reference back.
        _s->answer(kGet, QStringLiteral("/api/v1/conversations/") + _chat + QStringLiteral("/messages"),
            QJsonArray{packetMessageJson(_chat, _msg)});
        testing::awaitTask(im().refreshMessages(_chat));
        QCOMPARE(packet(), std::optional(RedPacketData::bareReference(kPacket)));
        // Without this the page request above would count in the tests that follow.
        _s->server->clearLog();
    }

private slots:
    // Qt Test runs this before each test function and each data row, so no state passes from one
    // row to the next.
    void init()
    {
        _s = std::make_unique<Session>();
        _s->signIn({ConversationRow{_chat}, ConversationRow{_group, true}});
        // The balance that sendMergesAndRefreshes() expects once the wallet has been fetched.
        _s->answer(kGet, kWallet, QJsonObject{{QStringLiteral("balance"), 3.5}});
    }
    void cleanup() { _s.reset(); }

    // The checks of a send run in their order, each before any request.
    void localRefusals_data()
    {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("error");

        // Twenty characters as a reader counts them: 19 plus one family emoji. That emoji alone
        // takes 8 UTF-16 units, so QString::size() gives 27, and a limit based on size() would
        // refuse a greeting that sendMergesAndRefreshes() expects to pass.
        const QString twenty = QString(QStringLiteral("福")).repeated(19) + QStringLiteral("👨‍👩‍👧");
        // The amount is invalid too, so the expected text shows that the mute check comes before
        // the amount check.
        QTest::newRow("muted in the group") << true << 0.0 << "" << "当前无法发送消息";
        QTest::newRow("zero") << false << 0.0 << "" << "请输入有效金额";
        // Positive, but only 0.4 fen, which rounds to nothing.
        QTest::newRow("below half a fen") << false << 0.004 << "" << "请输入有效金额";
        // The greeting is also one character too long, so this row fixes the amount check ahead of
        // the greeting check.
        QTest::newRow("negative") << false << -1.0 << twenty + "x" << "请输入有效金额";
        // The flag is two code points but one visible character, which makes 21.
        QTest::newRow("21 characters") << false << 1.0 << twenty + "🇨🇳" << "祝福语不能超过 20 个字";
    }
    void localRefusals()
    {
        QFETCH(bool, muted);
        QFETCH(double, amount);
        QFETCH(QString, greeting);
        QFETCH(QString, error);
        GroupProfile profile;
        profile.ownerId = QStringLiteral("u9");
        profile.muteAll = muted;
        // Written straight into the session state, so no group request has to be scripted or
        // appears in the log.
        sessionOf(_s->im).groups.profiles.insert(_group, profile);
        const auto result = testing::awaitTask(im().sendRedPacket(_group, amount, QStringLiteral("tok"), 2, greeting));
        QCOMPARE(*result.value, std::optional(error));
        // The log is not cleared beforehand, so this also needs signing in to leave it empty.
        QCOMPARE(_s->server->requests().size(), 0);
    }

    // A sent packet lands once in the conversation, also when its live echo came first, and the
    // wallet is fetched so the balance shows the money that left.
    void sendMergesAndRefreshes_data()
    {
        QTest::addColumn<bool>("echoFirst");
        QTest::newRow("answer first") << false;
        QTest::newRow("echo first") << true;
    }
    void sendMergesAndRefreshes()
    {
        QFETCH(bool, echoFirst);
        // The echo and the answer share this object and so the same message id, which is what lets
        // the second arrival merge into the first.
        const QJsonObject sent = packetMessageJson(_chat, _msg, kMe);
        if (echoFirst) {
            _s->pushFrame({{QStringLiteral("type"), QStringLiteral("message")}, {QStringLiteral("message"), sent}});
            // Waits until the echo is in the list; otherwise the answer could arrive first and the
            // row would repeat the other one.
            QTRY_COMPARE(im().messagesForChat(_chat).size(), 1);
        }
        _s->answer(kPost, sendPath(_chat), sent);
        const QString greeting = QString(QStringLiteral("福")).repeated(19) + QStringLiteral("👨‍👩‍👧");
        // As a double, 0.1 + 0.2 is 0.30000000000000004, yet the body compared below must say 0.3.
        const auto result
            = testing::awaitTask(im().sendRedPacket(_chat, 0.1 + 0.2, QStringLiteral("1700000000000001"), 1, greeting));
        QCOMPARE(*result.value, std::nullopt);
        QCOMPARE(im().messagesForChat(_chat).size(), 1);
        QCOMPARE(_s->chat(_chat)->lastMessage->id, _msg);
        // Compared without further waiting, so the wallet answer has to be in by the time the send
        // finishes.
        QCOMPARE(im().walletBalance(), 3.5);
        const QList<FakeRequest> posts = _s->server->requests(kPost, sendPath(_chat));
        // The body is then compared byte for byte. QJsonObject sorts its keys and would put
        // client_token before count, so the expected order cannot come from serialising one.
        QCOMPARE(posts.size(), 1);
        // In this key order, the amount as the fen it stands for.
        QCOMPARE(posts.first().body,
            R"({"amount":0.3,"count":1,"greeting":")" + greeting.toUtf8() + R"(","client_token":"1700000000000001"})");
        QCOMPARE(_s->server->count(kGet, kWallet), 1);
    }

    void sendRefusedChangesNothing()
    {
        _s->refuse(kPost, sendPath(_chat), QStringLiteral("余额不足，请先充值"));
        const auto result = testing::awaitTask(im().sendRedPacket(_chat, 5, QStringLiteral("t"), 1, QStringLiteral("x")));
        QCOMPARE(*result.value, std::optional(QStringLiteral("余额不足，请先充值")));
        QVERIFY(im().messagesForChat(_chat).isEmpty());
        // No money left, so a refused send does not fetch the wallet.
        QCOMPARE(_s->server->count(kGet, kWallet), 0);
    }

    // The detail replaces the bare reference at its place; without "id" the reference's id stays.
    void detailMerges_data()
    {
        QTest::addColumn<QJsonObject>("detail");
        QTest::addColumn<QString>("packetId");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<bool>("fullyClaimed");

        QTest::newRow("full detail") << detailJson(2, 1, {claimJson("u3", 1.5)}) << "pk1" << 2 << false;
        QJsonObject noId = detailJson(1, 1);
        noId.remove(QStringLiteral("id"));
        QTest::newRow("without id") << noId << "pk1" << 1 << false;
        QJsonObject noCount = detailJson(0, 1);
        noCount.remove(QStringLiteral("remaining_count"));
        // A missing count reads as 0, and the packet then counts as fully claimed although its
        // status is the same 1 as in the rows above.
        QTest::newRow("without remaining count") << noCount << "pk1" << 0 << true;
        // Shares are left over, so a packet with status 3 is still not fully claimed.
        QTest::newRow("expired") << detailJson(2, 3) << "pk1" << 2 << false;
    }
    void detailMerges()
    {
        QFETCH(QJsonObject, detail);
        QFETCH(QString, packetId);
        QFETCH(int, remaining);
        QFETCH(bool, fullyClaimed);
        holdPacket();
        _s->answer(kGet, kDetailPath, detail);
        testing::awaitTask(im().loadRedPacket(_chat, _msg));
        QCOMPARE(packet()->packetId, packetId);
        QCOMPARE(packet()->remainingCount, remaining);
        QCOMPARE(packet()->isFullyClaimed(), fullyClaimed);
        QCOMPARE(packet()->totalAmount, 10.0);
        // The cache keeps only the reference.
        QTRY_COMPARE(_s->stored(_chat).size(), 1);
        QCOMPARE(_s->stored(_chat).first().redPacket, std::optional(RedPacketData::bareReference(kPacket)));
    }

    // Loading never reports and never damages what the message carries.
    void detailFailuresAreSilent_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("refusal") << FakeReply::fail(1, QStringLiteral("红包不存在"));
        QTest::newRow("not an object") << FakeReply::ok(QJsonArray{});
        // The status is a string where a number belongs; the whole object is then rejected rather
        // than merged in part.
        QTest::newRow("wrong kind") << FakeReply::ok(QJsonObject{{"status", "2"}});
    }
    void detailFailuresAreSilent()
    {
        QFETCH(FakeReply, reply);
        holdPacket();
        _s->server->on(kGet, kDetailPath, reply);
        const auto result = testing::awaitTask(im().loadRedPacket(_chat, _msg));
        // The task succeeds even when the server refused, so a caller cannot learn of the failure
        // from it.
        QVERIFY(result.succeeded());
        QCOMPARE(packet(), std::optional(RedPacketData::bareReference(kPacket)));
    }

    void claimTakesTheAnswer()
    {
        holdPacket();
        // The two shares, 1.5 and 8.5, add up to the total of 10, and one belongs to the signed-in
        // user.
        QJsonObject answer = detailJson(0, 2, {claimJson("u3", 1.5), claimJson(kMe, 8.5)});
        answer.insert(QStringLiteral("amount"), 8.5);
        _s->answer(kPost, kClaimPath, answer);
        const ClaimResult result = *testing::awaitTask(im().claimRedPacket(_chat, _msg)).value;
        QCOMPARE(result, (ClaimResult{8.5, std::nullopt}));
        QCOMPARE(packet()->amountFor(kMe), std::optional(8.5));
        QVERIFY(packet()->isFullyClaimed());
        QCOMPARE(_s->server->requests(kPost, kClaimPath).first().jsonObject(), QJsonObject{});
        QCOMPARE(_s->server->count(kGet, kWallet), 1);

        // The poll brings the message back with its bare reference: the claimed packet stays claimed
        // and is not offered again.
        testing::awaitTask(im().refreshMessages(_chat));
        QCOMPARE(packet()->amountFor(kMe), std::optional(8.5));
        QVERIFY(packet()->isFullyClaimed());
    }

    // A claim answered with something that is not a packet leaves the packet as it was and asks for
    // its state; it never shows the packet emptied.
    void claimAnswerThatIsNoPacket_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("no data") << FakeReply::ok();
        QTest::newRow("a list") << FakeReply::ok(QJsonArray{});
        QTest::newRow("a text") << FakeReply::ok(QStringLiteral("ok"));
        QTest::newRow("an object of the wrong shape") << FakeReply::ok(QJsonObject{{"amount", "8.5"}});
    }
    void claimAnswerThatIsNoPacket()
    {
        QFETCH(FakeReply, reply);
        holdPacket();
        _s->server->on(kPost, kClaimPath, reply);
        // The reload fails too: the packet keeps exactly what it carried.
        _s->refuse(kGet, kDetailPath, QStringLiteral("请稍后"));
        const ClaimResult result = *testing::awaitTask(im().claimRedPacket(_chat, _msg)).value;
        // Neither an amount nor an error: the server accepted the claim, but its answer gave
        // nothing usable.
        QCOMPARE(result, ClaimResult{});
        QCOMPARE(packet(), std::optional(RedPacketData::bareReference(kPacket)));
        QVERIFY(!packet()->isFullyClaimed());
        QCOMPARE(_s->server->count(kGet, kDetailPath), 1);
        // The wallet is fetched even though the claimed amount is unknown, since the balance may
        // have changed.
        QCOMPARE(_s->server->count(kGet, kWallet), 1);

        // With the reload answered, the packet shows the server's state.
        _s->answer(kGet, kDetailPath, detailJson(1, 1, {claimJson(kMe, 2)}));
        // The claim is still answered with the unusable reply, so the share of 2 can only come
        // from the reloaded detail.
        testing::awaitTask(im().claimRedPacket(_chat, _msg));
        QCOMPARE(packet()->amountFor(kMe), std::optional(2.0));
        QCOMPARE(packet()->remainingCount, 1);
    }

    void claimRefusals()
    {
        holdPacket();
        _s->refuse(kPost, kClaimPath, QStringLiteral("红包已退回"));
        QCOMPARE(*testing::awaitTask(im().claimRedPacket(_chat, _msg)).value,
            (ClaimResult{std::nullopt, QStringLiteral("红包已退回")}));
        QCOMPARE(packet(), std::optional(RedPacketData::bareReference(kPacket)));
        QCOMPARE(_s->server->count(kGet, kWallet), 0);

        // An unknown message and, next, an unknown conversation give the same text.
        QCOMPARE(*testing::awaitTask(im().claimRedPacket(_chat, msgId(99))).value,
            (ClaimResult{std::nullopt, QStringLiteral("消息不存在")}));
        QCOMPARE(*testing::awaitTask(im().claimRedPacket(chatId(5), _msg)).value,
            (ClaimResult{std::nullopt, QStringLiteral("消息不存在")}));
        // A text message carries no packet.
        Message plain = im().messagesForChat(_chat).first();
        plain.redPacket.reset();
        // The edited copy has to be written back into the session state, because changing the copy
        // alone leaves the conversation as it was.
        sessionOf(_s->im).messages.byChat[_chat].first() = plain;
        QCOMPARE(*testing::awaitTask(im().claimRedPacket(_chat, _msg)).value,
            (ClaimResult{std::nullopt, QStringLiteral("红包不存在")}));
        // Only the first claim reached the server; the other three were refused locally.
        QCOMPARE(_s->server->count(kPost, kClaimPath), 1);
    }

    // A message removed while the claim ran stays removed; the claim still reports its amount.
    void claimOfAMessageRemovedMeanwhile()
    {
        holdPacket();
        QJsonObject answer = detailJson(0, 2, {claimJson(kMe, 10)});
        answer.insert(QStringLiteral("amount"), 10);
        _s->server->on(kPost, kClaimPath, FakeReply::ok(answer).after(std::chrono::milliseconds(100)));
        auto claim = std::make_shared<testing::Outcome<ClaimResult>>();
        // Starts the claim without waiting for it. The shared outcome is filled in later, which
        // leaves room to change the state in between.
        testing::detail::capture(im().claimRedPacket(_chat, _msg), claim);
        // 30 ms falls well inside the 100 ms delay of the answer, so the message disappears while
        // the claim is still pending.
        QTest::qWait(30);
        sessionOf(_s->im).messages.byChat[_chat].clear();
        QTRY_VERIFY(claim->finished);
        QCOMPARE(*claim->value, (ClaimResult{10.0, std::nullopt}));
        QVERIFY(im().messagesForChat(_chat).isEmpty());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TstImProviderRedPackets)
#include "tst_im_provider_red_packets.moc"
