#include "mobile/models/money.h"
#include "mobile/providers/im_provider.h"
#include "support/backend_session.h"
#include "support/fake_backend_wallet.h"
#include "support/provider_probe.h"

#include <QtTest>
#include <memory>

namespace {
std::optional<Message> packetMessage(const ImProvider &im, const QString &chatId)
{
    for (const Message &m : im.messagesForChat(chatId)) {
        if (m.type == MessageType::redPacket)
            return m;
    }
    return std::nullopt;
}
} // namespace

// Three signed-in clients against the stateful backend: one sends a packet into their group, the two
// others claim it; the parts add up to the total in fen and every balance follows.
class TstRedPacketsThreeUsers : public QObject, BackendSession {
    Q_OBJECT

    std::unique_ptr<ImProvider> _a, _b, _c;
    QString _aId, _bId, _cId, _group;

private slots:
    void init()
    {
        QVERIFY(startBackend());
        _aId = backend->addUser({.nickname = QStringLiteral("Alice"), .username = QStringLiteral("alice")});
        _bId = backend->addUser({.nickname = QStringLiteral("Bob"), .username = QStringLiteral("bob")});
        _cId = backend->addUser({.nickname = QStringLiteral("Carol"), .username = QStringLiteral("carol")});
        _group = backend->createGroup(_aId, QStringLiteral("三人行"), {_bId, _cId});
        backend->money().setBalance(_aId, 100.01);
        backend->money().setBalance(_cId, 0.1);
        _a = std::make_unique<ImProvider>();
        _b = std::make_unique<ImProvider>();
        _c = std::make_unique<ImProvider>();
        signInLive(*_a, QStringLiteral("alice"));
        signInLive(*_b, QStringLiteral("bob"));
        signInLive(*_c, QStringLiteral("carol"));
        QCOMPARE(_a->walletBalance(), 100.01);
        QCOMPARE(_c->walletBalance(), 0.1);
    }
    void cleanup()
    {
        _a.reset();
        _b.reset();
        _c.reset();
        stopBackend();
    }

    void sendAndClaimInAGroup_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<quint32>("seed");
        // Totals whose yuan values have no exact binary form, split at random.
        QTest::newRow("10.01") << 10.01 << 7u;
        QTest::newRow("0.03") << 0.03 << 11u;
        QTest::newRow("the whole balance") << 100.01 << 3u;
    }
    void sendAndClaimInAGroup()
    {
        QFETCH(double, total);
        QFETCH(quint32, seed);
        backend->money().setSplitSeed(seed);
        const QString token = QStringLiteral("1767225600000001");
        QCOMPARE(*testing::awaitTask(_a->sendRedPacket(_group, total, token, 2, QStringLiteral("新年快乐"))).value,
            std::nullopt);
        QCOMPARE(_a->walletBalance(), money::fromFen(money::toFen(100.01) - money::toFen(total)));
        const std::optional<Message> sent = packetMessage(*_a, _group);
        QVERIFY(sent);
        QCOMPARE(sent->content, QStringLiteral("新年快乐"));

        // A retry with the same token (the answer was lost, say) pays nothing twice.
        QCOMPARE(*testing::awaitTask(_a->sendRedPacket(_group, total, token, 2, QStringLiteral("新年快乐"))).value,
            std::nullopt);
        QCOMPARE(_a->walletBalance(), money::fromFen(money::toFen(100.01) - money::toFen(total)));
        QCOMPARE(backend->money().redPacketsIn(_group).size(), 1);

        // The others see it live and claim it.
        QTRY_VERIFY(packetMessage(*_b, _group).has_value());
        QTRY_VERIFY(packetMessage(*_c, _group).has_value());
        const ClaimResult b = *testing::awaitTask(_b->claimRedPacket(_group, sent->id)).value;
        const ClaimResult c = *testing::awaitTask(_c->claimRedPacket(_group, sent->id)).value;
        QCOMPARE(b.error, std::nullopt);
        QCOMPARE(c.error, std::nullopt);
        QVERIFY(b.amount && c.amount);
        QVERIFY(money::isPositive(*b.amount) && money::isPositive(*c.amount));
        QCOMPARE(money::sumFen({*b.amount, *c.amount}), money::toFen(total));

        // The balances follow the claims.
        QCOMPARE(money::toFen(_b->walletBalance()), money::toFen(*b.amount));
        QCOMPARE(money::toFen(_c->walletBalance()), money::toFen(0.1) + money::toFen(*c.amount));

        // Each claimer's packet knows his share; the last claim emptied it.
        QCOMPARE(packetMessage(*_b, _group)->redPacket->amountFor(_bId), b.amount);
        const RedPacketData last = *packetMessage(*_c, _group)->redPacket;
        QVERIFY(last.isFullyClaimed());
        QCOMPARE(last.claims.size(), 2);

        // The sender of a group packet may claim like anyone, but nothing is left.
        const ClaimResult a = *testing::awaitTask(_a->claimRedPacket(_group, sent->id)).value;
        QCOMPARE(a, (ClaimResult{std::nullopt, QStringLiteral("红包已被领完")}));
        testing::awaitTask(_a->loadRedPacket(_group, sent->id));
        const RedPacketData seen = *packetMessage(*_a, _group)->redPacket;
        QVERIFY(seen.isFullyClaimed());
        QCOMPARE(money::toFen(seen.totalAmount), money::toFen(total));
        QCOMPARE(money::toFen(_a->walletBalance()), money::toFen(100.01) - money::toFen(total));

        // A second claim by the same person is refused and changes no balance.
        const ClaimResult again = *testing::awaitTask(_b->claimRedPacket(_group, sent->id)).value;
        QVERIFY(again.error);
        QCOMPARE(money::toFen(_b->walletBalance()), money::toFen(*b.amount));
    }

    // One fen above the balance is refused by the server and the client shows its text.
    void aSendAboveTheBalanceIsRefused()
    {
        const auto result
            = testing::awaitTask(_c->sendRedPacket(_group, 0.11, QStringLiteral("1"), 1, QStringLiteral("x")));
        QCOMPARE(*result.value, std::optional(QStringLiteral("余额不足，请先充值")));
        QVERIFY(!packetMessage(*_c, _group));
        QCOMPARE(_c->walletBalance(), 0.1);
    }
};

QTEST_GUILESS_MAIN(TstRedPacketsThreeUsers)
#include "tst_red_packets_three_users.moc"
